#!/usr/bin/env python3
# Slow-header clients for the score server's hostile benchmark: connections spread over loopback
# source addresses, each sending its request header one byte a second and reconnecting whenever
# the server closes it, until the time is up; prints what they met and how many stayed open.
#   slow_headers.py HOST PORT CONNECTIONS ADDRESSES FIRST_ADDRESS SECONDS
import asyncio
import ipaddress
import resource
import sys
import time


class Tally:
    def __init__(self):
        self.opened = 0
        self.open_now = 0
        self.connect_errors = 0
        self.answered = {}  # status line -> count
        self.closed_silently = 0
        self.bytes_sent = 0


async def client(host, port, source, deadline, tally):
    header = b"GET / HTTP/1.1\r\nHost: localhost\r\nX-Slow: " + b"a" * 100000
    while time.monotonic() < deadline:
        try:
            reader, writer = await asyncio.open_connection(host, port, local_addr=(source, 0))
        except OSError:
            tally.connect_errors += 1
            await asyncio.sleep(1)
            continue
        tally.opened += 1
        tally.open_now += 1
        sent = 0
        reply = asyncio.ensure_future(reader.read(256))
        try:
            while time.monotonic() < deadline:
                writer.write(header[sent:sent + 1])
                sent += 1
                tally.bytes_sent += 1
                done, _ = await asyncio.wait({reply}, timeout=1)
                if done:
                    data = reply.result()
                    if data:
                        line = data.split(b"\r\n", 1)[0].decode("latin-1")
                        tally.answered[line] = tally.answered.get(line, 0) + 1
                    else:
                        tally.closed_silently += 1
                    break
        except (OSError, ConnectionError):
            tally.closed_silently += 1
        finally:
            reply.cancel()
            tally.open_now -= 1
            writer.close()


async def main():
    host, port = sys.argv[1], int(sys.argv[2])
    connections, addresses = int(sys.argv[3]), int(sys.argv[4])
    first = ipaddress.ip_address(sys.argv[5])
    seconds = float(sys.argv[6])
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    tally = Tally()
    start = time.monotonic()
    deadline = start + seconds
    tasks = []
    for i in range(connections):
        source = str(first + (i % addresses))
        tasks.append(asyncio.create_task(client(host, port, source, deadline, tally)))
        if i % 100 == 99:
            await asyncio.sleep(0.05)  # a ramp of one second, not one burst into the backlog
    samples = []
    while time.monotonic() < deadline:
        await asyncio.sleep(1)
        samples.append(tally.open_now)
    await asyncio.gather(*tasks, return_exceptions=True)
    settled = samples[5:] or samples
    print(f"slow clients: {connections} over {addresses} addresses from {first}, {seconds:.0f} s")
    print(f"  connections opened: {tally.opened} (reconnects: {tally.opened - connections})")
    print(f"  open at once after the ramp: min {min(settled)}, median "
          f"{sorted(settled)[len(settled) // 2]}, max {max(settled)}")
    print(f"  header bytes sent: {tally.bytes_sent}")
    for line, count in sorted(tally.answered.items()):
        print(f"  answered '{line}': {count}")
    print(f"  closed without an answer: {tally.closed_silently}; connect errors: {tally.connect_errors}")


asyncio.run(main())
