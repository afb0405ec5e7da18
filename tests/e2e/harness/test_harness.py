"""The harness gives a WebKitGTK program the fake tarnwell.io as if it were the real site, on a
private screen and bus, with nothing changed outside its namespaces."""

import json
import os
import ssl
import subprocess
import unittest
import urllib.error

import tarnwell_e2e as e2e


class FakeSiteTest(unittest.TestCase):
    def test_default_routes(self):
        status, body = e2e.site.fetch("/")
        self.assertEqual(status, 200)
        self.assertIn(b"/__report", body)
        status, body = e2e.site.fetch("/downloads/app/latest.json")
        self.assertEqual((status, body), (204, b""))
        with self.assertRaises(urllib.error.HTTPError) as missing:
            e2e.site.fetch("/no/such/page")
        self.assertEqual(missing.exception.code, 404)

    def test_subdomains_resolve_to_the_site(self):
        for host in ("tarnwell.io", "www.tarnwell.io", "app.tarnwell.io", "api.tarnwell.io"):
            result = subprocess.run(
                ["curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}",
                 "https://%s/downloads/app/latest.json" % host],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            self.assertEqual((result.returncode, result.stdout), (0, "204"), result.stderr)
        hosts = {request["host"] for request in e2e.site.requests()}
        self.assertTrue({"www.tarnwell.io", "api.tarnwell.io"} <= hosts, hosts)

    def test_routes_set_at_run_time_and_from_the_site_folder(self):
        manifest = json.dumps({"version": "9.9.9"})
        e2e.site.set_route("/downloads/app/latest.json", body=manifest,
                           headers={"Content-Type": "application/json"})
        self.assertEqual(e2e.site.fetch("/downloads/app/latest.json"),
                         (200, manifest.encode()))
        e2e.site.set_route("/downloads/app/latest.json", status=204)

        status, body = e2e.site.fetch("/extra.html")
        self.assertEqual(status, 200)
        self.assertIn(b"extra page", body)
        status, body = e2e.site.fetch("/echo?x=1", data=b"hello", method="POST")
        self.assertEqual(json.loads(body), {"method": "POST", "query": "x=1", "body": "hello"})
        logged = e2e.site.wait_for_request("/echo", method="POST")
        self.assertEqual(logged["body"], "hello")

    def test_trust_is_the_system_bundle_plus_the_test_ca(self):
        context = ssl.create_default_context()
        self.assertGreater(len(context.get_ca_certs()), 1)
        with open(os.environ["TARNWELL_E2E_CA"], encoding="ascii") as ca:
            test_ca = ca.read().strip()
        with open("/etc/ssl/certs/ca-certificates.crt", encoding="ascii") as bundle:
            self.assertTrue(bundle.read().strip().endswith(test_ca))


class DesktopTest(e2e.TestCase):
    def test_private_screen_and_bus(self):
        self.assertEqual(e2e.screen_size(), (1920, 1080))
        self.assertTrue(os.environ["DBUS_SESSION_BUS_ADDRESS"].startswith("unix:path="))
        names = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
            stdout=subprocess.PIPE, text=True, check=True).stdout
        self.assertIn("org.freedesktop.DBus", names)
        self.assertTrue(os.environ["HOME"].startswith(e2e.run_dir()))

    def test_webkit_loads_the_fake_site(self):
        app = self.start_app(name="sample_webview")
        window = e2e.wait_for_window("^Tarnwell$", pid=app.pid)
        self.assertTrue(window.is_viewable())
        self.assertEqual(window.title(), "Tarnwell")
        self.assertEqual(window.size(), (1280, 832))
        self.assertTrue(window.is_centred(), window.geometry())
        self.assertEqual(window.min_size(), (800, 600))
        e2e.site.wait_for_request("/")
        report = e2e.site.wait_for_report(lambda r: r.get("stage") == "load")
        self.assertEqual(report["href"], "https://tarnwell.io/")
        self.assertEqual(report["title"], "Tarnwell")
        self.assertEqual((report["innerWidth"], report["innerHeight"]), (1280, 832))
        window.wait_for_paint()
        # The first frames painted may not have the page's own background yet.
        background = (0x1D, 0x3B, 0x53)
        self.assertEqual(e2e.wait_for_value(lambda: window.pixel(640, 820),
                                            lambda colour: colour == background), background)
        path = self.screenshot("sample_webview")
        self.assertGreater(os.path.getsize(path), 0)
        self.assertNotIn("TLS error", app.stderr())


if __name__ == "__main__":
    e2e.main()
