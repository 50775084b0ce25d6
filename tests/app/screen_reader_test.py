#!/usr/bin/env python3
# What a screen reader hears of the tape, through the real AT-SPI bridge: the program runs on its
# own X server (Xvfb) and its own D-Bus session with the AT-SPI registry, the keys are real X key
# presses (xdotool), and an AT-SPI client listens to the focus events a screen reader speaks.
#
#   screen_reader_test.py VORNEL WORKDIR
#
# Exits 0 when every check holds, 1 when one fails, and 77 (skipped) with the reason when the
# machine cannot run the bus, the registry or the X server.
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
# Every wait is bounded: a step that does not happen within this time fails.
WAIT = 20.0

# The tape the program starts with: ten lines, the last one selected.
TAPE_LINES = [
    "              1,234.50 +",
    "              3,024.22 +",
    "------------------------",
    "              4,258.72 S",
    "                  3.00 -",
    "                  2.00 /",
    "========================",
    "              4,259.72 T",
    "========================",
    "                 10.00 +",
]


def skip(reason):
    print("SKIPPED: " + reason)
    sys.exit(SKIP)


def find_program(name, *dirs):
    path = shutil.which(name)
    if path:
        return path
    for d in dirs:
        candidate = os.path.join(d, name)
        if os.access(candidate, os.X_OK):
            return candidate
    return None


class Failure(Exception):
    pass


class Session:
    """The private X server and D-Bus session, and what runs on them."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.processes = []
        self.env = dict(os.environ)
        for var in ("AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                    "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"):
            self.env.pop(var, None)
        # The buses' sockets live in a short folder of their own: a socket's path is limited to
        # about 100 bytes, which a build folder may pass.
        self.runtime = tempfile.mkdtemp(prefix="vornel-a11y-")
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        self.env["HOME"] = workdir
        self.env["XDG_CONFIG_HOME"] = os.path.join(workdir, "config")

    def start(self, args, **kwargs):
        p = subprocess.Popen(args, env=self.env, start_new_session=True, **kwargs)
        self.processes.append(p)
        return p

    def read_line(self, p):
        """The first line that process p prints, within the wait."""
        import selectors
        sel = selectors.DefaultSelector()
        sel.register(p.stdout, selectors.EVENT_READ)
        data = b""
        deadline = time.monotonic() + WAIT
        while b"\n" not in data:
            left = deadline - time.monotonic()
            if left <= 0 or not sel.select(left):
                return None
            chunk = os.read(p.stdout.fileno(), 4096)
            if not chunk:
                return None
            data += chunk
        return data.split(b"\n", 1)[0].decode().strip()

    def start_x(self, xvfb):
        p = self.start([xvfb, "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        display = self.read_line(p)
        if not display:
            skip("Xvfb did not start")
        self.env["DISPLAY"] = ":" + display

    def start_bus(self, dbus_daemon):
        p = self.start([dbus_daemon, "--session", "--nofork", "--print-address=1",
                        "--address=unix:dir=" + self.workdir],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        address = self.read_line(p)
        if not address:
            skip("the private D-Bus session did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # The session bus starts the AT-SPI bus launcher when first asked for the accessibility
        # bus (its service file is at-spi2-core's); the registry starts on that bus when the
        # program embeds itself. The program and the client ask the session bus for that bus, as
        # on a desktop (given AT_SPI_BUS_ADDRESS by hand, Qt 6.4 did not register its application).
        r = subprocess.run(["dbus-send", "--session", "--print-reply",
                            "--reply-timeout=%d" % (WAIT * 1000), "--dest=org.a11y.Bus",
                            "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                           env=self.env, capture_output=True, text=True, timeout=WAIT + 5)
        if r.returncode == 0 and "string" in r.stdout:
            return
        skip("the session bus did not start the AT-SPI bus launcher: " + r.stderr.strip())

    def stop(self):
        for p in reversed(self.processes):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for p in reversed(self.processes):
            try:
                p.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                os.killpg(p.pid, signal.SIGKILL)
                p.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


def main():
    if len(sys.argv) != 3:
        print("usage: screen_reader_test.py VORNEL WORKDIR")
        return 2
    program, workdir = sys.argv[1], os.path.abspath(sys.argv[2])
    libexec = ["/usr/libexec", "/usr/lib/at-spi2-core"]
    tools = {
        "Xvfb": find_program("Xvfb"),
        "xdotool": find_program("xdotool"),
        "dbus-daemon": find_program("dbus-daemon"),
        "dbus-send": find_program("dbus-send"),
        "at-spi-bus-launcher": find_program("at-spi-bus-launcher", *libexec),
    }
    missing = [name for name, path in tools.items() if not path]
    if missing:
        skip("missing " + ", ".join(missing) + " (scripts/install-deps installs them)")
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib  # noqa: F401
    except (ImportError, ValueError) as e:
        skip("no AT-SPI client library for Python (gir1.2-atspi-2.0, python3-gi): %s" % e)

    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    session = Session(workdir)
    try:
        session.start_x(tools["Xvfb"])
        session.start_bus(tools["dbus-daemon"])
        # The client finds the bus the same way the program does.
        os.environ.update(session.env)
        return run_checks(session, program, tools["xdotool"])
    except Failure as e:
        print("FAILED: %s" % e)
        log = os.path.join(workdir, "vornel.log")
        if os.path.exists(log):
            with open(log, errors="replace") as f:
                print("the program's output:\n" + f.read()[-4000:])
        return 1
    finally:
        session.stop()


class Listener:
    """The focus events of the program, as a screen reader receives them."""

    def __init__(self, Atspi, GLib):
        self.pid = None
        self.Atspi = Atspi
        self.GLib = GLib
        self.events = []
        self.listener = Atspi.EventListener.new(self.on_event)
        # The bridge tells each move of the focus twice, as focus: and as the state focused
        # set; the first is enough.
        self.listener.register("focus:")

    def on_event(self, event):
        try:
            source = event.source
            app = source.get_application()
            if not app or app.get_process_id() != self.pid:
                return
            self.events.append((event.type, source.get_role(), source.get_name(), source))
        except Exception:  # an object gone before it was read
            pass

    def wait_for(self, what, role, name):
        """Runs the client's loop until the focus moves to an object of this role and name.
        The focus on another object of the same role first is a failure."""
        deadline = time.monotonic() + WAIT
        ctx = self.GLib.MainContext.default()
        seen = 0
        while True:
            while seen < len(self.events):
                event = self.events[seen]
                seen += 1
                if event[1] == role:
                    del self.events[:seen]
                    if event[2] != name:
                        raise Failure("%s: the focus went to %s %r" % (
                            what, self.Atspi.role_get_name(role), event[2]))
                    return event
            if time.monotonic() >= deadline:
                break
            # Waits for the bus, waking now and then to look at the deadline.
            wake = self.GLib.timeout_add(100, lambda: False)
            ctx.iteration(True)
            if ctx.find_source_by_id(wake):
                self.GLib.source_remove(wake)
        heard = ["%s %s %r" % (t, self.Atspi.role_get_name(r), n) for t, r, n, _ in self.events]
        raise Failure("%s: no such focus event; heard %s" % (what, heard or "nothing"))


def run_checks(session, program, xdotool):
    import gi
    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, GLib

    Atspi.init()
    listener = Listener(Atspi, GLib)

    tape = os.path.join(session.workdir, "week.tap")
    with open(tape, "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in TAPE_LINES))
    env = dict(session.env)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["QT_QPA_PLATFORM"] = "xcb"
    log = open(os.path.join(session.workdir, "vornel.log"), "w")
    vornel = subprocess.Popen([program, tape], env=env, stdout=log, stderr=subprocess.STDOUT,
                              start_new_session=True)
    session.processes.append(vornel)
    listener.pid = vornel.pid

    def xdo(*args):
        try:
            r = subprocess.run([xdotool] + list(args), env=session.env, capture_output=True,
                               text=True, timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise Failure("xdotool %s did not end within %d s (the program %s)"
                          % (" ".join(args), WAIT, "ended" if vornel.poll() is not None
                             else "runs"))
        if r.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout.strip()

    # The window shown and given the X focus (no window manager runs), the entry field has the
    # program's focus.
    window = xdo("search", "--sync", "--onlyvisible", "--pid", str(vornel.pid)).split()[0]
    xdo("windowfocus", "--sync", window)
    listener.wait_for("the entry field when the window is focused", Atspi.Role.TEXT,
                      "Amount entry")

    spoken = []
    xdo("key", "F6")
    _, _, name, tapelist = listener.wait_for("F6: the tape", Atspi.Role.LIST, "Tape")
    spoken.append(name)
    # The selected line (the last, after loading) has the focus within the list.
    spoken.append(listener.wait_for("F6: the selected line", Atspi.Role.LIST_ITEM,
                                    "10.00 plus")[2])
    if tapelist.get_child_count() != len(TAPE_LINES):
        raise Failure("the tape list has %d items, not %d" % (tapelist.get_child_count(),
                                                              len(TAPE_LINES)))
    xdo("key", "Home")
    first = listener.wait_for("Home: the first line", Atspi.Role.LIST_ITEM, "1,234.50 plus")
    spoken.append(first[2])
    xdo("key", "Down")
    second = listener.wait_for("Down: the second line", Atspi.Role.LIST_ITEM, "3,024.22 plus")
    spoken.append(second[2])
    row = second[3]
    states = row.get_state_set()
    for state, word in ((Atspi.StateType.FOCUSED, "focused"),
                        (Atspi.StateType.SELECTED, "selected")):
        if not states.contains(state):
            raise Failure("the focused line is not " + word)
    if row.get_index_in_parent() != 1:
        raise Failure("the focused line stands at %d in the list" % row.get_index_in_parent())

    # The list tells which line is selected, through the interface the bridge offers for it.
    interfaces = tapelist.get_interfaces()
    if "Selection" in interfaces:
        selection = tapelist.get_selection_iface()
        if selection.get_n_selected_children() != 1 or \
                selection.get_selected_child(0).get_name() != "3,024.22 plus":
            raise Failure("the list's selection is not the second line")
    elif "Table" in interfaces:
        if list(Atspi.Table.get_selected_rows(tapelist)) != [1] or \
                not Atspi.Table.is_row_selected(tapelist, 1):
            raise Failure("the list's selected rows are %s, not [1]"
                          % list(Atspi.Table.get_selected_rows(tapelist)))
        if Atspi.Table.get_accessible_at(tapelist, 1, 0).get_name() != "3,024.22 plus":
            raise Failure("the list's row 1 is not the second line")
    else:
        raise Failure("the list offers no way to read its selection (interfaces %s)" % interfaces)

    # The names a screen reader speaks for the captions that read badly, from the program's tree.
    app = tapelist.get_application()
    names = {}
    pending = [app]
    while pending:
        node = pending.pop()
        role = node.get_role()
        if role in (Atspi.Role.RADIO_BUTTON, Atspi.Role.MENU_ITEM):
            names.setdefault(role, []).append(node.get_name())
        if role != Atspi.Role.LIST:
            pending.extend(c for c in (node.get_child_at_index(i)
                                       for i in range(node.get_child_count())) if c)
    radios = names.get(Atspi.Role.RADIO_BUTTON, [])
    items = names.get(Atspi.Role.MENU_ITEM, [])
    for name in ("whole numbers", "two decimals", "floating", "1 column", "3 columns",
                 "4 columns", "Dos LPT1 Epson"):
        if name not in radios:
            raise Failure("no radio item is named %r; the radio items are %s" % (name, radios))
    print("radio items: %s; menu items: %s" % (radios, items))
    if "Clear tape" not in items or "CleearTape" in items:
        raise Failure("the menu items are %s, not with 'Clear tape'" % items)

    print("spoken: " + " | ".join(spoken))
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
