"""The system's own browsers, headless, driven from Python: Chromium through
the DevTools protocol, Firefox through WebDriver BiDi, both over a WebSocket
on the loopback. Each runs in a fresh profile that is removed at the end,
with everything that would reach the network switched off, and nothing is
downloaded.

    with open_browser("chromium") as browser:
        browser.navigate("file:///tmp/page.html")
        browser.evaluate("document.title")  # any JSON value; promises are awaited
        browser.key(" ")                   # a real key press, to the focused element
        browser.screenshot("page.png", 1024, 768)
"""

import base64
import contextlib
import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

try:
    import websocket  # Debian's python3-websocket
except ImportError:
    websocket = None

CHROMIUM = ["/usr/bin/chromium", "/usr/bin/chromium-browser"]
FIREFOX = ["/usr/bin/firefox-esr", "/usr/bin/firefox"]
START_SECONDS = 60


class BrowserMissing(Exception):
    pass


def find(candidates):
    for path in candidates:
        if os.access(path, os.X_OK):
            return path
    return None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class _Process:
    """The browser process and the lines of its standard error, read as they come."""

    def __init__(self, command, home):
        environment = dict(os.environ, HOME=home)
        environment.pop("DISPLAY", None)
        environment.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen(
            command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env=environment, text=True, errors="replace")
        self.lines = []
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            self.lines.append(line)

    def wait_for(self, pattern):
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            for line in list(self.lines):
                found = re.search(pattern, line)
                if found:
                    return found
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        raise RuntimeError("the browser did not start: " + "".join(self.lines[-20:]))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class _Socket:
    """Commands with ids over one WebSocket; events are kept for whoever waits for them."""

    def __init__(self, url):
        self.ws = websocket.create_connection(url, timeout=120, suppress_origin=True,
                                              skip_utf8_validation=True)
        self.next_id = 0
        self.events = []

    def send(self, method, params=None, **extra):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        message.update(extra)
        self.ws.send(json.dumps(message))
        while True:
            answer = json.loads(self.ws.recv())
            if answer.get("id") == self.next_id:
                if "error" in answer and answer["error"]:
                    raise RuntimeError(f"{method}: {answer['error']} {answer.get('message', '')}")
                return answer.get("result", {})
            self.events.append(answer)

    def wait_event(self, method):
        while True:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    return self.events.pop(i)
            self.events.append(json.loads(self.ws.recv()))

    def close(self):
        self.ws.close()


def _as_json(expression):
    # The value of an expression, promises awaited, as JSON text.
    return f"(async () => JSON.stringify(await ({expression})))()"


class Chromium:
    name = "chromium"

    def __init__(self, binary, profile):
        command = [binary, "--headless", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                   "--disable-extensions", "--disable-default-apps", "--metrics-recording-only",
                   "--safebrowsing-disable-auto-update", "--allow-file-access-from-files",
                   "--autoplay-policy=no-user-gesture-required",  # a page's sound plays with no one to touch it
                   "--remote-debugging-port=0", "--remote-allow-origins=*", f"--user-data-dir={profile}",
                   "--window-size=1024,768", "about:blank"]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")  # the sandbox refuses to run as root
        self.process = _Process(command, profile)
        port = self.process.wait_for(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/").group(1)
        pages = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=30))
        page = next(p for p in pages if p["type"] == "page")
        self.socket = _Socket(page["webSocketDebuggerUrl"])
        self.socket.send("Page.enable")

    def navigate(self, url):
        self.socket.send("Page.navigate", {"url": url})
        self.socket.wait_event("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.socket.send("Runtime.evaluate", {"expression": _as_json(expression), "awaitPromise": True,
                                                       "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression[:80]}: {result['exceptionDetails']}")
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    KEYS = {" ": ("Space", 32), "ArrowLeft": ("ArrowLeft", 37), "ArrowRight": ("ArrowRight", 39),
            ",": ("Comma", 188), ".": ("Period", 190), "f": ("KeyF", 70)}

    def key(self, key):
        code, number = self.KEYS[key]
        text = key if len(key) == 1 else ""
        for kind in ("keyDown", "keyUp"):
            self.socket.send("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code, "text": text,
                                                        "windowsVirtualKeyCode": number})

    def mouse_move(self, x, y):
        self.socket.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})

    def screenshot(self, path, width, height):
        self.socket.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                                "deviceScaleFactor": 1, "mobile": False})
        data = self.socket.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def close(self):
        self.socket.close()
        self.process.stop()


# Preferences of a Firefox profile that keep it off the network.
FIREFOX_PREFERENCES = {
    "app.update.enabled": False, "app.update.auto": False, "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore", "browser.startup.page": 0,
    "datareporting.policy.dataSubmissionEnabled": False, "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False, "toolkit.telemetry.unified": False,
    "network.captive-portal-service.enabled": False, "network.connectivity-service.enabled": False,
    "browser.safebrowsing.malware.enabled": False, "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False, "browser.safebrowsing.update.enabled": False,
    "extensions.update.enabled": False, "extensions.getAddons.cache.enabled": False,
    "extensions.blocklist.enabled": False, "services.settings.server": "http://127.0.0.1:9/",
    "browser.newtabpage.enabled": False, "browser.aboutwelcome.enabled": False,
    "network.dns.disablePrefetch": True, "network.prefetch-next": False, "media.gmp-manager.url": "",
    "remote.active-protocols": 1, "full-screen-api.allow-trusted-requests-only": False,
    "media.autoplay.default": 0,  # a page's sound plays with no one to touch it
}


class Firefox:
    name = "firefox"

    def __init__(self, binary, profile):
        with open(os.path.join(profile, "user.js"), "w") as prefs:
            for name, value in FIREFOX_PREFERENCES.items():
                prefs.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        port = free_port()
        command = [binary, "--headless", "--no-remote", "--profile", profile, f"--remote-debugging-port={port}",
                   "--width=1024", "--height=768", "about:blank"]
        self.process = _Process(command, profile)
        self.process.wait_for(r"WebDriver BiDi listening on ws://")
        self.socket = _Socket(f"ws://127.0.0.1:{port}/session")
        self.socket.send("session.new", {"capabilities": {}})
        self.context = self.socket.send("browsingContext.getTree", {})["contexts"][0]["context"]

    def navigate(self, url):
        self.socket.send("browsingContext.navigate", {"context": self.context, "url": url, "wait": "complete"})

    def evaluate(self, expression):
        result = self.socket.send("script.evaluate", {"expression": _as_json(expression),
                                                      "target": {"context": self.context}, "awaitPromise": True,
                                                      "resultOwnership": "none"})
        if result.get("type") == "exception":
            raise RuntimeError(f"{expression[:80]}: {result['exceptionDetails']}")
        value = result["result"].get("value")
        return None if value is None else json.loads(value)

    KEYS = {" ": " ", "ArrowLeft": "\ue012", "ArrowRight": "\ue014", ",": ",", ".": ".", "f": "f"}

    def key(self, key):
        value = self.KEYS[key]
        self.socket.send("input.performActions", {"context": self.context, "actions": [
            {"type": "key", "id": "keyboard", "actions": [{"type": "keyDown", "value": value},
                                                          {"type": "keyUp", "value": value}]}]})

    def mouse_move(self, x, y):
        self.socket.send("input.performActions", {"context": self.context, "actions": [
            {"type": "pointer", "id": "mouse", "actions": [{"type": "pointerMove", "x": x, "y": y}]}]})

    def screenshot(self, path, width, height):
        self.socket.send("browsingContext.setViewport", {"context": self.context,
                                                         "viewport": {"width": width, "height": height}})
        data = self.socket.send("browsingContext.captureScreenshot", {"context": self.context})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def close(self):
        with contextlib.suppress(Exception):
            self.socket.send("session.end", {})
        self.socket.close()
        self.process.stop()


KINDS = {"chromium": (Chromium, CHROMIUM), "firefox": (Firefox, FIREFOX)}


def why_not(name):
    """Why the browser cannot be driven here, or None when it can."""
    if websocket is None:
        return "no WebSocket client for Python (Debian's python3-websocket)"
    candidates = KINDS[name][1]
    if find(candidates) is None:
        return f"no {name} installed (looked for {', '.join(candidates)})"
    return None


@contextlib.contextmanager
def open_browser(name):
    kind, candidates = KINDS[name]
    if why_not(name):
        raise BrowserMissing(why_not(name))
    binary = find(candidates)
    profile = tempfile.mkdtemp(prefix=f"chunkmovie-{name}-")
    browser = None
    try:
        browser = kind(binary, profile)
        yield browser
    finally:
        if browser is not None:
            browser.close()
        shutil.rmtree(profile, ignore_errors=True)
