#!/usr/bin/env python3
"""The phone as a screen reader sees it, through the real AT-SPI bus.

Starts a private X server (Xvfb), a private session bus with the AT-SPI bus
on it, the PBX simulator with the demo scenario and the phone; logs in by
pressing "Entra..." through AT-SPI, then checks that every control of the
phone window has a name, that the display's text is there, that the
incoming call reaches the bus as a text change of the display, and that
the panels opened with the keyboard alone (the system directory and the
private directory from the view menu, Alt+V and the item's letter; the
call list with Alt+C; the charge documentation's choice of extensions,
its panel and its filter) name every control they have. Prints the trees it
saw. Exit 0 on success, 1 on a failed check, 77 when a needed
program is missing (the test is then skipped).

Usage: phone_atspi.py BUILD_DIR SOURCE_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

BUILD, SOURCE = sys.argv[1], sys.argv[2]
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
procs = []


def skip(why):
    print("SKIP:", why)
    sys.exit(77)


def start(args, **kw):
    p = subprocess.Popen(args, **kw)
    procs.append(p)
    return p


def stop_all():
    for p in reversed(procs):
        if p.poll() is None:
            p.terminate()
            try:
                p.wait(3)
            except subprocess.TimeoutExpired:
                p.kill()


def wait_for(predicate, seconds, step=0.1):
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return None


for program in ("Xvfb", "dbus-daemon", "xdotool", LAUNCHER):
    if not shutil.which(program) and not os.path.exists(program):
        skip(program + " is not installed")
try:
    import gi  # noqa: F401
    import pyatspi  # noqa: F401  (imported again once the bus is up)
except ImportError:
    # The binding belongs to the system's Python, which may not be the one
    # that runs this script.
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != \
            os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    skip("python3-pyatspi is not installed")

work = tempfile.mkdtemp(prefix="zy-atspi-")
failures = []


class Stop(Exception):
    """A check failed that the rest depends on."""


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what)
    if not ok:
        failures.append(what)


try:
    # The X server: it names its display on the descriptor given.
    r, w = os.pipe()
    start(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
          pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "xvfb.log"), "w"))
    os.close(w)
    # The server writes the number and a newline: read both before closing,
    # or the server dies writing to a closed pipe.
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(r, 64)
        if not chunk:
            break
        display += chunk
    display = display.decode().strip()
    os.close(r)
    check(display != "", "the X server starts (display %r)" % display)
    if not display:
        raise Stop
    os.environ["DISPLAY"] = ":" + display

    # A private session bus and the accessibility bus behind it.
    bus = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                stdout=subprocess.PIPE, text=True)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    start([LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL,
          stderr=subprocess.DEVNULL)

    def a11y_bus():
        r = subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                            "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                           capture_output=True, text=True)
        return r.returncode == 0 and "unix:" in r.stdout
    if not wait_for(a11y_bus, 20, 0.2):
        check(False, "the accessibility bus starts")
        raise Stop

    # Throw-away user folders and the settings the demo writes.
    env = dict(os.environ)
    for v in ("config", "data", "etc", "runtime"):
        os.makedirs(os.path.join(work, v), mode=0o700)
    env.update(XDG_CONFIG_HOME=work + "/config", XDG_DATA_HOME=work + "/data",
               XDG_CONFIG_DIRS=work + "/etc", XDG_RUNTIME_DIR=work + "/runtime",
               QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               ZYPHONE_AUDIO="virtual", QT_QPA_PLATFORM="xcb")
    env.pop("WAYLAND_DISPLAY", None)

    log = open(os.path.join(work, "pbxsim.log"), "w+")
    start([os.path.join(BUILD, "tools/pbxsim/pbxsim"), "--scenario",
           os.path.join(SOURCE, "tools/pbxsim/scenarios/demo.json"), "--port", "0",
           "--keepalive-ms", "5000", "--generate-charges", "300", "--commands"], stdin=subprocess.PIPE, text=True,
          stdout=log, stderr=subprocess.STDOUT)
    commands = procs[-1].stdin

    def port():
        log.seek(0)
        for line in log.read().splitlines():
            if line.startswith("pbxsim listening on"):
                return line.rsplit(":", 1)[1]
        return None
    sim_port = wait_for(port, 10)
    if not sim_port:
        check(False, "the simulator starts")
        raise Stop
    machine = os.path.join(work, "etc", "Corvane Applications")
    user = os.path.join(work, "config", "Corvane Applications")
    os.makedirs(machine)
    os.makedirs(user)
    with open(os.path.join(machine, "Dalmo.ini"), "w") as f:
        f.write("[Connect%%20to%%20IP]\nValue=1\n\n[Ip%%20Address]\nValue=0x7f000001\n\n"
                "[Port]\nValue=%s\n\n[RTP%%20port]\nValue=20000\n" % sim_port)
    with open(os.path.join(user, "Dalmo.ini"), "w") as f:
        f.write("[Extension]\nValue=200\n\n[Password]\nValue=1234\n")

    start([os.path.join(BUILD, "src/zyphone")], env=env, stdout=subprocess.DEVNULL,
          stderr=open(os.path.join(work, "phone.log"), "w"))

    import pyatspi
    from gi.repository import GLib

    # Roles of the controls a user works with; each must have a name.
    CONTROLS = {"push button", "toggle button", "check box", "radio button", "text", "entry",
                "password text", "combo box", "spin button", "slider", "page tab", "table",
                "tree table", "list", "list box", "tree", "menu item", "check menu item"}
    LISTS = {"table", "tree table", "list", "list box", "tree"}

    def app():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and a.name == "zyphone":
                return a
        return None

    def walk(node, depth=0, prune=lambda n: False):
        yield node
        if depth > 12 or prune(node):
            return
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                yield from walk(child, depth + 1, prune)

    def find(root, predicate):
        for node in walk(root):
            try:
                if predicate(node):
                    return node
            except Exception:  # an object that went away meanwhile
                pass
        return None

    zy = wait_for(app, 20, 0.3)
    if zy is None:
        print(open(os.path.join(work, "xvfb.log")).read()[-1500:])
    check(zy is not None, "the phone is on the AT-SPI bus")
    if zy is None:
        raise Stop

    # Log in through the accessible action of the "Entra..." button.
    login = wait_for(lambda: find(zy, lambda n: n.getRoleName() == "push button"
                                  and n.name.startswith("Entra")), 20, 0.3)
    check(login is not None, "the login dialog's button \"Entra...\" is there")
    if login is None:
        raise Stop
    login.queryAction().doAction(0)

    def display_node():
        return find(zy, lambda n: n.name == "Display" and n.getRoleName() != "frame")
    disp = wait_for(display_node, 20, 0.3)
    check(disp is not None, "the display is in the tree")
    if disp is None:
        raise Stop
    window = disp.parent

    def dump(node, depth=0):
        print("  " * depth + "[%s] %r %r" % (node.getRoleName(), node.name, node.description))
        if node.getRoleName() in LISTS:
            return  # the rows are the data, not controls
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is not None:
                dump(child, depth + 1)
    dump(window)

    buttons = [window.getChildAtIndex(i) for i in range(window.childCount)]
    buttons = [b for b in buttons if b is not None and "button" in b.getRoleName()]
    check(len(buttons) >= 20, "the phone window shows its buttons (%d)" % len(buttons))
    unnamed = [b.getRoleName() for b in buttons if not b.name.strip()]
    check(not unnamed, "every button has a name (%d without)" % len(unnamed))
    undescribed = [b.name for b in buttons if not b.description.strip()]
    check(not undescribed, "every button has a description (%s)" % ", ".join(undescribed))

    def display_text():
        t = disp.queryText()
        return t.getText(0, t.characterCount)
    check(wait_for(lambda: "Centralino" in display_text(), 10) is not None,
          "the display's text is readable (%r)" % display_text()[:80])

    # An incoming call: the display's change reaches the bus.
    heard = []

    def on_text(event):
        if event.source == disp or (event.source is not None and event.source.name == "Display"):
            heard.append(str(event.any_data))
    pyatspi.Registry.registerEventListener(on_text, "object:text-changed")
    # The registry tells the phone of the new listener on its own time: let
    # that settle before the call comes, or its first changes go unheard.
    settle = GLib.MainLoop()
    GLib.timeout_add(1500, lambda: settle.quit() or False)
    settle.run()
    commands.write("ring 202 Cucina\n")
    commands.flush()
    loop = GLib.MainLoop()
    deadline = time.time() + 15

    def poll():
        if any("202" in h or "Cucina" in h for h in heard) or time.time() > deadline:
            loop.quit()
            return False
        return True
    GLib.timeout_add(100, poll)
    loop.run()
    check(any("202" in h or "Cucina" in h for h in heard),
          "the incoming call is announced as a text change (%s)" % heard[:4])
    pyatspi.Registry.deregisterEventListener(on_text, "object:text-changed")

    # The panels, opened with the keyboard alone.
    phone_title = window.name

    def keys(*sequence, title=None):
        # The window (the phone's unless named) gets the keyboard first, as
        # a user's click on it or the window manager would give it.
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                "^%s$" % (title or phone_title)], capture_output=True,
                               text=True)
        ids = found.stdout.split()
        if not ids:
            return False
        subprocess.run(["xdotool", "windowfocus", "--sync", ids[0]], capture_output=True)
        time.sleep(0.3)
        for k in sequence:
            subprocess.run(["xdotool", "key", "--clearmodifiers", k], capture_output=True)
            time.sleep(0.4)
        return True

    def panel(title):
        return find(zy, lambda n: n.name == title and n.getRoleName() in
                    ("frame", "dialog", "window", "filler") and n.childCount > 0)

    for title, sequence in (("Elenco telefonico", ("alt+v", "e")),
                            ("Numeri brevi personali", ("alt+v", "n")),
                            ("Lista chiamate", ("alt+c",))):
        check(keys(*sequence), "the phone window takes the keys for %s" % title)
        shown = wait_for(lambda: panel(title), 10, 0.3)
        check(shown is not None, "%s opens with the keys %s" % (title, " ".join(sequence)))
        if shown is None:
            print("windows:", [(zy.getChildAtIndex(i).getRoleName(), zy.getChildAtIndex(i).name)
                               for i in range(zy.childCount) if zy.getChildAtIndex(i)])
            continue
        dump(shown)
        controls = [n for n in walk(shown, prune=lambda n: n.getRoleName() in LISTS)
                    if n.getRoleName() in CONTROLS]
        check(len(controls) >= 3, "%s shows its controls (%d)" % (title, len(controls)))
        unnamed = [n.getRoleName() for n in controls if not n.name.strip()]
        check(not unnamed, "every control of %s has a name (%s without)"
              % (title, ", ".join(unnamed) or "none"))

    # The charge documentation: the choice of extensions, the panel with
    # the records of the first one and its filter, one after the other,
    # each opened with the keyboard from the one before.
    def all_named(title, shown, least):
        dump(shown)
        controls = [n for n in walk(shown, prune=lambda n: n.getRoleName() in LISTS)
                    if n.getRoleName() in CONTROLS]
        check(len(controls) >= least, "%s shows its controls (%d)" % (title, len(controls)))
        unnamed = [n.getRoleName() for n in controls if not n.name.strip()]
        check(not unnamed, "every control of %s has a name (%s without)"
              % (title, ", ".join(unnamed) or "none"))

    charge_steps = (
        # Alt+V, the submenu's letter, its first item "Per interno".
        ("Seleziona gli interni", lambda: keys("alt+v", "d", "Home", "Return"), 6),
        # The first extension selected (the list starts with the current
        # row on it, unselected), across with "&Aggiungi", then OK from the
        # clearing box, its letter pressed twice to leave it as it was.
        ("Documentazione addebiti",
         lambda: keys("Down", "Up", "alt+a", "alt+z", "alt+z", "Return",
                      title="Seleziona gli interni"), 6),
        ("Imposta filtro di visualizzazione",
         lambda: keys("alt+f", title="Documentazione addebiti.*"), 8),
    )
    for title, press, least in charge_steps:
        press()
        shown = wait_for(lambda: panel(title), 10, 0.3)
        check(shown is not None, "%s opens with the keyboard" % title)
        if shown is None:
            print("windows:", [(zy.getChildAtIndex(i).getRoleName(), zy.getChildAtIndex(i).name)
                               for i in range(zy.childCount) if zy.getChildAtIndex(i)])
            break
        all_named(title, shown, least)
    keys("Escape", title="Imposta filtro di visualizzazione")
    keys("Escape", title="Documentazione addebiti.*")
    commands.close()
except Stop:
    pass
finally:
    stop_all()
    if failures and os.path.exists(os.path.join(work, "phone.log")):
        print(open(os.path.join(work, "phone.log")).read()[-2000:])
    shutil.rmtree(work, ignore_errors=True)

sys.exit(1 if failures else 0)
