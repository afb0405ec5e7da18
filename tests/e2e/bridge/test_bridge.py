"""The page bridge in a real WebKitGTK web view, driven by a page of the fake tarnwell.io: calls
over POST and, after a forced failure, over the message route; replies of every size; a page
channel whose messages arrive out of order; calls with a wrong call key; the page's view of the
internals object and of the key."""

import json
import os

import tarnwell_e2e as e2e

HERE = os.path.dirname(os.path.abspath(__file__))
WRONG_KEY = "WRONGKEYWRONGKEY1234"


class PageBridgeTest(e2e.TestCase):
    def test_page_bridge_round_trips(self):
        e2e.site.serve_page("/", os.path.join(HERE, "bridge_page.html"))
        key_file = os.path.join(e2e.artifacts_dir(), "call-key")
        app = self.start_app(args=[e2e.site.url], env={"BRIDGE_E2E_KEY_FILE": key_file},
                             name="bridge")
        report = e2e.site.wait_for_report(lambda r: r.get("done"), timeout=90)
        with open(os.path.join(e2e.artifacts_dir(), "report.json"), "w") as out:
            json.dump(report, out, indent=1)
        self.assertNotIn("error", report, report.get("stack"))
        app.wait(timeout=20)
        with open(key_file, encoding="utf-8") as source:
            key = source.read()
        self.assertEqual(len(key), 20)

        # The page could neither replace the internals object nor find the key.
        self.assertTrue(report["kept"])
        self.assertTrue(report["strict_throws"])
        self.assertNotIn(key, json.dumps(report))
        self.assertEqual(report["metadata"], {"currentWindow": {"label": "main"},
                                              "currentWebview": {"label": "main"}})

        # POST route.
        self.assertEqual(report["echo_post"], {"a": 1, "m": {"k": "v"}})
        self.assertEqual(report["big_post"], 100000)
        self.assertEqual(report["bytes_post"], ["ArrayBuffer", 3000])
        self.assertEqual(report["refused"], {"settled": "rejected",
                                             "reason": "plugin nothing not found"})

        # The page channel passed index 0 (parked, fetched later) before index 1, then ended.
        self.assertEqual(report["channel_order"], ["parked:20000", "second"])
        self.assertTrue(report["channel_unregistered"])

        # Wrong keys: no reply (the raw POST fails as a load, so the web view lets its request go),
        # and one line each on standard error without either key.
        self.assertEqual(report["wrong_post"], "failed")
        self.assertEqual(report["wrong_message"], "pending")
        self.assertEqual(report["wrong_invoke"], "pending")
        stderr = app.stderr()
        self.assertEqual(stderr.count("wrong call key"), 3, stderr)
        self.assertNotIn(key, stderr)
        self.assertNotIn(WRONG_KEY, stderr)

        # After the broken POST everything, the channel fetch included, went by the message route.
        self.assertEqual(report["break_post"], {"settled": "resolved", "value": "recovered"})
        self.assertEqual(report["echo_message"], {"b": 2})
        self.assertEqual(report["big_message"], 100000)
        self.assertEqual(report["bytes_message"], ["Array", 3000, 2999 % 256])
        burst = list(range(60))
        burst[30] = "rejected: Command nothing not found"
        self.assertEqual(report["burst_message"], burst)
        self.assertEqual(report["fetched"], {"settled": "resolved", "value": {"parked": True}})
        self.assertEqual(report["fetched_again"], {"settled": "rejected", "reason": "data not found"})

        routes = [line.split(" ", 2) for line in app.stdout().splitlines()
                  if line.startswith("route ")]
        posts = [r[2] for r in routes if r[1] == "post" and r[2].startswith("POST ")]
        messages = [r[2] for r in routes if r[1] == "message"]
        self.assertIn("POST /plugin:test|echo", posts)
        self.assertIn("POST /plugin:__bridge_channel__|fetch", posts)  # the channel's parked message
        after_break = posts[posts.index("POST /plugin:test|break_post") + 1:]
        self.assertEqual(after_break, [], "POSTs after the fallback")
        self.assertIn("plugin:test|break_post", messages)
        self.assertIn("plugin:__bridge_channel__|fetch", messages)
        self.assertIn("plugin:test|quit", messages)


if __name__ == "__main__":
    e2e.main()
