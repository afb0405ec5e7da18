#!/usr/bin/python3
"""A desktop notification server (org.freedesktop.Notifications) that logs every Notify call.

    notification_server.py LOG [--delay-summary TEXT]... [--delay SECONDS]

Every Notify call is appended to LOG as one JSON object a line:
  {"event": "notify", "app_name": ..., "summary": ..., "body": ..., "hints": {...},
   "received": <time>, "answered": <time>, "id": <n>}
with the time the call arrived and the time it was answered. A call whose summary is one of the
--delay-summary texts is answered --delay seconds late (the others at once). "ready" is logged once
the name is owned. Ends on SIGTERM.
"""

import argparse
import json
import signal
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


def plain(value):
    """A D-Bus value as JSON."""
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32,
                          dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(value)
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    return value


class Server(dbus.service.Object):
    def __init__(self, bus, log_path, delay_summaries, delay):
        self.log_path = log_path
        self.delay_summaries = delay_summaries
        self.delay = delay
        self.next_id = 1
        dbus.service.Object.__init__(self, bus, PATH)

    def log(self, entry):
        with open(self.log_path, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout,
               reply, error):
        number = self.next_id
        self.next_id += 1
        entry = {"event": "notify", "id": number, "app_name": str(app_name), "summary": str(summary),
                 "body": str(body), "app_icon": str(app_icon), "hints": plain(hints),
                 "received": time.time()}

        def answer():
            entry["answered"] = time.time()
            self.log(entry)
            reply(dbus.UInt32(number))
            return False

        if summary in self.delay_summaries:
            GLib.timeout_add(int(self.delay * 1000), answer)
        else:
            answer()

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body", "sound"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("tarnwell-test-notifications", "tarnwell", "1.0", "1.2")

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, number):
        self.NotificationClosed(number, 3)

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, number, reason):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("--delay-summary", action="append", default=[])
    parser.add_argument("--delay", type=float, default=0)
    args = parser.parse_args()
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    server = Server(bus, args.log, args.delay_summary, args.delay)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)  # noqa: F841 (keeps the name)
    server.log({"event": "ready", "time": time.time()})
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    loop.run()


if __name__ == "__main__":
    main()
