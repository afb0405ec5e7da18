#!/usr/bin/python3
"""A StatusNotifierWatcher, as a desktop's notification area runs one, that logs what it sees.

    sni_watcher.py LOG

Owns org.kde.StatusNotifierWatcher on the session bus. Every registration and every item that
leaves the bus is appended to LOG as one JSON object a line:
  {"event": "registered", "service": ..., "sender": ..., "name": ..., "path": ..., "pid": ...,
   "windows": [...], "time": ...}
  {"event": "unregistered", "service": ..., "name": ..., "path": ..., "time": ...}
"service" is what the item registered with: a bus name, or an object path on the sender's
connection. "name" and "path" are where a host reaches the item: the bus name and
/StatusNotifierItem, or the sender's unique name and the path. "windows" are the ids of the X
windows titled "Tarnwell" that the registering process had at that moment. "ready" is logged once
the name is owned. Ends on SIGTERM.
"""

import json
import signal
import subprocess
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM_PATH = "/StatusNotifierItem"


def windows_of(pid):
    result = subprocess.run(["xdotool", "search", "--pid", str(pid), "--name", "^Tarnwell$"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return [int(line) for line in result.stdout.split()]


class Watcher(dbus.service.Object):
    def __init__(self, bus, log_path):
        self.bus = bus
        self.log_path = log_path
        self.items = {}  # "<name><path>" -> (service, name, path)
        self.watches = {}  # bus name -> its name-owner watch
        dbus.service.Object.__init__(self, bus, "/StatusNotifierWatcher")

    def log(self, **entry):
        entry["time"] = time.time()
        with open(self.log_path, "a", encoding="utf-8") as out:
            out.write(json.dumps(entry) + "\n")

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # A service is a bus name, or an object path on the caller's connection.
        name, path = (sender, service) if service.startswith("/") else (service, ITEM_PATH)
        name, path = str(name), str(path)
        pid = int(self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
                  .GetConnectionUnixProcessID(sender, dbus_interface="org.freedesktop.DBus"))
        self.log(event="registered", service=str(service), sender=str(sender), name=name,
                 path=path, pid=pid, windows=windows_of(pid))
        # Items are named "<bus name><path>", as desktop watchers list them.
        self.items[name + path] = (str(service), name, path)
        if name not in self.watches:
            self.watches[name] = self.bus.watch_name_owner(name, self.owner_changed(name))
        self.StatusNotifierItemRegistered(name + path)
        self.item_registered(name, path)

    def owner_changed(self, name):
        """Drops every item reached through `name` once nobody owns it."""
        def changed(new_owner):
            if new_owner or name not in self.watches:
                return
            self.watches.pop(name).cancel()
            for key, (service, item_name, path) in list(self.items.items()):
                if item_name == name:
                    del self.items[key]
                    self.log(event="unregistered", service=service, name=name, path=path)
                    self.StatusNotifierItemUnregistered(key)
        return changed

    def item_registered(self, name, path):
        """What a host does with a new item (the object at `path` on bus name `name`)."""

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(list(self.items), signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(True),
            "ProtocolVersion": dbus.Int32(0),
        }


def serve(watcher_class):
    """Runs a `watcher_class(bus, LOG)` under the watcher's name until SIGTERM."""
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = watcher_class(bus, sys.argv[1])
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    watcher.log(event="ready")
    loop.run()
    del name

if __name__ == "__main__":
    serve(Watcher)
