#!/usr/bin/env python3
"""Time from the windowed launcher's start to its alert window, on an error after the JVM exists.

The application folder names a main class that is not on the class path, so the launcher loads
the JVM library, creates the JVM, fails to find the class and shows the alert. On a virtual X
server of its own (no window manager), the benchmark takes two times per run from the moment it
starts the launcher: the alert window mapped (its MapNotify on the root window) and its text
drawn (the text box of the window's picture, read every 5 ms, shows the grey page and dark
text). Then it
closes the window as a window manager does and checks the status 1. Prints median, minimum and
maximum of both.

Several launchers can be compared in one run (--gui A --gui B, e.g. a build of another commit):
their runs take turns. Each is copied into an application folder of its own together with what
lies beside it for its alert (the alert program, or the alert module of earlier builds).

Expects an existing build (build/bin/gui-launcher, build/bin/launcher-alert); it builds nothing
itself.
"""

import argparse
import ctypes
import ctypes.util
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

BIN = os.path.join(common.REPO_ROOT, "build", "bin")
TITLE = b"Minimal example"
# Where the message begins in the 705x182 window.
TEXT_AREA = (129, 50, 280, 14)  # x, y, width, height: the start of the first line
# The alert box's #f5f5f5 as the pixel's colour bytes.
GREY_PIXEL = b"\xf5\xf5\xf5"
MAP_NOTIFY, CLIENT_MESSAGE = 19, 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("override_redirect", ctypes.c_int)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xmap", XMapEvent), ("xclient", XClientMessageEvent),
                ("pad", ctypes.c_long * 24)]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


def load_x11():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    return x11


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as reader:
        while not number.endswith(b"\n"):
            chunk = reader.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip().isdigit():
        server.kill()
        sys.exit("Xvfb did not start (run scripts/install-deps.sh)")
    return server, ":" + number.strip().decode()


# What a windowed launcher needs beside it to show its alert: its alert program, or, in earlier
# builds, its alert module.
ALERT_FILES = ("launcher-alert", "launcher-webview.so")


def alert_files(gui):
    found = [os.path.join(os.path.dirname(gui), name) for name in ALERT_FILES]
    found = [path for path in found if os.path.exists(path)]
    if not found:
        sys.exit("neither of %s beside %s" % (" and ".join(ALERT_FILES), gui))
    return found


def make_app(folder, gui, jdk):
    """An application folder whose main class is missing: the error comes after the JVM exists."""
    os.makedirs(folder)
    exe = os.path.join(folder, "alert")
    shutil.copy(gui, exe)
    for path in alert_files(gui):
        shutil.copy2(path, os.path.join(folder, os.path.basename(path)))
    os.symlink(jdk, os.path.join(folder, "jre64"))
    with open(exe + ".lap", "w") as f:
        f.write("kavri.main.class=bench.NoSuchMain\n")
    return exe


class Display:
    def __init__(self, x11, name):
        self.x11 = x11
        self.connection = x11.XOpenDisplay(name.encode())
        if not self.connection:
            sys.exit("cannot open display " + name)
        self.root = x11.XDefaultRootWindow(self.connection)
        x11.XSelectInput(self.connection, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        x11.XSync(self.connection, 0)
        self.fd = x11.XConnectionNumber(self.connection)

    def wait_for_map(self, process, deadline):
        """The alert window once it is mapped; None when the launcher ended or time ran out."""
        event = XEvent()
        while time.monotonic() < deadline and process.poll() is None:
            while self.x11.XPending(self.connection):
                self.x11.XNextEvent(self.connection, ctypes.byref(event))
                if event.type == MAP_NOTIFY:
                    name = ctypes.c_char_p()
                    window = event.xmap.window
                    if self.x11.XFetchName(self.connection, window, ctypes.byref(name)) and name.value:
                        title = name.value
                        self.x11.XFree(name)
                        if title == TITLE:
                            return window
            select.select([self.fd], [], [], 0.05)
        return None

    def text_drawn(self, window):
        x, y, w, h = TEXT_AREA
        image = self.x11.XGetImage(self.connection, window, x, y, w, h, ALL_PLANES, Z_PIXMAP)
        if not image:
            return False
        try:
            picture = image.contents
            step = picture.bits_per_pixel // 8
            row_bytes = picture.bytes_per_line
            data = ctypes.string_at(picture.data, row_bytes * h)
            grey = dark = 0
            for row in range(h):
                line = data[row * row_bytes:row * row_bytes + w * step]
                for at in range(0, len(line), step):
                    pixel = line[at:at + 3]
                    if pixel == GREY_PIXEL:
                        grey += 1
                    elif max(pixel) < 160:
                        dark += 1
            # An unpainted window is black: the page is there once its grey box is.
            return grey > w * h // 2 and dark > 50
        finally:
            image.contents.destroy_image(image)

    def close(self, window):
        event = XEvent()
        event.xclient.type = CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = self.x11.XInternAtom(self.connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = self.x11.XInternAtom(self.connection, b"WM_DELETE_WINDOW", 0)
        self.x11.XSendEvent(self.connection, window, 0, 0, ctypes.byref(event))
        self.x11.XFlush(self.connection)

    def disconnect(self):
        self.x11.XCloseDisplay(self.connection)


def one_run(x11, display_name, exe, timeout):
    """(seconds to the window mapped, seconds to its text drawn) of one launch."""
    display = Display(x11, display_name)
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "GDK_BACKEND")}
    env["DISPLAY"] = display_name
    try:
        start = time.monotonic()
        process = subprocess.Popen([exe], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   start_new_session=True)
        deadline = start + timeout
        window = display.wait_for_map(process, deadline)
        mapped = time.monotonic() - start
        if window is None:
            process.kill()
            sys.exit("no alert window appeared: %s" % process.communicate()[1].decode(errors="replace"))
        while not display.text_drawn(window):
            if time.monotonic() > deadline:
                process.kill()
                sys.exit("the alert's text was not drawn within %ss" % timeout)
            time.sleep(0.005)
        drawn = time.monotonic() - start
        display.close(window)
        _, err = process.communicate(timeout=timeout)
        if process.returncode != 1:
            sys.exit("the launcher ended with status %s:\n%s" % (process.returncode, err.decode()))
        return mapped, drawn
    finally:
        display.disconnect()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", "--runs", type=int, default=10, help="timed runs of each (10)")
    parser.add_argument("--warmup", type=int, default=1, help="untimed runs of each first (1)")
    parser.add_argument("--gui", action="append",
                        help="windowed launcher, repeatable (build/bin/gui-launcher)")
    parser.add_argument("--jdk", help="JDK 17 home (the machine's JDK 17)")
    parser.add_argument("--timeout", type=float, default=60, help="seconds one run may take (60)")
    args = parser.parse_args()

    guis = [common.find_launcher(gui) for gui in args.gui or [os.path.join(BIN, "gui-launcher")]]
    jdk = common.find_jdk(args.jdk)
    x11 = load_x11()
    tmp = tempfile.mkdtemp(prefix="launcher-alert-startup-")
    server, display_name = start_xvfb()
    try:
        exes = [make_app(os.path.join(tmp, "app%d" % n), gui, jdk) for n, gui in enumerate(guis)]
        for _ in range(args.warmup):
            for exe in exes:
                one_run(x11, display_name, exe, args.timeout)
        mapped = [[] for _ in exes]
        drawn = [[] for _ in exes]
        for _ in range(args.runs):
            for n, exe in enumerate(exes):
                m, d = one_run(x11, display_name, exe, args.timeout)
                mapped[n].append(m * 1000.0)
                drawn[n].append(d * 1000.0)
        print(f"Alert after a missing main class, JDK {jdk}, {args.runs} runs of each under Xvfb, "
              "taking turns")
        for n, gui in enumerate(guis):
            beside = ", ".join(os.path.basename(path) for path in alert_files(gui))
            print(f"  [{n}] {gui} with {beside}")
        print(f"{'from the start to':<22} {'':>4} {'median ms':>10} {'min ms':>8} {'max ms':>8}")
        for name, values in (("window mapped", mapped), ("text drawn", drawn)):
            for n, times in enumerate(values):
                print(f"{name:<22} {'[%d]' % n:>4} {common.median(times):>10.1f} {min(times):>8.1f} "
                      f"{max(times):>8.1f}")
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
