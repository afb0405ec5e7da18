"""The update road end to end: the program built with the test public key (see README.md) checks
the fake https://tarnwell.io/downloads/app/latest.json at start, downloads what it is offered,
verifies the signature and, as an AppImage, replaces its own file and restarts into it; the tray
stays usable while it does."""

import base64
import hashlib
import http.server
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading
import time

import tarnwell_e2e as e2e

# The tray tests' desktop side: a StatusNotifierWatcher that logs registrations, and a host that
# reads an item and clicks its menu entries over D-Bus.
sys.path.insert(0, os.path.join(e2e._env("TARNWELL_SOURCE_DIR"), "tests", "e2e", "tray"))
from tray_desktop import TrayItem, Watcher  # noqa: E402

ENDPOINT = "/downloads/app/latest.json"
OFFERED_VERSION = "0.2.0"
# Long enough for the update task to reach (and pass) the step under test after its last request.
SETTLE_SECONDS = 2.0
# Paths the program's own page and icon may ask for; anything else at the site is the update road.
PAGE_PATHS = {"/", "/__report", "/favicon.ico"}
# The tests' own calls that script the site.
CONTROL_PATHS = {"/__routes", "/__update/latest"}


def signing_key():
    return e2e._env("TARNWELL_UPDATE_TEST_KEY")


def sign(data, folder):
    """The base64 of the minisign signature file of `data`, made with the test key."""
    path = os.path.join(folder, "package-%s" % hashlib.sha256(data).hexdigest()[:12])
    with open(path, "wb") as out:
        out.write(data)
    subprocess.run(["minisign", "-S", "-s", signing_key(), "-m", path, "-x", path + ".minisig"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                   stdin=subprocess.DEVNULL)
    with open(path + ".minisig", "rb") as source:
        return base64.b64encode(source.read()).decode("ascii")


def manifest(url, signature, keys, version=OFFERED_VERSION):
    entry = {"url": url, "signature": signature}
    return json.dumps({
        "version": version,
        "notes": "Test release",
        "pub_date": "2030-01-02T03:04:05Z",
        "platforms": {key: entry for key in keys},
    })


def set_latest(status=200, body="", delay=0):
    """How the fake site answers the update endpoint from now on (site/routes.py)."""
    spec = {"status": status, "body": body, "delay": delay,
            "headers": {"Content-Type": "application/json"} if body else {}}
    e2e.site.fetch("/__update/latest", data=json.dumps(spec).encode(), method="POST",
                   headers={"Content-Type": "application/json"})


def as_appimage(program):
    """`program` (an ELF executable) with the AppImage type 2 mark in its identification bytes,
    as the AppImage tooling writes it; the system ignores those bytes when it runs the file."""
    return program[:8] + b"AI\x02" + program[11:]


def recording_package():
    """A stand-in for the new AppImage: a program that writes its own path and its arguments,
    one a line, to the file TARNWELL_RESTART_RECORD names (restart_recorder.cpp)."""
    with open(e2e._env("TARNWELL_RESTART_RECORDER"), "rb") as source:
        return as_appimage(source.read())


def file_digest(path):
    with open(path, "rb") as source:
        return hashlib.sha256(source.read()).hexdigest()


class SlowPackageServer:
    """A plain-HTTP server on loopback that sends a package very slowly: the head at once with the
    full Content-Length, then a few bytes at a time, so a download stays in its body for long.
    (The fake site answers each request whole; the download URL may name any http(s) server.)"""

    def __init__(self, size=1 << 20, chunk=256, interval=0.2):
        self.package = bytes(range(256)) * (size // 256)
        self.chunk = chunk
        self.bytes_sent = 0
        self._stop = threading.Event()
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, fmt, *args):
                pass

            def do_GET(self):
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(len(owner.package)))
                self.end_headers()
                try:
                    for at in range(0, len(owner.package), chunk):
                        if owner._stop.is_set():
                            break
                        self.wfile.write(owner.package[at:at + chunk])
                        self.wfile.flush()
                        owner.bytes_sent += chunk
                        owner._stop.wait(interval)
                except OSError:
                    pass  # the program went away mid-body

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.url = "http://127.0.0.1:%d/downloads/app/Tarnwell-slow.AppImage" % (
            self.server.server_address[1])
        self._thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self._thread.start()

    def close(self):
        self._stop.set()
        self.server.shutdown()
        self.server.server_close()


class UpdateTest(e2e.TestCase):
    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix=self._testMethodName + "-", dir=e2e.run_dir())
        self.tmpdir = os.path.join(self.folder, "tmp")
        self.bundle_dir = os.path.join(self.folder, "bundle")
        self.work = os.path.join(self.folder, "work")
        for path in (self.tmpdir, self.bundle_dir, self.work):
            os.makedirs(path)
        self.record = os.path.join(self.folder, "record.txt")
        # The site lives as long as the whole file; this test sees only the requests after here.
        self.first_request = len(e2e.site.requests())

    def site_paths(self):
        return [request["path"] for request in e2e.site.requests()[self.first_request:]]

    def wait_for_path(self, path, timeout=60):
        e2e.wait_until(lambda: path in self.site_paths(), timeout,
                       message="GET %s at the fake site" % path)

    def patched_copy(self, path, marker):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copyfile(e2e.app_binary(), path)
        if marker:
            subprocess.run([sys.executable, e2e._env("TARNWELL_SET_BUNDLE_KIND"), path, marker],
                           check=True)
        os.chmod(path, 0o755)

    def start_bundle(self, args=(), marker="APP", mounted=False):
        """Starts a copy of the program, its bundle-kind marker patched to `marker` as the
        packaging step would (None: left as built), with its own temporary folder.

        The bundle file, self.running_file, is what an update replaces. Plain: the program runs
        from that file itself and APPIMAGE is not set. Mounted, as the AppImage runtime does it:
        the program runs from a mounted tree (self.program) and APPIMAGE names the bundle file."""
        self.running_file = os.path.join(self.bundle_dir, "Tarnwell.AppImage")
        self.patched_copy(self.running_file, marker)
        env = {"TMPDIR": self.tmpdir, "TARNWELL_RESTART_RECORD": self.record}
        self.program = self.running_file
        if mounted:
            self.program = os.path.join(self.folder, "mount", "usr", "bin", "tarnwell")
            self.patched_copy(self.program, marker)
            env["APPIMAGE"] = self.running_file
        self.original_digest = file_digest(self.running_file)
        self.program_digest = file_digest(self.program)
        return self.start_app(args=args, env=env, binary=self.program)

    def offer(self, package, signed=None, keys=("linux-x86_64-appimage",)):
        """Serves `package` and a manifest offering it, signed over `signed` (default: the
        package itself); returns the package's path at the site."""
        name = "Tarnwell-%s-%s.AppImage" % (OFFERED_VERSION, self._testMethodName)
        package_path = "/downloads/app/" + name
        e2e.site.set_route(package_path, 200, package,
                           {"Content-Type": "application/octet-stream"})
        url = e2e.site.url.rstrip("/") + package_path
        set_latest(body=manifest(url, sign(package if signed is None else signed, self.work),
                                 keys=keys))
        return package_path

    def start_with_tray(self):
        """Starts the AppImage bundle with a tray host watching; returns the app and its item."""
        self.watcher = Watcher(self._testMethodName)
        self.addCleanup(self.watcher.stop)
        app = self.start_bundle()
        registration = self.watcher.wait_for_registration(app.pid, timeout=30)
        return app, TrayItem(registration)

    def assert_nothing_installed(self, app):
        self.assertTrue(app.running(), app.stderr())
        e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=30)
        self.assertEqual(os.listdir(self.tmpdir), [])
        self.assertEqual(os.listdir(self.bundle_dir), ["Tarnwell.AppImage"])
        self.assertEqual(file_digest(self.running_file), self.original_digest)
        self.assertFalse(os.path.exists(self.record))

    def test_no_update_204_makes_no_download_request(self):
        set_latest(status=204)
        app = self.start_bundle()
        self.wait_for_path(ENDPOINT)
        e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)
        time.sleep(SETTLE_SECONDS)

        paths = self.site_paths()
        self.assertEqual(paths.count(ENDPOINT), 1, paths)
        self.assertEqual(set(paths) - PAGE_PATHS - CONTROL_PATHS - {ENDPOINT}, set(), paths)
        self.assert_nothing_installed(app)

    def test_bad_signature_is_downloaded_and_dropped(self):
        package = recording_package()
        tampered = package[:-1] + bytes([package[-1] ^ 1])
        package_path = self.offer(tampered, signed=package)

        app = self.start_bundle()
        self.wait_for_path(package_path)
        time.sleep(SETTLE_SECONDS)

        self.assertEqual(self.site_paths().count(package_path), 1)
        self.assert_nothing_installed(app)

    def test_an_offer_to_a_bundle_that_is_no_appimage_is_not_downloaded(self):
        # The marker as built (no packaging step): only the plain platform key applies, and the
        # install step would replace nothing, so the package is not fetched at all.
        package_path = self.offer(recording_package(),
                                  keys=("linux-x86_64-appimage", "linux-x86_64"))

        app = self.start_bundle(marker=None)
        self.wait_for_path(ENDPOINT)
        time.sleep(SETTLE_SECONDS)

        self.assertEqual(self.site_paths().count(package_path), 0)
        self.assert_nothing_installed(app)

    def test_a_signed_package_that_is_no_appimage_leaves_the_running_file(self):
        # A Windows installer offered under the AppImage key, correctly signed: dropped.
        package_path = self.offer(b"MZ\x90\x00" + b"\x00" * 4096)
        app = self.start_bundle()
        self.wait_for_path(package_path)
        e2e.wait_until(lambda: "was dropped" in app.stderr(), timeout=30,
                       message="the update to be dropped")
        self.assertIn("the update package is not an AppImage; the running program is kept",
                      app.stderr())
        self.assert_nothing_installed(app)

    def test_a_new_program_that_cannot_start_brings_the_old_file_back(self):
        # The AppImage mark on a file the system cannot run: the start fails, the old file is put
        # back and the old program goes on.
        package_path = self.offer(as_appimage(
            b"\x7fELF\x02\x01\x01\x00" + b"\x00" * 8 + b"\x03\x00" + b"\x00" * 64))
        app = self.start_bundle()
        self.wait_for_path(package_path)
        e2e.wait_until(lambda: "was dropped" in app.stderr(), timeout=30,
                       message="the update to be dropped")
        self.assertIn("cannot start the new program, the previous one is back", app.stderr())
        self.assert_nothing_installed(app)

    def test_a_stale_staging_file_is_removed_at_the_next_start(self):
        stale = os.path.join(self.bundle_dir, ".Tarnwell.AppImage.update-Ab3dE9")
        with open(stale, "wb") as out:
            out.write(b"half of an earlier update")
        set_latest(status=204)
        app = self.start_bundle()
        self.wait_for_path(ENDPOINT)
        e2e.wait_until(lambda: not os.path.exists(stale), timeout=30,
                       message="the stale staging file to go")
        self.assert_nothing_installed(app)

    def test_a_signal_during_the_replace_leaves_no_staging_file(self):
        # A package large enough that writing and flushing its staging file beside the bundle
        # takes a while: the test sees the file appear and ends the program while it is there.
        package_file = os.path.join(self.work, "big.AppImage")
        with open(package_file, "wb") as out:
            out.write(recording_package())
            out.truncate(256 << 20)
        subprocess.run(["minisign", "-S", "-s", signing_key(), "-m", package_file],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       stdin=subprocess.DEVNULL)
        with open(package_file + ".minisig", "rb") as source:
            signature = base64.b64encode(source.read()).decode("ascii")
        package_path = "/downloads/app/Tarnwell-%s-big.AppImage" % OFFERED_VERSION
        e2e.site.fetch("/__update/file", method="POST",
                       data=json.dumps({"path": package_path, "file": package_file}).encode(),
                       headers={"Content-Type": "application/json"})
        set_latest(body=manifest(e2e.site.url.rstrip("/") + package_path, signature,
                                 keys=("linux-x86_64-appimage",)))

        app = self.start_bundle()
        staging_prefix = ".Tarnwell.AppImage.update-"
        deadline = time.time() + 120
        while not any(n.startswith(staging_prefix) for n in os.listdir(self.bundle_dir)):
            self.assertTrue(app.running(), app.stderr())
            self.assertLess(time.time(), deadline, "no staging file appeared")
            time.sleep(0.001)
        os.kill(app.pid, signal.SIGTERM)

        self.assertEqual(app.wait(timeout=30), -signal.SIGTERM, app.stderr())
        # The signal came before the new file was renamed into place: the bundle is as it was,
        # alone, and the downloaded package (a file without a name) went with the process.
        self.assertEqual(file_digest(self.running_file), self.original_digest)
        self.assertEqual(os.listdir(self.bundle_dir), ["Tarnwell.AppImage"])
        self.assertEqual(os.listdir(self.tmpdir), [])
        self.assertFalse(os.path.exists(self.record))

    def test_quit_during_a_slow_download_exits_with_zero_and_leaves_no_file(self):
        server = SlowPackageServer()
        self.addCleanup(server.close)
        set_latest(body=manifest(server.url, sign(server.package, self.work),
                                 keys=("linux-x86_64-appimage",)))

        app, item = self.start_with_tray()
        e2e.wait_until(lambda: server.bytes_sent >= 4 * server.chunk, timeout=60,
                       message="the download to be under way")
        item.click("Quit Tarnwell")

        self.assertEqual(app.wait(timeout=20), 0, app.stderr())
        self.assertLess(server.bytes_sent, len(server.package))  # it ended mid-body
        self.assertEqual(os.listdir(self.tmpdir), [])
        self.assertEqual(os.listdir(self.bundle_dir), ["Tarnwell.AppImage"])
        self.assertEqual(file_digest(self.running_file), self.original_digest)

    def test_a_slow_endpoint_does_not_hold_back_the_tray(self):
        delay = 120
        set_latest(status=204, delay=delay)
        app, item = self.start_with_tray()
        self.wait_for_path(ENDPOINT)
        asked = time.time()

        # The check is still waiting for its answer: the icon is there and its menu answers.
        self.assertEqual([label for _, label, _ in item.menu_entries()],
                         ["Open Tarnwell", "Quit Tarnwell"])
        item.click("Quit Tarnwell")
        self.assertEqual(app.wait(timeout=20), 0, app.stderr())
        self.assertLess(time.time(), asked + delay)

    def check_install_and_restart(self, mounted):
        package = recording_package()
        package_path = self.offer(package)

        args = ["--from-test", "two words", ""]
        app = self.start_bundle(args=args, mounted=mounted)
        self.wait_for_path(package_path)

        # The old process leaves by the ordinary exit road, with 0, and the new file runs with
        # the same arguments.
        self.assertEqual(app.wait(timeout=30), 0, app.stderr())
        e2e.wait_until(lambda: os.path.exists(self.record), timeout=15,
                       message="the restarted program to record its arguments")
        with open(self.record, encoding="utf-8") as source:
            recorded = source.read().split("\n")[:-1]
        self.assertEqual(recorded, [self.running_file] + args)

        # The bundle file was replaced in place: same name, the package's bytes, still
        # executable, and nothing left beside it or in the temporary folder.
        with open(self.running_file, "rb") as source:
            self.assertEqual(source.read(), package)
        self.assertTrue(os.stat(self.running_file).st_mode & stat.S_IXUSR)
        self.assertEqual(os.listdir(self.bundle_dir), ["Tarnwell.AppImage"])
        self.assertEqual(os.listdir(self.tmpdir), [])
        if mounted:
            self.assertEqual(file_digest(self.program), self.program_digest)

    def test_signed_appimage_update_replaces_the_running_file_and_restarts(self):
        self.check_install_and_restart(mounted=False)

    def test_signed_appimage_update_replaces_the_bundle_named_in_APPIMAGE_and_restarts(self):
        self.check_install_and_restart(mounted=True)


if __name__ == "__main__":
    e2e.main()
