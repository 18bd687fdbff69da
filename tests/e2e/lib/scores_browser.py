#!/usr/bin/env python3
"""Drives the Chromium that `quillmere submitscore` opened on the score server's page, through
chromedriver attached to that browser's debugging port (WebDriver over plain HTTP).

  scores_browser.py DEBUG_PORT NAME LOG

Checks the six times on the page, types NAME, posts, and on the board page it lands on checks that
the entry is listed and that each board's chart is drawn with the entry's dot on it. Exit 0: all
passed; 1: a check failed (the reason on standard error).
"""
import json
import socket
import subprocess
import sys
import time
import urllib.request

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
TIMES = {"i2dScore1": "40", "i2dScore2": "55", "i2dScore3": "61",
         "i3dScore1": "56", "i3dScore2": "12", "i3dScore3": "34"}


def fail(why):
    print("FAIL: " + why, file=sys.stderr)
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Driver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=60) as response:
            return json.load(response)["value"]

    def run(self, script, *args):
        return self.call("POST", f"/session/{self.session}/execute/sync", {"script": script, "args": list(args)})

    def wait(self, what, script, *args, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            value = self.run(script, *args)
            if value:
                return value
            time.sleep(0.05)
        fail("timed out waiting for " + what)

    def element(self, css):
        found = self.call("POST", f"/session/{self.session}/element", {"using": "css selector", "value": css})
        if ELEMENT not in found:
            fail(f"no element {css}: {found}")
        return found[ELEMENT]


# Each board's chart: how many of its pixels are drawn, how many entries its dot set holds, and
# the colour under the first dot.
CHARTS = """
return Array.from(document.querySelectorAll('canvas.chart')).map(function (canvas) {
  var chart = Chart.getChart(canvas);
  var pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  var drawn = 0;
  for (var i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) drawn++;
  var dot = chart.getDatasetMeta(1).data[0];
  var under = dot ? Array.from(canvas.getContext('2d').getImageData(Math.round(dot.x), Math.round(dot.y), 1, 1).data) : null;
  return {id: canvas.id, drawn: drawn, dots: chart.data.datasets[1].data.length, under: under};
});
"""


def main():
    debug_port, name, log = sys.argv[1], sys.argv[2], sys.argv[3]
    port = free_port()
    chromedriver = subprocess.Popen(["chromedriver", f"--port={port}", f"--log-path={log}"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    driver = Driver(port)
    try:
        deadline = time.monotonic() + 30
        while True:
            try:
                if driver.call("GET", "/status").get("ready"):
                    break
            except OSError:
                pass
            if time.monotonic() > deadline:
                fail("chromedriver did not start")
            time.sleep(0.05)
        capabilities = {"goog:chromeOptions": {"debuggerAddress": f"127.0.0.1:{debug_port}"}}
        driver.session = driver.call("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})["sessionId"]

        # The page the game's link opened.
        url = driver.wait("the score page", "return document.readyState === 'complete' && "
                          "location.pathname === '/qms/qmscores.asp' && location.href")
        print("the browser shows " + url)
        shown = driver.run("var out = {}; document.querySelectorAll('td[id]').forEach(function (td) {"
                           " out[td.id] = td.textContent; }); return out;")
        for key, value in TIMES.items():
            if shown.get(key) != value + "\u00a0s":
                fail(f"{key} shows {shown.get(key)!r}, not {value} s")

        name_field = driver.element("#name")
        driver.call("POST", f"/session/{driver.session}/element/{name_field}/value", {"text": name})
        driver.call("POST", f"/session/{driver.session}/element/{driver.element('#post')}/click", {})

        # The boards, with the entry marked and the charts drawn by Debian's Chart.js.
        driver.wait("the board page", "return document.readyState === 'complete' && "
                    "location.pathname === '/' && location.search.indexOf('entry=') > 0")
        rows = driver.run("return Array.from(document.querySelectorAll('tr.yours')).map(function (r) {"
                          " return r.textContent; });")
        if len(rows) != 4 or not all(name in row for row in rows):
            fail(f"the entry is not marked on the four boards: {rows}")
        driver.wait("the charts", "return typeof Chart !== 'undefined' && "
                    "Array.from(document.querySelectorAll('canvas.chart')).every(function (c) {"
                    " return Chart.getChart(c); });")
        for chart in driver.run(CHARTS):
            print(f"{chart['id']}: {chart['drawn']} pixels drawn, {chart['dots']} entries, {chart['under']} under the dot")
            if chart["drawn"] < 1000:
                fail(f"{chart['id']} is blank")
            if chart["dots"] != 1 or not chart["under"] or chart["under"][3] == 0:
                fail(f"{chart['id']} does not draw the entry's dot")
            red, green, blue = chart["under"][:3]
            if not (blue > red and blue > green):
                fail(f"{chart['id']}: the dot's colour is {chart['under']}, not its blue")
    finally:
        if driver.session:
            try:
                driver.call("DELETE", f"/session/{driver.session}")
            except OSError:
                pass
        chromedriver.terminate()
        chromedriver.wait()


if __name__ == "__main__":
    main()
