#!/usr/bin/python3
"""The remote station page in a real browser against a real `orvacam-cli serve`.

A station with the simulated camera and one imported event two hours ahead is started
with its own settings and data folders; the test reads the link it prints, checks the
API's access rules with plain HTTP, then drives the page in headless Chromium at a
phone's size: the live picture arrives, the countdown names the event's time, a SER
recording is started and stopped through the page's buttons and their confirmation (the
file it wrote is checked with `orvacam-cli inspect`), and the night plan is started and
stopped. It leaves two screenshots in --out (day and night colours) and stops the
station with SIGINT, which must end it with exit code 0.

Every wait is on the state itself with a generous deadline (sanitizer builds run several
times slower); none on the clock.

    python3 tests/remote/remote_page_test.py --cli BUILD/apps/orvacam-cli --out BUILD/tests
"""

import argparse
import base64
import json
import os
import queue
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
PHONE = (390, 844)
# The simulated camera (IMX174) binned 4x4, 480 x 300 at 25 frames a second: a picture
# worth looking at in the screenshots, light enough for a sanitizer build.
STATION_OPTIONS = ["--camera", "sim", "--mode", "4", "--exposure", "40"]
LINK_PREFIX = "Remote station page: "
LINK_PATTERN = re.compile(r"^Remote station page: (http://127\.0\.0\.1:(\d+))/\?token=([0-9a-f]{32})$")

# Deadlines bound a hang only; a sanitizer build may need all of them.
START_DEADLINE = 120
STATE_DEADLINE = 120
EXIT_DEADLINE = 60
EVENT_AHEAD = 2 * 3600


class Failure(Exception):
    pass


def check(condition, text):
    if not condition:
        raise Failure(text)


def wait_for(what, probe, deadline=STATE_DEADLINE, interval=0.1):
    """Polls `probe` until it returns something true; returns that value."""
    end = time.monotonic() + deadline
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except (WebDriverException, ValueError, KeyError) as e:  # the page is between states
            last_error = e
        if time.monotonic() > end:
            raise Failure("timed out after %d s waiting for %s%s" %
                          (deadline, what, "" if last_error is None else " (last error: %s)" % last_error))
        time.sleep(interval)


class Station:
    """`orvacam-cli serve` as its own process; stdout read line by line, stderr to a file."""

    def __init__(self, cli, env, folder):
        self.stderr_path = os.path.join(folder, "station-stderr.txt")
        self.stdout_lines = []
        self._lines = queue.Queue()
        self._stderr = open(self.stderr_path, "wb")
        self.process = subprocess.Popen([cli, "serve", "--listen", "127.0.0.1:0"] + STATION_OPTIONS,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self._stderr,
                                        env=env)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode("utf-8", "replace").rstrip("\n")
            self.stdout_lines.append(line)
            self._lines.put(line)
        self._lines.put(None)

    def link(self):
        end = time.monotonic() + START_DEADLINE
        while True:
            left = end - time.monotonic()
            if left <= 0:
                raise Failure("the station printed no '%s' line within %d s" % (LINK_PREFIX.strip(), START_DEADLINE))
            try:
                line = self._lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise Failure("the station ended (exit code %s) before printing its link" % self.process.wait())
            if line.startswith(LINK_PREFIX):
                match = LINK_PATTERN.match(line)
                check(match, "the link line does not read 'Remote station page: http://127.0.0.1:PORT/?token="
                             "32 hex': %r" % line)
                check(match.group(2) != "0", "the link names port 0, not the port the station listens on")
                return match.group(1), match.group(3), line[len(LINK_PREFIX):]

    def stop(self):
        """SIGINT, then the exit code (None if it did not end in time)."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        try:
            return self.process.wait(timeout=EXIT_DEADLINE)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self._stderr.close()

    def tail(self, lines=40):
        try:
            with open(self.stderr_path, "rb") as f:
                err = f.read().decode("utf-8", "replace").splitlines()
        except OSError:
            err = []
        return ("--- station stdout (last %d lines) ---\n%s\n--- station stderr (last %d lines) ---\n%s" %
                (lines, "\n".join(self.stdout_lines[-lines:]), lines, "\n".join(err[-lines:])))


# ---- the API's access rules, with plain HTTP ------------------------------------------------

# Straight to the loopback address, whatever proxy the environment names; redirects are
# not followed, so that the 303 itself is seen.
class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


OPENER = urllib.request.build_opener(urllib.request.ProxyHandler({}), NoRedirect)


def http(method, url, headers=None, body=None):
    """(status, headers, body bytes) of one request; HTTP errors are answers too."""
    request = urllib.request.Request(url, data=body, method=method, headers=headers or {})
    try:
        with OPENER.open(request, timeout=30) as response:
            return response.status, response.headers, response.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read()


def check_access(base, token):
    wrong = "0" * 32 if token != "0" * 32 else "1" * 32
    cookie = "orva_token=" + token
    # (what, method, path, headers, body, expected status)
    cases = [
        ("status without a token", "GET", "/api/status", {}, None, 401),
        ("status with a wrong token", "GET", "/api/status", {"X-Orva-Token": wrong}, None, 401),
        ("the page without a token", "GET", "/", {}, None, 401),
        ("the page with a wrong link", "GET", "/?token=" + wrong, {}, None, 401),
        # A state change with the cookie alone is what another site's page could send.
        ("a state change with the cookie alone", "POST", "/api/stream/stop", {"Cookie": cookie}, b"", 401),
        ("status with the header", "GET", "/api/status", {"X-Orva-Token": token}, None, 200),
        ("status with the cookie", "GET", "/api/status", {"Cookie": cookie}, None, 200),
    ]
    for what, method, path, headers, body, expected in cases:
        status, answer_headers, content = http(method, base + path, headers, body)
        check(status == expected, "%s: %s %s answered %d, expected %d" % (what, method, path, status, expected))
        if path.startswith("/api/"):
            check((answer_headers.get("Content-Type") or "").startswith("application/json"),
                  "%s: the answer is not JSON (%s)" % (what, answer_headers.get("Content-Type")))
            data = json.loads(content)
            if expected == 401:
                check(isinstance(data.get("error"), str) and data["error"], "%s: no error text: %r" % (what, data))
            else:
                for key in ("utc", "camera", "gps", "recording", "disk"):
                    check(key in data, "%s: no '%s' in %r" % (what, key, data))
                check(data["recording"]["state"] in ("idle", "recording", "stopping"),
                      "unknown recording state %r" % data["recording"]["state"])

    status, headers, _ = http("GET", base + "/?token=" + token)
    check(status == 303, "the link answered %d, expected 303" % status)
    check(headers.get("Location") == "/", "the link's redirect goes to %r, not '/'" % headers.get("Location"))
    set_cookie = headers.get("Set-Cookie") or ""
    for part in ("orva_token=" + token, "HttpOnly", "SameSite=Strict", "Path=/"):
        check(part in set_cookie, "the link's cookie lacks %s: %r" % (part, set_cookie))


def api_status(base, token):
    status, _, content = http("GET", base + "/api/status", {"X-Orva-Token": token})
    check(status == 200, "/api/status answered %d" % status)
    return json.loads(content)


# ---- the page in the browser ------------------------------------------------------------------

def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-proxy-server",
                "--no-first-run", "--user-data-dir=" + profile, "--window-size=%d,%d" % PHONE):
        options.add_argument(arg)
    # A phone's screen: its width in CSS pixels and a high-density display.
    options.add_experimental_option("mobileEmulation",
                                    {"deviceMetrics": {"width": PHONE[0], "height": PHONE[1], "pixelRatio": 2.0}})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


def text_of(driver, element_id):
    return driver.find_element(By.ID, element_id).text.strip()


def shown(driver, element_id):
    return driver.find_element(By.ID, element_id).is_displayed()


def enabled(driver, element_id):
    element = driver.find_element(By.ID, element_id)
    return element.is_enabled() and element


def integer(text):
    return int(text) if re.fullmatch(r"\d+", text) else -1


def confirm(driver, button_id, yes_label):
    """Clicks a button, then the confirmation bar's yes."""
    wait_for("#%s enabled" % button_id, lambda: enabled(driver, button_id)).click()
    wait_for("the confirmation bar", lambda: shown(driver, "confirm") and shown(driver, "confirm-yes"))
    check(text_of(driver, "confirm-yes").lower() == yes_label.lower(),
          "the confirmation says %r, expected %r" % (text_of(driver, "confirm-yes"), yes_label))
    driver.find_element(By.ID, "confirm-yes").click()
    wait_for("the confirmation bar to close", lambda: not shown(driver, "confirm"))


def screenshot(driver, path):
    """The whole page at the phone's width, not only the part in view."""
    driver.execute_script("window.scrollTo(0, 0)")  # the sticky header stays on top
    height = driver.execute_script("return Math.max(document.documentElement.scrollHeight, innerHeight)")
    shot = driver.execute_cdp_cmd("Page.captureScreenshot", {
        "format": "png", "captureBeyondViewport": True,
        "clip": {"x": 0, "y": 0, "width": PHONE[0], "height": height, "scale": 1}})
    with open(path, "wb") as f:
        f.write(base64.b64decode(shot["data"]))


def page_errors(driver):
    """The page's own script errors (a refused picture before the first frame is expected)."""
    try:
        entries = driver.get_log("browser")
    except WebDriverException:
        return []
    return [e["message"] for e in entries
            if e.get("level") == "SEVERE" and "Failed to load resource" not in e.get("message", "")]


def started_file(driver):
    """The file "Recording started: FILE" names; a failed start ends the wait at once."""
    result = text_of(driver, "result")
    if "failed" in result:
        raise Failure("the start failed: " + result)
    match = re.search(r"(\S+\.ser)$", result)
    return match and match.group(1)


def drive_page(driver, base, token, link, cli, env, out, folders, due):
    driver.get(link)
    wait_for("the address without the token", lambda: driver.current_url == base + "/")
    check(token not in driver.current_url, "the token stays in the address bar")
    width = driver.execute_script("return window.innerWidth")
    check(width == PHONE[0], "the page is %d CSS px wide, not a phone's %d" % (width, PHONE[0]))

    wait_for("a live picture in #picture", lambda: driver.execute_script(
        "var p = document.getElementById('picture'); return p.complete && p.naturalWidth > 0;"))
    wait_for("the camera streaming in #camera-streaming",
             lambda: text_of(driver, "camera-streaming").lower() == "streaming")
    # The countdown runs in the page on the station's figure: hh:mm:ss to the event's time.
    wait_for("the event in #next-event", lambda: "Vesta" in text_of(driver, "next-event"))
    shown_at = time.strftime("%Y-%m-%d %H:%M:%S UTC", time.gmtime(due))
    check(text_of(driver, "next-event-utc") == shown_at, "the event is shown at %r, not at %r" %
          (text_of(driver, "next-event-utc"), shown_at))
    left = wait_for("a countdown in #countdown", lambda: max(0, countdown_seconds(text_of(driver, "countdown"))))
    expected = due - time.time()
    check(abs(left - expected) <= 5, "#countdown says %s, but the event is %.0f s ahead" %
          (text_of(driver, "countdown"), expected))
    check(text_of(driver, "rec-state").lower() == "idle", "#rec-state is %r before any recording" %
          text_of(driver, "rec-state"))
    check(not driver.find_element(By.ID, "btn-record-stop").is_enabled(), "Stop recording is enabled while idle")
    # No page overflows a phone's width sideways.
    overflow = driver.execute_script("return document.documentElement.scrollWidth")
    check(overflow <= PHONE[0], "the page is %d px wide: it scrolls sideways on a phone" % overflow)

    # Cancel starts nothing.
    wait_for("#btn-record-start enabled", lambda: enabled(driver, "btn-record-start")).click()
    wait_for("the confirmation bar", lambda: shown(driver, "confirm"))
    driver.find_element(By.ID, "confirm-cancel").click()
    wait_for("the confirmation bar to close", lambda: not shown(driver, "confirm"))
    check(text_of(driver, "result") == "", "Cancel sent the start: %r" % text_of(driver, "result"))
    check(api_status(base, token)["recording"]["state"] == "idle", "Cancel started a recording")

    Select(driver.find_element(By.ID, "record-format")).select_by_value("ser")
    confirm(driver, "btn-record-start", "Yes, start recording")
    recording = wait_for("the start's result in #result", lambda: started_file(driver))
    wait_for("#rec-state recording", lambda: text_of(driver, "rec-state").lower() == "recording")
    frames = wait_for("#rec-frames above 0", lambda: max(0, integer(text_of(driver, "rec-frames"))))
    check(not driver.find_element(By.ID, "btn-record-start").is_enabled(), "Start recording is enabled while recording")
    check(not driver.find_element(By.ID, "btn-stream-stop").is_enabled(), "Stop stream is enabled while recording")

    confirm(driver, "btn-record-stop", "Yes, stop recording")
    wait_for("#rec-state idle after the stop", lambda: text_of(driver, "rec-state").lower() == "idle")
    wait_for("the stop's result in #result", lambda: "stopped" in text_of(driver, "result").lower())

    # The log section goes on from where it was: the start's line arrives after the page's
    # first read of the log.
    driver.find_element(By.CSS_SELECTOR, "#log-box summary").click()
    wait_for("the recording's log line in #log", lambda: os.path.basename(recording) in text_of(driver, "log"))

    # The file the start named is a sound recording, in the folder the settings give.
    check(os.path.dirname(recording) == folders["ser"],
          "the recording %s is not in the SER folder %s" % (recording, folders["ser"]))
    inspect = subprocess.run([cli, "inspect", recording], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             timeout=STATE_DEADLINE)
    said = inspect.stdout.decode(errors="replace") + inspect.stderr.decode(errors="replace")
    check(inspect.returncode == 0, "orvacam-cli inspect %s ended with %d:\n%s" % (recording, inspect.returncode, said))
    counted = re.search(r"^frames: (\d+)$", inspect.stdout.decode(errors="replace"), re.M)
    check(counted and int(counted.group(1)) >= frames,
          "the recording holds %s frames; the page showed %d while it ran" %
          (counted.group(1) if counted else "no", frames))

    # A running night owns the camera: the page offers no recording of its own meanwhile.
    confirm(driver, "btn-night-start", "Yes, start night")
    wait_for("Stop night enabled", lambda: enabled(driver, "btn-night-stop"))
    check(api_status(base, token)["night"]["running"], "the station's night is not running after Start night")
    check(not driver.find_element(By.ID, "btn-record-start").is_enabled(), "Start recording is enabled in a night")
    confirm(driver, "btn-night-stop", "Yes, stop night")
    wait_for("Start night enabled after the stop", lambda: enabled(driver, "btn-night-start"))
    wait_for("Start recording enabled after the night", lambda: enabled(driver, "btn-record-start"))

    errors = page_errors(driver)
    check(not errors, "the page's script failed: %s" % errors)

    wait_for("the new picture", lambda: driver.execute_script(
        "return document.getElementById('picture').naturalWidth > 0"))
    screenshot(driver, os.path.join(out, "remote-page.png"))

    driver.find_element(By.ID, "night-mode").click()
    wait_for("night colours", lambda: driver.execute_script(
        "return document.documentElement.classList.contains('night')"))
    screenshot(driver, os.path.join(out, "remote-page-night.png"))
    # Night mode is kept for the next visit.
    driver.refresh()
    wait_for("night colours after a reload", lambda: driver.execute_script(
        "return document.documentElement.classList.contains('night')"))
    return recording


def occult_event_file(path, seconds_ahead):
    """One event in Occult's XML layout (written from its documented elements), due
    `seconds_ahead` from now; returns the whole second it is due (Unix time)."""
    due = int(time.time()) + seconds_ahead
    t = time.gmtime(due)
    hours = t.tm_hour + t.tm_min / 60.0 + t.tm_sec / 3600.0
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<Occultations>\n  <Event>\n'
                "    <Elements>JPL#1,4.5,%d,%d,%d,%.7f,x</Elements>\n"
                "    <Star>HIP 7,5.500000,-12.250000,0,11.5,0</Star>\n"
                "    <Object>2,Vesta,9.25,512.0,1,2,3,4,5</Object>\n  </Event>\n</Occultations>\n" %
                (t.tm_year, t.tm_mon, t.tm_mday, hours))
    return due


def countdown_seconds(text):
    match = re.fullmatch(r"(\d\d):(\d\d):(\d\d)", text)
    return int(match.group(1)) * 3600 + int(match.group(2)) * 60 + int(match.group(3)) if match else -1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", required=True, help="the built orvacam-cli")
    parser.add_argument("--out", required=True, help="folder for the screenshots")
    args = parser.parse_args()
    cli = os.path.abspath(args.cli)
    out = os.path.abspath(args.out)
    os.makedirs(out, exist_ok=True)
    if not os.access(cli, os.X_OK):
        print("remote page test: %s is missing: build the orvacam-cli target" % cli)
        return 1

    with tempfile.TemporaryDirectory(prefix="orva-remote-page-") as folder:
        config = os.path.join(folder, "config")
        data = os.path.join(folder, "data")
        folders = {name: os.path.join(folder, name) for name in ("ser", "adv", "fits", "log")}
        for path in [config, data] + list(folders.values()):
            os.makedirs(path)
        with open(os.path.join(config, "ORVA Cam Control.ini"), "w") as f:
            f.write("[Settings]\nLogDirectory=%s\nSerDirectory=%s\nAdvDirectory=%s\nFitsDirectory=%s\n" %
                    (folders["log"], folders["ser"], folders["adv"], folders["fits"]))
        env = dict(os.environ, ORVA_CONFIG_DIR=config, ORVA_DATA_DIR=data)
        supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "orvacam-lsan.supp")
        if os.path.exists(supp):
            env["LSAN_OPTIONS"] = "suppressions=" + os.path.abspath(supp)

        # An event two hours ahead, for the countdown.
        occult = os.path.join(folder, "occult.xml")
        due = occult_event_file(occult, EVENT_AHEAD)
        imported = subprocess.run([cli, "events", "import", occult], env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=STATE_DEADLINE)
        if imported.returncode != 0:
            print("remote page test FAILED: orvacam-cli events import ended with %d:\n%s" %
                  (imported.returncode, imported.stdout.decode(errors="replace")))
            return 1

        station = Station(cli, env, folder)
        driver = None
        try:
            base, token, link = station.link()
            print("station: " + base)
            check_access(base, token)
            print("access rules: as agreed")
            driver = start_browser(os.path.join(folder, "browser"))
            recording = drive_page(driver, base, token, link, cli, env, out, folders, due)
            print("recorded through the page: " + recording)
            print("screenshots: %s, %s" % (os.path.join(out, "remote-page.png"),
                                           os.path.join(out, "remote-page-night.png")))
            driver.quit()
            driver = None
            code = station.stop()
            check(code is not None, "the station did not end within %d s of SIGINT" % EXIT_DEADLINE)
            check(code == 0, "the station ended with exit code %d after SIGINT" % code)
        except Exception as e:  # any failure: say what and show the station's side
            if not isinstance(e, Failure):
                traceback.print_exc()
            print("remote page test FAILED: %s" % e)
            if driver is not None:
                try:
                    driver.save_screenshot(os.path.join(out, "remote-page-failure.png"))
                    print("the page at the failure: " + os.path.join(out, "remote-page-failure.png"))
                    errors = page_errors(driver)
                    if errors:
                        print("page script errors: %s" % errors)
                except WebDriverException:
                    pass
            station.kill()
            print(station.tail())
            return 1
        finally:
            if driver is not None:
                driver.quit()
            station.kill()
    print("remote page test: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
