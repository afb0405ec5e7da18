"""The app, image, path and resources groups answer the maker's pages in the shipped program."""

import os

import tarnwell_e2e as e2e

HERE = os.path.dirname(os.path.abspath(__file__))


class CoreGroupsTest(e2e.TestCase):
    def test_groups_answer_the_makers_page(self):
        e2e.site.serve_page("/", os.path.join(HERE, "core_groups_page.html"))
        app = self.start_app()
        r = e2e.site.wait_for_report(lambda report: report.get("done"), timeout=90)
        self.assertNotIn("error", r)

        self.assertEqual(r["app_name"], e2e.resolved("Tarnwell"))
        self.assertEqual(r["app_version"], e2e.resolved("0.1.0"))
        self.assertEqual(r["app_toolkit_version"], e2e.resolved("0.1.0"))
        self.assertEqual(r["app_identifier"], e2e.resolved("io.tarnwell.app"))
        self.assertEqual(r["app_bundle_type"], e2e.resolved(None))  # a plain build names no kind
        self.assertEqual(r["app_supports_multiple_windows"], e2e.resolved(True))
        self.assertEqual(r["app_register_listener"],
                         e2e.rejected("Command register_listener not found"))
        self.assertEqual(r["app_app_hide"],
                         e2e.rejected("Command plugin:app|app_hide not allowed by ACL"))

        rid = r["image_new"]["value"]
        self.assertIsInstance(rid, int)
        self.assertEqual(r["image_rgba"], e2e.resolved([1, 2, 3, 4, 5, 6, 7, 8]))
        self.assertEqual(r["image_size"], e2e.resolved({"width": 2, "height": 1}))
        self.assertEqual(r["close_first"], e2e.resolved(None))
        invalid = "The resource id %d is invalid." % rid
        self.assertEqual(r["close_second"], e2e.rejected(invalid))
        self.assertEqual(r["rgba_closed"], e2e.rejected(invalid))

        self.assertEqual(r["png_rgba"], e2e.resolved([255, 0, 0, 255, 0, 0, 255, 128]))
        self.assertEqual(r["png_garbage"]["settled"], "rejected")
        self.assertTrue(r["png_garbage"]["reason"].startswith("failed to process image: "))
        self.assertEqual(r["new_bad_width"], e2e.rejected(
            "invalid args `width` for command `new`: "
            "[json.exception.type_error.302] type must be number, but is string"))
        self.assertEqual(r["from_missing_file"], e2e.rejected("No such file or directory"))

        home = os.environ["HOME"]
        self.assertEqual(r["app_log"], e2e.resolved(
            os.path.join(home, ".local", "share", "io.tarnwell.app", "logs")))
        self.assertEqual(r["font"]["settled"], "rejected")
        self.assertTrue(r["font"]["reason"].startswith(
            "invalid args `directory` for command `resolve_directory`: invalid value: 24, "))
        self.assertEqual(r["normalize"], e2e.resolved("a/c/"))
        self.assertEqual(r["join"], e2e.resolved("a/b"))
        self.assertEqual(r["basename"], e2e.resolved("file"))
        self.assertEqual(r["round_trip"], e2e.resolved("/srv/data/f.txt"))
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
