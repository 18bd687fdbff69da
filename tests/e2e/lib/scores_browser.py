#!/usr/bin/env python3
"""Drives the Chromium that `quillmere submitscore` opened on the score server's page, through
chromedriver attached to that browser's debugging port (WebDriver over plain HTTP).

  scores_browser.py DEBUG_PORT NAME LOG

Checks the six times on the page, types NAME, posts, and on the board page it lands on checks that
the entry is listed and that each board's chart is drawn with the entry's dot on it; then, on a
390 px wide phone, that the charts fit the column in their proportions, and with scripts off, that
no chart box shows. Exit 0: all passed; 1: a check failed (the reason on standard error).
"""
import json
import socket
import subprocess
import sys
import time
import urllib.request

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"
# As the page writes them: seconds under a minute, then minutes and seconds.
TIMES = {"i2dScore1": "40\u00a0s", "i2dScore2": "55\u00a0s", "i2dScore3": "1:01",
         "i3dScore1": "56\u00a0s", "i3dScore2": "12\u00a0s", "i3dScore3": "34\u00a0s"}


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

    def cdp(self, command, params):
        return self.call("POST", f"/session/{self.session}/goog/cdp/execute", {"cmd": command, "params": params})

    def open(self, url):
        self.call("POST", f"/session/{self.session}/url", {"url": url})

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


# Each chart's box and canvas as laid out, beside the column they stand in.
SIZES = """
var column = document.querySelector('main');
var style = getComputedStyle(column);
var inner = column.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
return {page: document.documentElement.scrollWidth, viewport: window.innerWidth, column: inner,
  charts: Array.from(document.querySelectorAll('canvas.chart')).map(function (canvas) {
    var box = canvas.getBoundingClientRect();
    return {id: canvas.id, width: box.width, height: box.height};
  })};
"""

CHARTS_DRAWN = ("return document.readyState === 'complete' && typeof Chart !== 'undefined' && "
                "Array.from(document.querySelectorAll('canvas.chart')).every(function (c) {"
                " return Chart.getChart(c); });")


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
            if shown.get(key) != value:
                fail(f"{key} shows {shown.get(key)!r}, not {value!r}")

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
        driver.wait("the charts", CHARTS_DRAWN)
        boards = driver.run("return location.origin + '/';")
        for chart in driver.run(CHARTS):
            print(f"{chart['id']}: {chart['drawn']} pixels drawn, {chart['dots']} entries, {chart['under']} under the dot")
            if chart["drawn"] < 1000:
                fail(f"{chart['id']} is blank")
            if chart["dots"] != 1 or not chart["under"] or chart["under"][3] == 0:
                fail(f"{chart['id']} does not draw the entry's dot")
            red, green, blue = chart["under"][:3]
            if not (blue > red and blue > green):
                fail(f"{chart['id']}: the dot's colour is {chart['under']}, not its blue")

        # A 390 px phone: each chart as wide as the column, in its 640:240 proportions, and the
        # page never wider than the screen.
        driver.cdp("Emulation.setDeviceMetricsOverride",
                   {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        driver.open(boards)
        driver.wait("the charts on the phone", CHARTS_DRAWN)
        sizes = driver.wait("the phone's layout", "var w = window.innerWidth; return w === 390 && "
                            "document.readyState === 'complete' && (function () {" + SIZES + "})();")
        print(f"on the phone: page {sizes['page']} px, column {sizes['column']} px, charts {sizes['charts']}")
        if sizes["page"] > 390:
            fail(f"the page is {sizes['page']} px wide on a 390 px phone")
        for chart in sizes["charts"]:
            if not (sizes["column"] - 1 <= chart["width"] <= sizes["column"] + 0.5):
                fail(f"{chart['id']} is {chart['width']} px wide in a column of {sizes['column']} px")
            if abs(chart["height"] / chart["width"] - 240 / 640) > 0.02:
                fail(f"{chart['id']} is {chart['width']} x {chart['height']} px, out of proportion")
        driver.cdp("Emulation.clearDeviceMetricsOverride", {})

        # Scripts off: the tables stand alone, and no empty chart box is left on the page.
        driver.cdp("Emulation.setScriptExecutionDisabled", {"value": True})
        driver.open(boards)
        laid = driver.wait("the page without scripts", "return document.readyState === 'complete' && "
                           "typeof Chart === 'undefined' && "
                           "Array.from(document.querySelectorAll('.chart-box')).map(function (b) {"
                           " return [b.getBoundingClientRect().height, getComputedStyle(b).display]; });")
        print(f"without scripts the chart boxes are {laid}")
        if len(laid) != 4 or any(height != 0 or display != "none" for height, display in laid):
            fail(f"chart boxes show without scripts: {laid}")
        driver.cdp("Emulation.setScriptExecutionDisabled", {"value": False})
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
