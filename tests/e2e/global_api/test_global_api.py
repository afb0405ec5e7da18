"""The global API object in the shipped program: its namespaces and members as the maker's pages
see them, the calls they make to the groups that are built, and the plugins' scripts."""

import json
import os

import tarnwell_e2e as e2e

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ["TARNWELL_SOURCE_DIR"]
GLOBAL_SCRIPTS = os.path.join(os.environ["TARNWELL_BINARY_DIR"], "generated", "global")
PLUGINS = ["autostart", "notification", "process", "shell", "updater"]


def expected_members():
    with open(os.path.join(SOURCE, "tests", "support", "global_api_members.json"),
              encoding="utf-8") as source:
        table = json.load(source)
    table.pop("_comment")
    return table


def expected_class_members():
    """{"namespace.Class": {"static": {name: kind}, "instance": {name: kind}}}, the instance members
    of the classes a class takes included."""
    with open(os.path.join(SOURCE, "tests", "support", "global_api_class_members.json"),
              encoding="utf-8") as source:
        table = json.load(source)
    table.pop("_comment")
    expected = {}
    for path, listed in table.items():
        instance = {}
        for taken in listed.get("takes", []):
            instance.update(table[taken]["instance"])
        instance.update(listed.get("instance", {}))
        expected[path] = {"static": listed.get("static", {}), "instance": instance}
    return expected


def resolved(value):
    return {"settled": "resolved", "value": value}


def refused(key):
    return {"settled": "rejected", "reason": "Command %s not allowed by ACL" % key}


def stage(name):
    return lambda report: report.get("stage") == name or "error" in report


class GlobalApiTest(e2e.TestCase):
    def serve(self):
        e2e.site.serve_page("/", os.path.join(HERE, "global_api_page.html"))
        e2e.site.serve_page("/plain.html", os.path.join(HERE, "plain_frame.html"))
        for name in PLUGINS:
            with open(os.path.join(GLOBAL_SCRIPTS, name + ".js"), "rb") as source:
                e2e.site.set_route("/global/%s.js" % name, body=source.read(),
                                   headers={"Content-Type": "text/javascript"})
        e2e.site.set_route("/step", body=b"wait", headers={"Content-Type": "text/plain"})
        with open(os.path.join(SOURCE, "tests", "support", "global_api_class_members.json"),
                  "rb") as source:
            e2e.site.set_route("/class-members.json", body=source.read(),
                               headers={"Content-Type": "application/json"})
        with open(os.path.join(HERE, "page_helpers.js"), "rb") as source:
            e2e.site.set_route("/helpers.js", body=source.read(),
                               headers={"Content-Type": "text/javascript"})

    def assert_object_in_place(self, r):
        self.assertEqual(r["members"], expected_members())
        self.assertEqual(r["frozen"], {name: True for name in expected_members()})
        for name in PLUGINS:
            self.assertEqual(r["plugins"][name], {
                "errors": ["TypeError", "TypeError"], "same": True, "writable": False,
                "enumerable": False, "configurable": False}, name)

    def test_the_namespaces_reach_the_built_groups(self):
        self.serve()
        app = self.start_app()
        r = e2e.site.wait_for_report(stage("first"), timeout=90)
        self.assertNotIn("error", r)
        self.assert_object_in_place(r)
        expected_classes = expected_class_members()
        self.assertEqual(sorted(r["class_members"]), sorted(expected_classes))
        for path, expected in expected_classes.items():
            self.assertEqual(r["class_members"][path], expected, path)

        self.assertEqual(r["app_getName"], resolved("Tarnwell"))
        self.assertEqual(r["app_getVersion"], resolved("0.1.0"))
        self.assertEqual(r["app_getIdentifier"], resolved("io.tarnwell.app"))
        self.assertEqual(r["app_getToolkitVersion"], resolved("0.1.0"))
        self.assertEqual(r["app_getBundleType"], resolved(None))
        self.assertEqual(r["app_hide"], refused("plugin:app|app_hide"))

        # This build's path group follows the POSIX rules.
        self.assertEqual(r["path_sync"], {"sep": "/", "delimiter": ":", "calls": 0})
        self.assertEqual(r["path_join"], resolved("a/b"))
        self.assertEqual(r["path_resolve"], resolved("/srv/data/f.txt"))

        self.assertEqual(r["listen_targets"], {"main": [{"kind": "AnyLabel", "label": "main"}],
                                               "any": [{"kind": "Any"}]})
        self.assertEqual(r["once_count"], 1)
        self.assertEqual(r["emit_to"], resolved(None))
        self.assertEqual(r["emit_to_received"], ["hello"])

        self.assertEqual(r["image"], {"rid": "number", "rgba": [1, 2, 3, 4, 5, 6, 7, 8],
                                      "size": {"width": 2, "height": 1}})
        self.assertEqual(r["image_close"], resolved(None))

        self.assertEqual(r["set_title"], refused("plugin:window|set_title"))
        self.assertEqual(r["window_skip"], {"label": "ga-skip", "calls": 0})
        self.assertEqual(r["window_create_error"],
                         resolved("Command plugin:window|create not allowed by ACL"))
        self.assertEqual(r["mocks"], {name: "TypeError" for name in
                                      ["mockIPC", "mockWindows", "mockConvertFileSrc", "clearMocks"]})
        self.assertEqual(r["notification_channels"], refused("plugin:notification|listChannels"))

        # In a frame without the set-up scripts the plugins' scripts run and define nothing.
        plain = e2e.site.wait_for_report(stage("plain-frame"), timeout=30)
        self.assertEqual(plain, {"stage": "plain-frame", "added": [], "api": False, "loads": 5})

        # A reload runs the six scripts again in the new document.
        e2e.site.set_route("/step", body=b"reload", headers={"Content-Type": "text/plain"})
        again = e2e.site.wait_for_report(stage("reloaded"), timeout=60)
        self.assertNotIn("error", again)
        self.assert_object_in_place(again)
        self.assertEqual(again["app_getName"], resolved("Tarnwell"))
        self.assertTrue(app.running(), app.stderr())


if __name__ == "__main__":
    e2e.main()
