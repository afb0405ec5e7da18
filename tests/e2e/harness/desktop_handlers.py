"""The desktop's programs as a test plays them: default handlers (an XDG .desktop file and
mimeapps.list in the run's throwaway XDG home) and programs on PATH, each recording what it was
asked to open as one JSON list of its arguments per line.

    handlers = DesktopHandlers(folder)
    browser = handlers.default_handler("browser", ["x-scheme-handler/https"])
    bin_dir = handlers.programs(["firefox"])
    app = self.start_app(env={"PATH": bin_dir + ":" + os.environ["PATH"]})
    handlers.wait_for_calls(browser, 1)   # [["https://..."]]
"""

import os

import tarnwell_e2e as e2e

RECORDER = """#!/usr/bin/python3
import json, sys
with open(%r, "a", encoding="utf-8") as out:
    out.write(json.dumps(sys.argv[1:]) + "\\n")
"""


class DesktopHandlers:
    def __init__(self, folder):
        self.folder = folder
        os.makedirs(os.path.join(folder, "bin"), exist_ok=True)

    def _recorder(self, path, record):
        with open(path, "w", encoding="utf-8") as out:
            out.write(RECORDER % record)
        os.chmod(path, 0o755)

    def record_of(self, name):
        return os.path.join(self.folder, name + ".jsonl")

    def default_handler(self, name, mime_types):
        """Makes a recording program the default for `mime_types`; returns its record file."""
        record = self.record_of(name)
        program = os.path.join(self.folder, "handler-" + name)
        self._recorder(program, record)
        desktop_id = "tarnwell-test-%s.desktop" % name
        applications = os.path.join(os.environ["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, desktop_id), "w", encoding="utf-8") as out:
            out.write("[Desktop Entry]\nType=Application\nName=%s\nExec=%s %%u\nMimeType=%s;\n"
                      % (name, program, ";".join(mime_types)))
        mimeapps = os.path.join(os.environ["XDG_CONFIG_HOME"], "mimeapps.list")
        lines = []
        if os.path.exists(mimeapps):
            with open(mimeapps, encoding="utf-8") as source:
                lines = [line for line in source.read().splitlines()
                         if line and line != "[Default Applications]"]
        lines += ["%s=%s" % (mime, desktop_id) for mime in mime_types]
        with open(mimeapps, "w", encoding="utf-8") as out:
            out.write("[Default Applications]\n" + "\n".join(lines) + "\n")
        return record

    def programs(self, names):
        """Recording programs named `names` in a folder of their own; returns the folder."""
        folder = os.path.join(self.folder, "bin")
        for name in names:
            self._recorder(os.path.join(folder, name), self.record_of(name))
        return folder

    @staticmethod
    def calls(record):
        if not os.path.exists(record):
            return []
        return e2e.read_json_lines(record)

    def wait_for_calls(self, record, count, timeout=20.0):
        def enough():
            calls = self.calls(record)
            return calls if len(calls) >= count else None
        return e2e.wait_until(enough, timeout, message="%d call(s) in %s" % (count, record))
