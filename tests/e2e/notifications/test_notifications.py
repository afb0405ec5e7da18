"""The maker's page raises notifications through the shipped program; the test plays the
desktop's notification server."""

import os
import time

import tarnwell_e2e as e2e
from notification_desktop import NotificationServer

HERE = os.path.dirname(os.path.abspath(__file__))
DELAY = 3.0  # how late the server answers the calls titled "timed" and "Hi"


def resolved(value):
    return {"settled": "resolved", "value": value}


def rejected(reason):
    return {"settled": "rejected", "reason": reason}


class NotificationsTest(e2e.TestCase):
    def setUp(self):
        super().setUp()
        self.server = NotificationServer(self._testMethodName, delay_summaries=("timed", "Hi"),
                                         delay=DELAY)
        self.addCleanup(self.server.stop)

    def run_page(self):
        self.started_at = time.time()
        e2e.site.serve_page("/", os.path.join(HERE, "notifications_page.html"))
        app = self.start_app()
        report = e2e.site.wait_for_report(lambda r: r.get("done"), timeout=150)
        self.assertNotIn("error", report)
        return app, report

    def test_pages_raise_notifications_and_reach_only_their_commands(self):
        app, r = self.run_page()

        self.assertEqual(r["permission_at_load"], "denied")
        self.assertEqual(r["assign"], "Readonly property")
        self.assertEqual(r["permission_after_assign"], "denied")
        self.assertTrue(r["permission_enumerable"])
        self.assertEqual(r["request"], resolved("granted"))
        self.assertEqual(r["permission_after_request"], "granted")
        self.assertEqual(r["own_members"], [])
        self.assertTrue(r["options_frozen"])
        self.assertEqual(r["options_title"], "default sound")

        hi = self.server.wait_for("Hi", timeout=DELAY + 20)[0]
        self.assertEqual(hi["app_name"], "Tarnwell")
        self.assertEqual(hi["body"], "")
        self.assertEqual(hi["hints"].get("desktop-entry"), "io.tarnwell.app")
        self.assertIs(hi["hints"].get("suppress-sound"), True)
        self.assertNotIn("sound-name", hi["hints"])
        self.assertEqual(len(self.server.notifications("Hi")), 1)

        self.server.wait_for("Tarnwell")
        self.server.wait_for("<b> & 'it's'")
        default = self.server.wait_for("default sound")[0]
        self.assertEqual(default["body"], "plays the default")
        self.assertNotIn("suppress-sound", default["hints"])
        self.assertNotIn("sound-name", default["hints"])
        im = self.server.wait_for("im sound")[0]
        self.assertEqual(im["hints"].get("sound-name"), "message-new-instant")
        self.assertNotIn("suppress-sound", im["hints"])

        # The page had its answer before the server answered the notification: the promise the
        # constructor made, and a direct call's.
        self.assertEqual(r["hi_settled"], "resolved")
        self.assertLess(r["hi_settled_at"], hi["answered"])
        self.assertGreaterEqual(hi["answered"] - hi["received"], DELAY - 0.5)
        self.assertEqual(r["timed"], resolved(None))
        timed = self.server.wait_for("timed", timeout=DELAY + 20)[0]
        self.assertLess(r["timed_settled_at"], timed["answered"])

        # A text where the options belong is refused natively, and nothing is shown.
        self.assertEqual(len(r["unhandled"]), 1, r["unhandled"])
        self.assertTrue(r["unhandled"][0].startswith(
            "invalid args `options` for command `notify`: "), r["unhandled"])
        self.assertEqual(self.server.notifications("T"), [])
        self.assertEqual(r["notify_empty"], rejected(
            "invalid args `options` for command `notify`: "
            "command notify missing required key options"))

        self.assertEqual(r["list_channels"], rejected("Command list_channels not found"))
        self.assertEqual(r["listChannels"], rejected(
            "Command plugin:notification|listChannels not allowed by ACL"))
        self.assertEqual(r["exit"], rejected("Command plugin:process|exit not allowed by ACL"))
        self.assertEqual(r["check"], rejected("Command plugin:updater|check not allowed by ACL"))
        time.sleep(1)
        self.assertTrue(app.running(), app.stderr())
        update_checks = [q for q in e2e.site.requests()
                         if q["path"] == "/downloads/app/latest.json"
                         and q["time"] >= self.started_at]
        self.assertLessEqual(len(update_checks), 1)  # the start-up check only

    def test_bad_input_is_answered_and_the_program_runs_on(self):
        app, r = self.run_page()
        self.assertEqual(r["big"], resolved(None))
        big = self.server.wait_for("x" * (1 << 20))
        self.assertEqual(len(big), 1)
        # The page cannot send text that is not UTF-8; a lone surrogate is the nearest it gets.
        self.assertNotEqual(r["lone_surrogate"]["settled"], "pending")
        self.assertEqual(r["burst_answered"], 1000)
        shown = e2e.wait_until(
            lambda: (lambda n: n if n == 1000 else 0)(
                len([e for e in self.server.notifications() if e["summary"].startswith("burst ")])),
            timeout=90, message="the burst at the notification server")
        self.assertEqual(shown, 1000)
        self.assertTrue(app.running(), app.stderr())

    def test_without_a_notification_server_notifications_are_dropped(self):
        self.server.stop()
        app, r = self.run_page()
        self.assertEqual(r["timed"], resolved(None))
        self.assertEqual(r["burst_answered"], 1000)
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
