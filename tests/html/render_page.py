#!/usr/bin/env python3
"""Renders one page in headless Chromium, driven over the DevTools protocol
on a pipe (--remote-debugging-pipe), and writes what the browser saw.

  render_page.py CHROMIUM PAGE OUT_PREFIX [--scripts on|off] [VIEW...]

A VIEW is NAME:WIDTHxHEIGHT:SCHEME (SCHEME light, dark or print), e.g.
desktop:1280x900:light. For each view the page is loaded at that size with
that colour scheme (Emulation.setDeviceMetricsOverride and
setEmulatedMedia) and OUT_PREFIX-NAME.png is its screenshot. With
--scripts off, the page's scripts are disabled
(Emulation.setScriptExecutionDisabled) before it loads. OUT_PREFIX.dom is
the DOM of the last load (DOM.getOuterHTML), OUT_PREFIX.console every
console message, uncaught exception and log entry of the page, one a line.
The browser is closed at the end, and killed if it does not end.
Exit status 0, or 1 when the browser failed or timed out."""
import base64
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

TIMEOUT_S = 30


class Browser:
    def __init__(self, chromium, profile):
        # Chromium reads commands on fd 3 and writes answers on fd 4; the
        # pipes first move above the standard numbers so dup2 cannot clash.
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        high_r = os.dup2(to_browser_r, 100)
        high_w = os.dup2(from_browser_w, 101)
        os.close(to_browser_r)
        os.close(from_browser_w)

        def child_fds():
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)

        flags = ["--headless", "--remote-debugging-pipe", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                 "--user-data-dir=" + profile]
        # As root Chromium refuses to start without --no-sandbox.
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        self.process = subprocess.Popen([chromium] + flags + ["about:blank"],
                                        preexec_fn=child_fds, pass_fds=(3, 4),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(high_r)
        os.close(high_w)
        self.buffer = b""
        self.next_id = 0
        self.events = []

    def send(self, method, params=None, session=None):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.next_id

    def receive(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.from_browser], [], [], left)[0]:
                raise TimeoutError("no answer from Chromium")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise EOFError("Chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None):
        """Sends a command and returns its result; events met on the way are kept."""
        wanted = self.send(method, params, session)
        deadline = time.monotonic() + TIMEOUT_S
        while True:
            message = self.receive(deadline)
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def wait_for(self, method, session):
        deadline = time.monotonic() + TIMEOUT_S
        for i, event in enumerate(self.events):
            if event.get("method") == method and event.get("sessionId") == session:
                del self.events[i]
                return event
        while True:
            message = self.receive(deadline)
            if message.get("method") == method and message.get("sessionId") == session:
                return message
            self.events.append(message)

    def close(self):
        try:
            self.send("Browser.close")
            self.process.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()
        finally:
            os.close(self.to_browser)
            os.close(self.from_browser)


def console_lines(events):
    """The page's console messages, exceptions and log entries as text."""
    lines = []
    for event in events:
        method, params = event.get("method"), event.get("params", {})
        if method == "Runtime.consoleAPICalled":
            texts = [str(a.get("value", a.get("description", ""))) for a in params.get("args", [])]
            lines.append(f"console.{params.get('type')}: {' '.join(texts)}")
        elif method == "Runtime.exceptionThrown":
            lines.append("exception: " + params.get("exceptionDetails", {}).get("text", ""))
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            lines.append(f"log {entry.get('level')}: {entry.get('text')} {entry.get('url', '')}")
    return lines


def render(browser, page_url, prefix, scripts, views):
    target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
    session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
    for domain in ("Page", "Runtime", "Log"):
        browser.call(domain + ".enable", session=session)
    if scripts == "off":
        browser.call("Emulation.setScriptExecutionDisabled", {"value": True}, session)
    for name, width, height, scheme in views:
        browser.call("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False},
                     session)
        # "print" shows the page as printed, in the light scheme.
        media = "print" if scheme == "print" else ""
        colours = "light" if scheme == "print" else scheme
        browser.call("Emulation.setEmulatedMedia",
                     {"media": media,
                      "features": [{"name": "prefers-color-scheme", "value": colours}]}, session)
        browser.call("Page.navigate", {"url": page_url}, session)
        browser.wait_for("Page.loadEventFired", session)
        shot = browser.call("Page.captureScreenshot", {"format": "png"}, session)
        with open(f"{prefix}-{name}.png", "wb") as out:
            out.write(base64.b64decode(shot["data"]))
    root = browser.call("DOM.getDocument", {"depth": -1}, session)["root"]["nodeId"]
    dom = browser.call("DOM.getOuterHTML", {"nodeId": root}, session)["outerHTML"]
    with open(prefix + ".dom", "w", encoding="utf-8") as out:
        out.write(dom)
    page_events = [e for e in browser.events if e.get("sessionId") == session]
    with open(prefix + ".console", "w", encoding="utf-8") as out:
        out.writelines(line + "\n" for line in console_lines(page_events))


def main(argv):
    chromium, page, prefix = argv[1:4]
    rest = argv[4:]
    scripts = "on"
    if rest[:1] == ["--scripts"]:
        scripts, rest = rest[1], rest[2:]
    views = []
    for view in rest or ["desktop:1280x900:light"]:
        name, size, scheme = view.split(":")
        width, height = (int(v) for v in size.split("x"))
        views.append((name, width, height, scheme))
    profile = tempfile.mkdtemp(prefix="zorvandi-chromium.")
    browser = Browser(chromium, profile)
    try:
        render(browser, "file://" + os.path.abspath(page), prefix, scripts, views)
        return 0
    except (OSError, TimeoutError, EOFError, RuntimeError, KeyError) as error:
        print(f"{page}: {error}", file=sys.stderr)
        return 1
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
