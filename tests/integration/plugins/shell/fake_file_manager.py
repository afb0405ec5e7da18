#!/usr/bin/python3
"""A stand-in for the desktop's file manager on the session bus: org.freedesktop.FileManager1.

    fake_file_manager.py RECORD FAIL_FLAG READY

Appends every ShowItems call to RECORD as a JSON line; answers with a D-Bus error while the file
FAIL_FLAG exists; creates READY once it owns its name.
"""

import json
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.FileManager1"


class FileManager(dbus.service.Object):
    def __init__(self, bus, record, fail_flag):
        super().__init__(bus, "/org/freedesktop/FileManager1")
        self.record = record
        self.fail_flag = fail_flag

    @dbus.service.method(NAME, in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup_id):
        with open(self.record, "a", encoding="utf-8") as out:
            out.write(json.dumps({"uris": [str(u) for u in uris], "startup_id": str(startup_id)}))
            out.write("\n")
        if os.path.exists(self.fail_flag):
            raise dbus.exceptions.DBusException("the file manager is not available",
                                                name="org.freedesktop.DBus.Error.Failed")


def main():
    record, fail_flag, ready = sys.argv[1:4]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    manager = FileManager(bus, record, fail_flag)
    open(ready, "w").close()
    GLib.MainLoop().run()
    del name, manager


if __name__ == "__main__":
    main()
