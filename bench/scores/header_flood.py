#!/usr/bin/env python3
# Header floods for the score server's hostile benchmark: connections at once, each sending one
# request whose header lines go on for the size given, as fast as the server takes them; prints
# how much each got in and what it was answered before the server closed it.
#   header_flood.py HOST PORT CONNECTIONS MEGABYTES
import select
import socket
import sys
import threading


def flood(host, port, megabytes, results, index):
    total = megabytes * 1024 * 1024
    line = b"X-Flood: " + b"f" * 53 + b"\r\n"  # 64 bytes a line
    chunk = line * 1024
    sent = 0
    answer = b""
    s = socket.create_connection((host, port))
    try:
        s.sendall(b"GET / HTTP/1.1\r\nHost: localhost\r\n")
        while sent < total:
            s.sendall(chunk)
            sent += len(chunk)
            if not answer and select.select([s], [], [], 0)[0]:
                answer = s.recv(256)
    except OSError:
        pass
    try:
        if not answer and select.select([s], [], [], 2)[0]:
            answer = s.recv(256)
    except OSError:
        pass
    s.close()
    status = answer.split(b"\r\n", 1)[0].decode("latin-1") if answer else "(no answer)"
    results[index] = (sent, status)


def main():
    host, port = sys.argv[1], int(sys.argv[2])
    connections, megabytes = int(sys.argv[3]), int(sys.argv[4])
    results = [None] * connections
    threads = [threading.Thread(target=flood, args=(host, port, megabytes, results, i))
               for i in range(connections)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for i, (sent, status) in enumerate(results):
        print(f"  flood {i + 1}: {sent / 1e6:.1f} MB of {megabytes} MB in before the close; "
              f"answered '{status}'")


main()
