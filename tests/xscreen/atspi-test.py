#!/usr/bin/env python3
"""The program as a screen reader meets it: on a private X server, session
bus and accessibility bus, driven through AT-SPI alone. A digit bar is set
through its Value interface, the start button pressed through its Action
interface, the progress read while the batch runs, and the window closed by
its close button's action; the settings file then holds the value set.

Exits 77 (skipped) when Xvfb, the buses or pyatspi are not there."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77

VIDEO_KBPS = "動画のﾋﾞｯﾄﾚｰﾄ"
START = "[ 変換開始 ]"
CANCEL = "ｷｬﾝｾﾙ"
CLOSE = "閉じる"
SAMPLE_RATE = "音声のｻﾝﾌﾟﾙﾚｰﾄ"
# Names the main window's controls carry, by role: the title buttons by what
# they do, not by their marks.
EXPECTED_CONTROLS = [
    ("push button", "インフォメーション"),
    ("push button", "ユーザーズガイド"),
    ("push button", "最小化"),
    ("push button", CLOSE),
    ("push button", "Del"),
    ("push button", "[ 変換後 PSP(MS)転送 ]"),
    ("spin button", "動画のﾌﾚｰﾑﾚｰﾄ"),
    ("spin button", VIDEO_KBPS),
    ("spin button", "ｻﾑﾈｲﾙ画像の位置(秒)"),
    ("slider", SAMPLE_RATE),
    ("slider", "動画のｻｲｽﾞ"),
    ("label", "おまかせ-"),
    ("label", "48000Hz"),
    ("check box", "2パスエンコード(変換時間2倍)"),
]


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(SKIPPED)


class Failed(Exception):
    pass


def check(ok, what):
    if not ok:
        raise Failed(what)
    print("ok: " + what)


def wait_for(done, seconds, pump=None, step=0.05):
    end = time.monotonic() + seconds
    while True:
        if pump:
            pump()
        value = done()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


def start_xvfb(processes):
    read_end, write_end = os.pipe()
    try:
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except OSError:
        return None
    processes.append(xvfb)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            c = pipe.read(1)
            if not c:
                break
            number += c
    return ":" + number.decode().strip() if number.strip() else None


def start_session_bus(processes):
    try:
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    except OSError:
        return None
    processes.append(bus)
    return bus.stdout.readline().decode().strip() or None


def accessibility_bus_address(gio, glib, session):
    """The accessibility bus's address as the session bus tells it, or None."""
    try:
        conn = gio.DBusConnection.new_for_address_sync(
            session,
            gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        reply = conn.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                               None, glib.VariantType("(s)"), gio.DBusCallFlags.NONE, 2000, None)
        return reply.unpack()[0] or None
    except glib.Error:
        return None


def read_by_pieces(field, pyatspi, glib):
    """Every boundary at the start, the middle and the end of a field's text;
    a field that never answers fails here by the bus's time limit."""
    text = field.queryText()
    whole = text.getText(0, -1)
    count = text.characterCount
    for boundary in (pyatspi.TEXT_BOUNDARY_CHAR, pyatspi.TEXT_BOUNDARY_WORD_START,
                     pyatspi.TEXT_BOUNDARY_WORD_END, pyatspi.TEXT_BOUNDARY_SENTENCE_START,
                     pyatspi.TEXT_BOUNDARY_LINE_START):
        for offset in sorted({0, count // 2, count}):
            try:
                text.getTextAtOffset(offset, boundary)
                text.getTextBeforeOffset(offset, boundary)
                text.getTextAfterOffset(offset, boundary)
            except glib.Error as e:
                raise Failed("%r did not answer boundary %s at %d: %s"
                             % (whole, boundary, offset, e.message))
    if whole.startswith("/"):
        got = text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_WORD_START)
        check(got[0].startswith("/") and got[1] == 0,
              "the word at the start of %r is read (%r)" % (whole, got))


def launcher_path():
    for path in ("/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"):
        if os.access(path, os.X_OK):
            return path
    return None


def main():
    args = argparse.ArgumentParser()
    args.add_argument("--program", required=True)
    args.add_argument("--profile", required=True)
    args.add_argument("--encoder", required=True)
    opts = args.parse_args()

    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Gio, GLib
    except (ImportError, ValueError) as e:
        skip("python3-gi with the Atspi typelib is not installed (%s)" % e)
    for tool in ("Xvfb", "dbus-daemon"):
        if not shutil.which(tool):
            skip(tool + " is not installed")
    launcher = launcher_path()
    if not launcher:
        skip("at-spi-bus-launcher is not installed (at-spi2-core)")

    processes = []
    work = tempfile.mkdtemp(prefix="tarnick-atspi-")
    try:
        return run(opts, launcher, processes, work, Gio, GLib)
    finally:
        for p in reversed(processes):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        shutil.rmtree(work, ignore_errors=True)


def run(opts, launcher, processes, work, Gio, GLib):
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    os.environ["XDG_RUNTIME_DIR"] = runtime
    os.environ.pop("AT_SPI_BUS_ADDRESS", None)

    display = start_xvfb(processes)
    if not display:
        skip("Xvfb could not be started")
    os.environ["DISPLAY"] = display
    session = start_session_bus(processes)
    if not session:
        skip("no private session bus could be started (dbus-daemon)")
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = session
    processes.append(subprocess.Popen([launcher, "--launch-immediately"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    if not wait_for(lambda: accessibility_bus_address(Gio, GLib, session), 15):
        skip("the AT-SPI bus could not be started (at-spi-bus-launcher)")

    try:
        import pyatspi
        from gi.repository import Atspi
    except ImportError as e:
        skip("pyatspi is not installed (python3-pyatspi): %s" % e)
    desktop = pyatspi.Registry.getDesktop(0)
    # Every read goes to the program: nothing is answered from a cache.
    desktop.set_cache_mask(Atspi.Cache.NONE)
    try:
        desktop.childCount
    except GLib.Error as e:
        skip("the AT-SPI registry does not answer (at-spi2-registryd): %s" % e.message)

    # Heard before the program starts, so it knows from the first that
    # someone listens.
    heard = []
    pyatspi.Registry.registerEventListener(
        lambda e: heard.append((e.type, e.source)),
            "object:property-change:accessible-value", "object:property-change:accessible-name")
    context = GLib.MainContext.default()

    def pump():
        while context.iteration(False):
            pass

    folder = os.path.join(work, "program")
    out = os.path.join(folder, "out")
    os.makedirs(out)
    shutil.copy2(opts.program, os.path.join(folder, "tarnick"))
    shutil.copy2(opts.profile, os.path.join(folder, "profile.txt"))
    # The window's Japanese texts, beside it as a portable copy's.
    shutil.copy2(os.path.join(os.path.dirname(opts.profile), "tarnick_ja.qm"), folder)
    for name in ("ffmpeg", "ffprobe"):
        shutil.copy2(opts.encoder, os.path.join(folder, name))
    with open(os.path.join(folder, "Tarnick.ini"), "w", encoding="utf-8") as ini:
        ini.write("[SET]\nM_LEFT=20\nM_TOP=20\n[SET1]\nC0=1\nC1=15\nC2=384\nC3=3\nC4=64\n"
                  "C5=1\n[SET2]\nC11=%s\nC12=0\nC13=1\nC14=1\n" % out)
    sources = []
    for name in ("a.avi", "b.avi"):
        sources.append(os.path.join(folder, name))
        with open(sources[-1], "wb") as f:
            f.write(b"v" * 50000)

    # The described Japanese window, whatever the caller's locale.
    env = {k: v for k, v in os.environ.items() if k != "LC_ALL"}
    env = dict(env, LC_MESSAGES="ja_JP.UTF-8", LANGUAGE="ja",
               QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               FAKE_FFMPEG_LOG=os.path.join(folder, "encoder-runs.log"),
               # Slow enough that the progress can be read while it runs.
               FAKE_FFMPEG_WRITE_MS="1500")
    program = subprocess.Popen([os.path.join(folder, "tarnick")] + sources, cwd=folder, env=env)
    processes.append(program)

    def app():
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            try:
                if a is not None and a.get_process_id() == program.pid:
                    return a
            except GLib.Error:
                pass
        return None

    application = wait_for(app, 30, pump)
    check(application is not None, "the program is on the accessibility bus")

    def frames():
        found = []
        for i in range(application.childCount):
            c = application.getChildAtIndex(i)
            if c is not None and c.getRole() == pyatspi.ROLE_FRAME:
                found.append(c)
        return found

    def find(root, pred):
        return pyatspi.findDescendant(root, pred, breadth_first=True)

    def named(role, name):
        return lambda a: a is not None and a.getRoleName() == role and a.name == name

    # The main window: the frame with the start button.
    main = wait_for(lambda: next((f for f in frames() if find(f, named("push button", START))),
                                 None), 20, pump)
    check(main is not None, "the main window shows its start button by name")
    for role, name in EXPECTED_CONTROLS:
        check(find(main, named(role, name)) is not None, "a %s named %s" % (role, name))

    # Moving by word, sentence and line in every text field, as a screen
    # reader does on End and Ctrl+Left; each path starts with a slash.
    fields = []
    pyatspi.findAllDescendants(main, lambda a: a is not None and a.getRole() == pyatspi.ROLE_TEXT
                               and "Text" in pyatspi.listInterfaces(a) and fields.append(a))
    check(fields, "the window has text fields (%d)" % len(fields))
    for field in fields:
        read_by_pieces(field, pyatspi, GLib)
    check(any(f.queryText().getText(0, -1) == out for f in fields),
          "the output folder's field holds its path")

    # The sample rate is read in Hz, and Increase raises it.
    rate = find(main, named("slider", SAMPLE_RATE))
    hz = rate.queryValue().currentValue
    check(hz in (24000, 41000, 44100, 48000) and rate.description == "%d Hz" % hz,
          "the sample rate reads in Hz (%g, %r)" % (hz, rate.description))
    actions = rate.queryAction()
    names = [actions.getName(i).lower() for i in range(actions.nActions)]
    check("increase" in names, "the sample rate has an increase action (%s)" % names)
    actions.doAction(names.index("increase"))
    check(wait_for(lambda: rate.queryValue().currentValue > hz, 5, pump),
          "Increase raised the sample rate from %g (%g)" % (hz, rate.queryValue().currentValue))
    # A change of preset is told as a change of value, named by the preset.
    preset = find(main, lambda a: a is not None and a.getRole() == pyatspi.ROLE_COMBO_BOX
                  and "Value" in pyatspi.listInterfaces(a) and a.description == "おまかせ設定")
    check(preset is not None, "the preset list has a value")
    before = preset.name
    preset.queryValue().currentValue = preset.queryValue().currentValue + 1
    check(wait_for(lambda: preset.name != before and any(
        t.endswith("accessible-value") and s == preset for t, s in heard), 5, pump),
        "the change of preset was heard (%r -> %r)" % (before, preset.name))
    preset.queryValue().currentValue = preset.queryValue().currentValue - 1

    bar = find(main, named("spin button", VIDEO_KBPS))
    value = bar.queryValue()
    check(value.minimumValue < 512 < value.maximumValue,
          "the bit rate's range %g..%g holds 512" % (value.minimumValue, value.maximumValue))
    value.currentValue = 512
    check(wait_for(lambda: value.currentValue == 512, 5, pump),
          "the bit rate reads 512 after it was set (reads %g)" % value.currentValue)
    check(wait_for(lambda: any(t.endswith("accessible-value") and s == bar for t, s in heard), 5,
                   pump), "the change of value was heard")

    start = find(main, named("push button", START))
    check(start.getState().contains(pyatspi.STATE_ENABLED), "the start button is enabled")
    action = start.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("Press" in names, "the start button has a press action (%s)" % names)
    action.doAction(names.index("Press"))

    # The progress window: a frame of its own with a progress bar.
    def progress_bar():
        for f in frames():
            p = find(f, lambda a: a is not None and a.getRole() == pyatspi.ROLE_PROGRESS_BAR)
            if p is not None:
                return f, p
        return None

    shown = wait_for(progress_bar, 20, pump)
    check(shown is not None, "the progress window is in the tree with its progress bar")
    window, progress = shown
    cancel = find(window, named("push button", CANCEL))
    check(cancel is not None, "the progress window has its cancel button")
    check(window.name == "変換の進行状況", "the progress window is named as such (%r)"
          % window.name)
    seen = set()
    maximum = None

    def second_file():
        nonlocal maximum
        try:
            v = progress.queryValue()
            seen.add(int(v.currentValue))
            maximum = v.maximumValue
            return "b.avi" in progress.name and "2 件中 2 件目" in progress.name
        except GLib.Error:
            return False  # the window went meanwhile

    check(wait_for(second_file, 30, pump, 0.1),
          "the bar is named after the second file and its place (%r)" % progress.name)
    check(maximum == 100, "the progress is read in percent (maximum %s)" % maximum)
    check(any(0 < v < 50 for v in seen) and any(50 <= v < 100 for v in seen),
          "the share done moved within each file (values read %s)" % sorted(seen))
    check(any(t.endswith("accessible-value") and s == progress for t, s in heard),
          "the progress was announced")
    check(any(t.endswith("accessible-name") and s.getRoleName() == "label" for t, s in heard),
          "the labels' new names were heard")

    def ended():
        return (all(os.path.exists(os.path.join(out, n)) for n in ("a.mp4", "b.mp4"))
                and progress_bar() is None
                and start.getState().contains(pyatspi.STATE_ENABLED))

    check(wait_for(ended, 30, pump, 0.1),
          "the batch ended: both outputs there, the progress window gone, the start button "
          "enabled again")
    close = find(main, named("push button", CLOSE))
    check(close is not None, "the close button is named")
    action = close.queryAction()
    action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
    try:
        program.wait(15)
    except subprocess.TimeoutExpired:
        pass
    check(program.poll() is not None, "the program ended by its close button's action")
    with open(os.path.join(folder, "Tarnick.ini"), encoding="utf-8", errors="replace") as ini:
        saved = [line.strip() for line in ini]
    check("C2=512" in saved, "Tarnick.ini saved the bit rate set through AT-SPI (%s)" %
          [line for line in saved if line.startswith("C2=")])
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failed as e:
        print("FAILED: " + str(e))
        sys.exit(1)
