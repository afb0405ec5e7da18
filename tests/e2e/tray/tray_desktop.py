"""The desktop's side of the tray for the e2e tests: a StatusNotifierWatcher in a process of its
own (sni_watcher.py), the tray host's view of a registered item over D-Bus, and what the X server
shows of the program's windows and menus."""

import os
import re
import subprocess
import sys
import time

import dbus

import tarnwell_e2e as e2e

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import x11_client_message  # noqa: E402

ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
WATCHER_NAME = "org.kde.StatusNotifierWatcher"


class Watcher(e2e.LoggingHelper):
    """sni_watcher.py in a process of its own, so a test can end it and start another."""

    def __init__(self, name):
        super().__init__(["/usr/bin/python3", os.path.join(HERE, "sni_watcher.py")],
                         os.path.join(e2e.run_dir(), name + ".watcher.jsonl"))

    def registrations(self, pid=None):
        return [e for e in self.entries()
                if e["event"] == "registered" and (pid is None or e["pid"] == pid)]

    def wait_for_registration(self, pid, count=1, timeout=60):
        return e2e.wait_until(lambda: self.registrations(pid)[count - 1:] or None, timeout=timeout,
                              message="registration %d of process %d" % (count, pid))[0]

    def wait_for_unregistration(self, service, timeout=20):
        def gone():
            return [e for e in self.entries()
                    if e["event"] == "unregistered" and e["service"] == service]
        return e2e.wait_until(gone, timeout=timeout, message="%s to leave the bus" % service)[0]

    @staticmethod
    def wait_until_heard(item):
        """Returns once the program behind `item` has handled all that the watcher sent it so far,
        such as the answer to its registration, which the watcher logs before it answers. The
        watcher answers one call after another, the bus passes on each connection's messages in
        order and GLib hands the program its messages in the order they came: so a read of the
        watcher, then one of the program's item, reaches the program after those answers."""
        bus = dbus.SessionBus()
        bus.get_object(WATCHER_NAME, "/StatusNotifierWatcher").Get(
            WATCHER_NAME, "ProtocolVersion", dbus_interface=dbus.PROPERTIES_IFACE)
        item.properties()

    @staticmethod
    def wait_until_heard_gone(item, timeout=30):
        """Returns once the program behind `item` has been told that the watcher left the bus: the
        bus tells it before it answers that the name has no owner, and the program handles a read
        of its item after that news."""
        bus = dbus.SessionBus()
        e2e.wait_until(lambda: not bus.name_has_owner(WATCHER_NAME), timeout=timeout,
                       message="the watcher to leave the bus")
        item.properties()


class TrayItem:
    """The host's view of one item, reached where the watcher says: the bus name and path of its
    registration. Like a desktop's host, the proxy follows the name to the connection that owns it
    and talks to that connection's unique name."""

    def __init__(self, registration):
        self.bus = dbus.SessionBus()
        self.name = registration["name"]
        self.path = registration["path"]

    def item(self):
        return self.bus.get_object(self.name, self.path)

    def properties(self):
        return self.item().GetAll(ITEM_INTERFACE, dbus_interface=dbus.PROPERTIES_IFACE)

    def property(self, name, **options):
        return self.item().Get(ITEM_INTERFACE, name, dbus_interface=dbus.PROPERTIES_IFACE,
                               **options)

    def menu_entries(self):
        """[(id, label, enabled)] of the menu's top level, in menu order."""
        menu = self.bus.get_object(self.name, self.properties()["Menu"])
        _, (_, _, children) = menu.GetLayout(0, -1, [], dbus_interface=MENU_INTERFACE)
        # A missing "enabled" means enabled (the dbusmenu default).
        return [(int(child[0]), str(child[1].get("label", "")), bool(child[1].get("enabled", True)))
                for child in children]

    def click(self, label):
        menu = self.bus.get_object(self.name, self.properties()["Menu"])
        ids = [entry_id for entry_id, text, _ in self.menu_entries() if text == label]
        if len(ids) != 1:
            raise AssertionError("no single menu entry %r in %r" % (label, self.menu_entries()))
        menu.Event(ids[0], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(int(time.time())),
                   dbus_interface=MENU_INTERFACE)

    def on_bus(self):
        return bool(self.bus.name_has_owner(self.name))

    def call(self, method, x, y):
        """A click as a host that does not show the menu itself reports it: Activate,
        SecondaryActivate or ContextMenu at the screen point (x, y)."""
        self.item().get_dbus_method(method, ITEM_INTERFACE)(dbus.Int32(x), dbus.Int32(y))


def focused_window():
    """The top-level window with the input focus, or None: xdotool fails while the focus is
    nowhere or on the root (as before a window takes it)."""
    result = subprocess.run(["xdotool", "getwindowfocus"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    text = result.stdout.strip()
    return int(text) if result.returncode == 0 and text.isdigit() else None


def wm_state(window):
    text = window.prop("WM_STATE") or ""
    for state in ("Iconic", "Normal", "Withdrawn"):
        if "window state: " + state in text:
            return state
    return None




def _viewable(window):
    # A menu that closes may be destroyed between the listing and this look at it.
    try:
        return window.is_viewable()
    except e2e.HarnessError:
        return False


def popup_menus(pid):
    """The pop-up menus that process `pid` shows now, as X windows."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], stdout=subprocess.PIPE, text=True,
                          check=True).stdout
    found = []
    for window_id in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.MULTILINE):
        window = e2e.Window(int(window_id, 16))
        kind = window.prop("_NET_WM_WINDOW_TYPE") or ""
        if ("_NET_WM_WINDOW_TYPE_POPUP_MENU" in kind and window.pid() == pid and
                _viewable(window)):
            found.append(window)
    return found


def root_redirected():
    """Whether a client (a window manager) holds SubstructureRedirect on the root window."""
    text = subprocess.run(["xwininfo", "-root", "-events"], stdout=subprocess.PIPE, text=True,
                          check=True).stdout
    wanted = text.split("Someone wants these events:", 1)[-1].split("Do not propagate", 1)[0]
    return "SubstructureRedirect" in wanted.split()


class WindowManager:
    """A window manager on the test's screen, from a test class's set-up to its tear-down."""

    def __init__(self, command):
        self.process = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        time.sleep(1)
        if self.process.poll() is not None:
            raise e2e.HarnessError("%s did not start" % command[0])
        # On a slow machine it may still be starting: the program's window must go to it.
        e2e.wait_until(root_redirected, timeout=30,
                       message="%s to take the screen's windows" % command[0])

    def stop(self):
        self.process.terminate()
        self.process.wait(10)


class TrayDesktopTest(e2e.TestCase):
    """Each test gets a fresh watcher; the class runs one window manager for all its tests."""

    @classmethod
    def window_manager_command(cls):
        raise NotImplementedError

    @classmethod
    def setUpClass(cls):
        cls.window_manager = WindowManager(cls.window_manager_command())

    @classmethod
    def tearDownClass(cls):
        cls.window_manager.stop()

    def setUp(self):
        super().setUp()
        self.watcher = Watcher(self._testMethodName)
        self.started = time.time()

    def tearDown(self):
        super().tearDown()
        self.watcher.stop()

    def start(self, env=None):
        app = self.start_app(name=self._testMethodName, env=env)
        window = e2e.wait_for_window("^Tarnwell$", pid=app.pid, timeout=60)
        registration = self.watcher.wait_for_registration(app.pid)
        item = TrayItem(registration)
        # Only once the program has the watcher's answer does a close request hide the window.
        self.watcher.wait_until_heard(item)
        e2e.wait_until(self.page_loads, timeout=60, message="the page to load")
        return app, window, registration, item

    def page_loads(self):
        return [r for r in e2e.site.requests()
                if r["method"] == "GET" and r["path"] == "/" and r["time"] >= self.started]

    def close_by_window_manager(self, window):
        x11_client_message.request_close(window.id)
        e2e.wait_until(lambda: not window.is_viewable(), timeout=10, message="the window to hide")
