#!/usr/bin/python3
"""Runs a command inside a private desktop for end-to-end tests.

    run_e2e.py [options] -- COMMAND [ARGS...]

The command runs in new mount, network and PID namespaces (user namespace too when not root), in
which:
  - loopback is up, with a second address 127.0.0.2 so GLib's resolver (AI_ADDRCONFIG) reads the
    hosts file at all;
  - /etc/hosts maps tarnwell.io and its subdomains to 127.0.0.1 (bind-mounted);
  - /etc/ssl/certs/ca-certificates.crt is the system bundle plus a throwaway test CA
    (bind-mounted), so libcurl, OpenSSL, GnuTLS and WebKit trust the fake site as they would the
    real one;
  - the fake site (fake_site.py) serves https://tarnwell.io/ on 127.0.0.1:443;
  - Xvfb (:99, 1920x1080x24) and a private D-Bus session bus run; with --two-monitors, Xorg with
    the dummy video driver instead, showing two monitors side by side (TWO_MONITORS below);
  - HOME and the XDG folders are throwaway.
Nothing outside the namespaces changes, and every process dies with the command.

Environment given to the command (tests/e2e/harness/tarnwell_e2e.py reads it):
  DISPLAY, DBUS_SESSION_BUS_ADDRESS, HOME, XDG_*_HOME, XDG_RUNTIME_DIR
  TARNWELL_E2E=1
  TARNWELL_E2E_RUN_DIR        throwaway folder of this run
  TARNWELL_E2E_ARTIFACTS      folder for screenshots and logs that outlive the run
  TARNWELL_E2E_SITE_URL       https://tarnwell.io/
  TARNWELL_E2E_SITE_REQUESTS  JSON-lines log of every request the site saw
  TARNWELL_E2E_SITE_REPORTS   JSON-lines log of every report the page sent
  TARNWELL_E2E_CA             the test CA certificate (PEM)
  TARNWELL_E2E_CA_KEY         its private key, for tests that need more certificates
  TARNWELL_E2E_SCREEN         screen size, e.g. 1920x1080
  TARNWELL_E2E_MONITORS       with --two-monitors: JSON list of the monitors, each
                              {"name", "x", "y", "width", "height"}
The exit status is the command's.
"""

import argparse
import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SYSTEM_PYTHON = "/usr/bin/python3"
SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
DOMAIN = "tarnwell.io"
SUBDOMAINS = ["www", "app", "api", "downloads", "static", "cdn", "auth", "accounts", "docs"]
# A host that is not the maker's, served by the same fake site: what a hostile page would be.
EVIL_DOMAIN = "eviltarnwell.io"
# The monitors of --two-monitors, left to right; the first holds 0,0 and is the primary one.
# Different sizes, so that a test tells them apart, and the right one shorter than the screen, so
# that a point below it lies on no monitor.
TWO_MONITORS = [
    {"name": "DUMMY0", "x": 0, "y": 0, "width": 1920, "height": 1080},
    {"name": "DUMMY1", "x": 1920, "y": 0, "width": 1280, "height": 1024},
]
INSIDE_MARKER = "TARNWELL_E2E_NAMESPACE"
DROPPED_ENV = [
    "http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "no_proxy",
    "HTTP_PROXY", "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY", "NO_PROXY",
    "WAYLAND_DISPLAY", "XAUTHORITY", "SESSION_MANAGER", "DESKTOP_STARTUP_ID",
    "SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE", "REQUESTS_CA_BUNDLE",
    "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP",
]


def log(message):
    sys.stderr.write("run_e2e: %s\n" % message)
    sys.stderr.flush()


def parse_args(argv):
    parser = argparse.ArgumentParser(
        description="Run a command in a private desktop with the fake tarnwell.io site.")
    parser.add_argument("--artifacts", help="folder for screenshots and logs "
                        "(default: $TARNWELL_BINARY_DIR/e2e-artifacts or build/e2e-artifacts)")
    parser.add_argument("--site-dir", help="extra routes and files for the fake site")
    parser.add_argument("--display", default=":99", help="X display number inside (default :99)")
    parser.add_argument("--screen", default="1920x1080x24", help="Xvfb screen (WxHxDepth)")
    parser.add_argument("--two-monitors", action="store_true",
                        help="run Xorg with the dummy driver and two monitors instead of Xvfb")
    parser.add_argument("--host-display", action="store_true",
                        help="use the caller's X display (a unix-socket display) instead of Xvfb")
    parser.add_argument("--keep-run-dir", action="store_true", help="keep the throwaway folder")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    if args.command and args.command[0] == "--":
        args.command = args.command[1:]
    if not args.command:
        parser.error("no command given")
    if not args.artifacts:
        base = os.environ.get("TARNWELL_BINARY_DIR") or os.path.join(REPO, "build")
        args.artifacts = os.path.join(base, "e2e-artifacts")
    args.artifacts = os.path.abspath(args.artifacts)
    if args.site_dir:
        args.site_dir = os.path.abspath(args.site_dir)
    return args


# ---------------------------------------------------------------------------------------------
# Outside: enter the namespaces.


def enter_namespaces(argv, args):
    unshare = ["unshare"]
    if os.geteuid() != 0:
        unshare += ["--user", "--map-root-user"]
    unshare += ["--mount", "--net", "--pid", "--fork", "--mount-proc", "--kill-child"]
    env = dict(os.environ)
    env[INSIDE_MARKER] = "1"
    if args.host_display:
        # The caller's X authority lives under the real HOME, which the run replaces.
        env.setdefault("XAUTHORITY", os.path.join(os.path.expanduser("~"), ".Xauthority"))
        env["TARNWELL_E2E_HOST_XAUTHORITY"] = env["XAUTHORITY"]
    command = unshare + [SYSTEM_PYTHON, os.path.abspath(__file__), "--inside"] + argv
    # unshare --fork ignores SIGTERM and SIGINT, but on SIGKILL its --kill-child ends the whole
    # PID namespace. So: SIGKILL it when this process is told to stop (a ctest timeout, Ctrl-C),
    # and have the kernel SIGKILL it should this process die first.
    process = subprocess.Popen(command, env=env, preexec_fn=_die_with_parent)

    stopped_by = []

    def stop_namespace(signum, _frame):
        stopped_by.append(signum)
        process.kill()

    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, stop_namespace)
    code = process.wait()
    return 128 + stopped_by[0] if stopped_by else code


def _die_with_parent():
    import ctypes
    libc = ctypes.CDLL(None, use_errno=True)
    pr_set_pdeathsig = 1
    libc.prctl(pr_set_pdeathsig, signal.SIGKILL, 0, 0, 0)


# ---------------------------------------------------------------------------------------------
# Inside: build the private desktop.


def run(command, **kwargs):
    subprocess.run(command, check=True, **kwargs)


def make_certificates(folder):
    ca_key = os.path.join(folder, "ca.key")
    ca_pem = os.path.join(folder, "ca.pem")
    site_key = os.path.join(folder, "site.key")
    site_csr = os.path.join(folder, "site.csr")
    site_pem = os.path.join(folder, "site.pem")
    extensions = os.path.join(folder, "site.ext")
    quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
    run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", ca_key, "-out", ca_pem, "-days", "3", "-subj",
         "/O=Tarnwell tests/CN=Tarnwell Test CA %d" % os.getpid(),
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-addext", "keyUsage=critical,keyCertSign,cRLSign",
         "-addext", "subjectKeyIdentifier=hash"], **quiet)
    run(["openssl", "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", site_key, "-out", site_csr, "-subj", "/CN=" + DOMAIN], **quiet)
    with open(extensions, "w", encoding="utf-8") as out:
        out.write("basicConstraints=critical,CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n"
                  "subjectKeyIdentifier=hash\n"
                  "authorityKeyIdentifier=keyid:always\n"
                  "subjectAltName=DNS:%s,DNS:*.%s,DNS:%s\n" % (DOMAIN, DOMAIN, EVIL_DOMAIN))
    run(["openssl", "x509", "-req", "-in", site_csr, "-CA", ca_pem, "-CAkey", ca_key,
         "-CAcreateserial", "-out", site_pem, "-days", "2", "-sha256", "-extfile", extensions],
        **quiet)
    return {"ca": ca_pem, "ca_key": ca_key, "cert": site_pem, "key": site_key}


def bind_mount(source, target):
    run(["mount", "--bind", source, target])


def set_up_network():
    run(["ip", "link", "set", "lo", "up"])
    # Without a second address GLib's getaddrinfo(AI_ADDRCONFIG) sees no configured address and
    # answers "unknown name" without reading /etc/hosts.
    run(["ip", "addr", "add", "127.0.0.2/8", "dev", "lo"])


def set_up_hosts(folder):
    names = [DOMAIN] + ["%s.%s" % (sub, DOMAIN) for sub in SUBDOMAINS] + [EVIL_DOMAIN]
    hostname = os.uname().nodename
    path = os.path.join(folder, "hosts")
    with open(path, "w", encoding="utf-8") as out:
        out.write("127.0.0.1\tlocalhost %s\n" % hostname)
        out.write("::1\tlocalhost ip6-localhost ip6-loopback\n")
        out.write("127.0.0.1\t%s\n" % " ".join(names))
    os.chmod(path, 0o644)
    target = os.path.realpath("/etc/hosts")
    if not os.path.exists(target):
        raise RuntimeError("%s is missing, so there is nothing to mount the test's hosts file "
                           "on: scripts/setup writes one" % target)
    bind_mount(path, target)


def set_up_trust(folder, ca_pem):
    bundle = os.path.join(folder, "ca-certificates.crt")
    with open(bundle, "wb") as out:
        with open(SYSTEM_BUNDLE, "rb") as system:
            data = system.read()
        out.write(data)
        if data and not data.endswith(b"\n"):
            out.write(b"\n")
        with open(ca_pem, "rb") as ca:
            out.write(ca.read())
    os.chmod(bundle, 0o644)
    # GnuTLS (glib-networking, so WebKit), OpenSSL (libcurl, Python) all read this file.
    bind_mount(bundle, os.path.realpath(SYSTEM_BUNDLE))


def set_up_home(folder):
    home = os.path.join(folder, "home")
    env = {
        "HOME": home,
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "XDG_RUNTIME_DIR": os.path.join(folder, "runtime"),
        "XDG_CONFIG_DIRS": "/etc/xdg",
        "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
        "TMPDIR": os.path.join(folder, "tmp"),
    }
    for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                "XDG_RUNTIME_DIR", "TMPDIR"):
        os.makedirs(env[key], exist_ok=True)
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    return env


def wait_for_line(pipe, timeout, what):
    deadline = time.monotonic() + timeout
    data = b""
    while b"\n" not in data:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise RuntimeError("timed out waiting for " + what)
        ready, _, _ = select.select([pipe], [], [], remaining)
        if not ready:
            continue
        chunk = os.read(pipe.fileno() if hasattr(pipe, "fileno") else pipe, 4096)
        if not chunk:
            raise RuntimeError(what + " ended before it was ready")
        data += chunk
    return data.decode().strip()


def start_x_server(command, name, logs):
    """Starts the X server `command`, whose last argument is -displayfd, and gives the process
    and its display."""
    # A private /tmp/.X11-unix, and -nolock, so that parallel runs can all use :99.
    os.makedirs("/tmp/.X11-unix", exist_ok=True)
    run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp/.X11-unix"])
    read_end, write_end = os.pipe()
    log_file = open(os.path.join(logs, name + ".log"), "wb")
    process = subprocess.Popen(command + [str(write_end)], pass_fds=[write_end], stdout=log_file,
                               stderr=subprocess.STDOUT)
    os.close(write_end)
    with os.fdopen(read_end, "rb", buffering=0) as pipe:
        number = wait_for_line(pipe, 30, name)
    return process, ":" + number


def start_xvfb(args, logs):
    return start_x_server(["Xvfb", args.display, "-screen", "0", args.screen, "-nolisten", "tcp",
                           "-nolock", "-noreset", "-displayfd"], "xvfb", logs)


def two_monitor_config():
    """An xorg.conf for the dummy driver: each monitor is one of the driver's RandR outputs, set
    by a Monitor section of its own. GDK makes its monitors from the RandR outputs, so this is
    what gives it two (Xvfb has a single output)."""
    width = max(m["x"] + m["width"] for m in TWO_MONITORS)
    height = max(m["y"] + m["height"] for m in TWO_MONITORS)
    device = ['Section "Device"', '  Identifier "dummy"', '  Driver "dummy"',
              '  VideoRam 256000']
    monitors = []
    for index, monitor in enumerate(TWO_MONITORS):
        mode = "%dx%d" % (monitor["width"], monitor["height"])
        device.append('  Option "Monitor-%s" "monitor%d"' % (monitor["name"], index))
        monitors += [
            'Section "Monitor"', '  Identifier "monitor%d"' % index,
            "  HorizSync 5.0-1000.0", "  VertRefresh 5.0-200.0",
            # Any timings the driver takes will do: it shows nothing.
            '  Modeline "%s" %s' % (mode, _modeline_timings(monitor["width"],
                                                             monitor["height"])),
            '  Option "PreferredMode" "%s"' % mode,
            '  Option "Position" "%d %d"' % (monitor["x"], monitor["y"]),
            '  Option "Enable" "true"',
        ] + (['  Option "Primary" "true"'] if index == 0 else []) + ["EndSection"]
    device.append("EndSection")
    lines = [
        'Section "ServerFlags"',
        # No input devices from udev: the tests type and click through XTEST alone.
        '  Option "AutoAddDevices" "false"', '  Option "AutoEnableDevices" "false"',
        '  Option "DontVTSwitch" "true"', "EndSection",
    ] + device + monitors + [
        'Section "Screen"', '  Identifier "screen"', '  Device "dummy"', '  Monitor "monitor0"',
        "  DefaultDepth 24", '  SubSection "Display"', "    Depth 24",
        "    Virtual %d %d" % (width, height), "  EndSubSection", "EndSection",
    ]
    return "\n".join(lines) + "\n", (width, height)


def _modeline_timings(width, height):
    horizontal = (width, width + 48, width + 80, width + 160)
    vertical = (height, height + 3, height + 7, height + max(23, height // 40))
    clock = horizontal[3] * vertical[3] * 60 / 1e6
    return "%.2f %d %d %d %d %d %d %d %d +hsync -vsync" % ((clock,) + horizontal + vertical)


def start_xorg_two_monitors(args, folder, logs):
    config_text, size = two_monitor_config()
    config = os.path.join(folder, "xorg.conf")
    with open(config, "w", encoding="utf-8") as out:
        out.write(config_text)
    # Xorg also reads a folder of configuration snippets; give it one of its own (it skips a
    # folder with no file in it).
    snippets = os.path.join(folder, "xorg.conf.d")
    os.makedirs(snippets, exist_ok=True)
    with open(os.path.join(snippets, "00-none.conf"), "w", encoding="utf-8") as out:
        out.write("# nothing beyond xorg.conf\n")
    # A seat other than seat0 keeps Xorg off the virtual terminals.
    process, display = start_x_server(
        ["Xorg", args.display, "-config", config, "-configdir", snippets, "-seat", "seat-e2e",
         "-logfile", os.path.join(logs, "xorg.log"), "-nolisten", "tcp", "-nolock", "-noreset",
         "-displayfd"], "xorg", logs)
    return process, display, size


def start_dbus(folder, env, logs):
    address = "unix:path=" + os.path.join(folder, "session-bus")
    log_file = open(os.path.join(logs, "dbus.log"), "wb")
    process = subprocess.Popen(
        ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address,
         "--print-address=1"],
        stdout=subprocess.PIPE, stderr=log_file, env=env)
    printed = wait_for_line(process.stdout, 30, "dbus-daemon")
    return process, printed


def start_site(args, certs, folder, logs):
    site = os.path.join(folder, "site")
    os.makedirs(site, exist_ok=True)
    paths = {
        "requests": os.path.join(site, "requests.jsonl"),
        "reports": os.path.join(site, "reports.jsonl"),
        "ready": os.path.join(site, "ready"),
    }
    for key in ("requests", "reports"):
        open(paths[key], "w").close()
    command = [SYSTEM_PYTHON, os.path.join(HERE, "fake_site.py"), "--cert", certs["cert"],
               "--key", certs["key"], "--host", "127.0.0.1", "--port", "443",
               "--request-log", paths["requests"], "--report-log", paths["reports"],
               "--ready-file", paths["ready"]]
    if args.site_dir:
        command += ["--site-dir", args.site_dir]
    log_file = open(os.path.join(logs, "fake_site.log"), "wb")
    process = subprocess.Popen(command, stdout=log_file, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 30
    while not os.path.exists(paths["ready"]):
        if process.poll() is not None:
            raise RuntimeError("the fake site ended at start; see %s/fake_site.log" % logs)
        if time.monotonic() > deadline:
            raise RuntimeError("timed out waiting for the fake site")
        time.sleep(0.02)
    return process, paths


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def clear_old_artifacts(folder):
    # Only what runs leave behind, so that the folder shows the last run and nothing else.
    import glob
    for pattern in ("*.png", "*.stdout", "*.stderr", os.path.join("logs", "*")):
        for path in glob.glob(os.path.join(folder, pattern)):
            if os.path.isfile(path):
                os.remove(path)


def inside(args):
    os.makedirs(args.artifacts, exist_ok=True)
    clear_old_artifacts(args.artifacts)
    folder = tempfile.mkdtemp(prefix="tarnwell-e2e-")
    logs = os.path.join(args.artifacts, "logs")
    os.makedirs(logs, exist_ok=True)
    helpers = []
    code = 1
    try:
        set_up_network()
        certs = make_certificates(folder)
        set_up_hosts(folder)
        set_up_trust(folder, certs["ca"])

        env = {k: v for k, v in os.environ.items() if k not in DROPPED_ENV}
        env.pop(INSIDE_MARKER, None)
        env.update(set_up_home(folder))
        env["GDK_BACKEND"] = "x11"
        env["NO_AT_BRIDGE"] = "1"
        env["GSETTINGS_BACKEND"] = "memory"
        screen_size = tuple(int(n) for n in args.screen.split("x")[:2])

        if args.host_display:
            if not os.environ.get("DISPLAY", "").startswith(":"):
                raise RuntimeError("--host-display needs a unix-socket DISPLAY such as :0")
            env["DISPLAY"] = os.environ["DISPLAY"]
            host_auth = os.environ.get("TARNWELL_E2E_HOST_XAUTHORITY")
            if host_auth and os.path.exists(host_auth):
                env["XAUTHORITY"] = host_auth
        elif args.two_monitors:
            xorg, display, size = start_xorg_two_monitors(args, folder, logs)
            helpers.append(xorg)
            env["DISPLAY"] = display
            screen_size = size
            env["TARNWELL_E2E_MONITORS"] = json.dumps(TWO_MONITORS)
        else:
            xvfb, display = start_xvfb(args, logs)
            helpers.append(xvfb)
            env["DISPLAY"] = display

        dbus, address = start_dbus(folder, env, logs)
        helpers.append(dbus)
        env["DBUS_SESSION_BUS_ADDRESS"] = address

        site, site_paths = start_site(args, certs, folder, logs)
        helpers.append(site)

        env.update({
            "TARNWELL_E2E": "1",
            "TARNWELL_E2E_RUN_DIR": folder,
            "TARNWELL_E2E_ARTIFACTS": args.artifacts,
            "TARNWELL_E2E_SITE_URL": "https://%s/" % DOMAIN,
            "TARNWELL_E2E_SITE_REQUESTS": site_paths["requests"],
            "TARNWELL_E2E_SITE_REPORTS": site_paths["reports"],
            "TARNWELL_E2E_CA": certs["ca"],
            "TARNWELL_E2E_CA_KEY": certs["ca_key"],
            "TARNWELL_E2E_SCREEN": "%dx%d" % screen_size,
        })
        harness = os.path.join(REPO, "tests", "e2e", "harness")
        env["PYTHONPATH"] = os.pathsep.join(
            [harness] + [p for p in env.get("PYTHONPATH", "").split(os.pathsep) if p])

        command = subprocess.Popen(args.command, env=env)
        try:
            code = command.wait()
        except KeyboardInterrupt:
            command.send_signal(signal.SIGINT)
            code = command.wait()
    except Exception as error:  # set-up failed: say why, in one line, and fail the run
        log("set-up failed: %s" % error)
        code = 2
    finally:
        for helper in reversed(helpers):
            stop(helper)
        site_folder = os.path.join(folder, "site")
        for name in ("requests.jsonl", "reports.jsonl"):
            path = os.path.join(site_folder, name)
            if os.path.exists(path):
                shutil.copy(path, os.path.join(logs, "site-" + name))
        if args.keep_run_dir:
            log("run folder kept: " + folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)
    return code


def main():
    argv = sys.argv[1:]
    args = parse_args(argv)
    if args.inside:
        if os.environ.get(INSIDE_MARKER) != "1":
            log("--inside is for the namespace side only")
            return 2
        return inside(args)
    return enter_namespaces(argv, args)


if __name__ == "__main__":
    sys.exit(main())
