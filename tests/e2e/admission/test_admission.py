"""Page calls in the shipped program pass the access check: the maker's pages reach what the
capability grants and nothing else."""

import os

import tarnwell_e2e as e2e

HERE = os.path.dirname(os.path.abspath(__file__))


class AdmissionTest(e2e.TestCase):
    def test_calls_from_the_makers_site(self):
        e2e.site.serve_page("/", os.path.join(HERE, "admission_page.html"))
        app = self.start_app()
        report = e2e.site.wait_for_report(lambda r: r.get("done"), timeout=90)
        self.assertNotIn("error", report)
        self.assertEqual(report["origin"], "https://tarnwell.io")
        self.assertEqual(report["internals"], "object")
        self.assertEqual(report["autostart"], {
            "settled": "rejected", "reason": "Command plugin:autostart|enable not allowed by ACL"})
        self.assertEqual(report["process"], {
            "settled": "rejected", "reason": "Command plugin:process|exit not allowed by ACL"})
        self.assertEqual(report["fetch"], {"settled": "rejected",
                                           "reason": "missing channel id header"})
        self.assertEqual(report["bare"]["settled"], "rejected")
        # The refused exit did not end the program.
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
