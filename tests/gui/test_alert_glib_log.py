"""Programs that use GLib's log themselves (through a JNI library of their own) around the alert.
GLib takes one log writer per process: a program that takes it, before main threw, while the
alert is up, once it is closed, or where no display is at hand, keeps it and gets its lines, and
the alert still shows and ends as usual. A line that a program thread logs in the words GDK uses for a lost display is not the
alert's loss: only its own display going away ends the alert."""

import os
import time
import unittest

import guitest
from test_alert_display_lost import EndsWell, Road, ServersOfTheirOwn, fatal_error_files
from test_alert_wayland import OnWayland, compositor
from test_program_end import content

# The test programs' JNI library (guitest.app.Natives).
PROGRAM_NATIVES = guitest._required("PROGRAM_NATIVES")

GLIB_LOG = "guitest.app.GlibLog"
GLIB_LOG_ROAD = Road("main threw", detail="Error occured while calling main method in Java class "
                                          "guitest/app/GlibLog")


def program_line(released_by):
    """What the program's writer records of the line the program logs once released."""
    return "glib guitest: logged once " + released_by


BY_THE_FILE = "the release file appeared"
BY_THE_SHUTDOWN = "the JVM's shutdown began"


def lines(path):
    return (content(path) or "").split("\n")


class OnServersOfTheirOwn(EndsWell, ServersOfTheirOwn, OnWayland):
    """Cases whose alerts open on an X server or a Wayland compositor of their own."""

    def program_app(self, main):
        """An app that runs `main` of app.jar with the test programs' JNI library at hand."""
        return guitest.jar_app(self, main, "-Dguitest.natives=" + PROGRAM_NATIVES)

    def open_on(self, desktop, app, *args):
        """Starts the launcher with `args` on a display server of the case's own, an X server
        ("X") or a Wayland compositor ("Wayland"), and waits until the alert's page is drawn.
        Returns (process, server, window id on X or None, what takes a new picture of the
        page)."""
        if desktop == "X":
            self.xvfb = self.server()
            process, window, geometry, _ = self.open_alert(app, *args)
            return process, self.xvfb, window, lambda: self.xvfb.screenshot().crop(*geometry)
        weston = compositor(self)
        process, _, _ = self.open_alert_on(app, weston, args=args)
        return process, weston, None, weston.screenshot

    def assertStillRunning(self, app, process, what):
        if process.poll() is not None:
            self.fail("the launcher ended %s: %r" % (what, app.finish(process)))

    def wait_for_line(self, app, process, path, line):
        """Waits until the file at `path` holds `line`; fails when the launcher ends first."""
        deadline = time.monotonic() + guitest.TIMEOUT
        while line not in lines(path):
            self.assertStillRunning(app, process, "before %r was recorded" % line)
            if time.monotonic() > deadline:
                self.fail("%r was not recorded: %r" % (line, content(path)))
            time.sleep(0.05)

    def assertMessageOnce(self, road, app, result):
        self.assertEqual(1, result.stderr.split("\n").count(road.message(app)), result)


class ProgramTakesTheLogWriter(OnServersOfTheirOwn):
    """The program takes GLib's writer before main throws ("writer-first"), or a thread of it
    takes it once released ("writer-when-released"); the thread then logs a line. The release
    comes while the alert is up (the test makes the release file), or once the alert is closed
    and the JVM's shutdown waits for that thread. No crash: the program's writer gets its line,
    the hook runs, the status is 1."""

    # (what the program does, what releases its thread)
    ON_X = [("writer-first", BY_THE_FILE), ("writer-first", BY_THE_SHUTDOWN),
            ("writer-when-released", BY_THE_FILE), ("writer-when-released", BY_THE_SHUTDOWN)]

    def assertEndedWithTheProgramsLine(self, app, record, released_by, result):
        self.assertEqual(1, result.status, result)
        self.assertEqual(1, lines(record).count(program_line(released_by)), content(record))
        self.assertEqual(1, lines(record).count("hook ran"), content(record))
        self.assertEqual([], fatal_error_files(app), result)

    def test_on_x(self):
        for mode, released_by in self.ON_X:
            with self.subTest(mode, released_by=released_by):
                app = self.program_app(GLIB_LOG)
                record = os.path.join(app.root, "record.txt")
                release = os.path.join(app.root, "release")
                process, _, window, _ = self.open_on("X", app, mode, record, release)
                if released_by == BY_THE_FILE:
                    guitest.touch(release)
                    self.wait_for_line(app, process, record, program_line(released_by))
                result = self.close_alert(app, process, window)
                self.assertEndedWithTheProgramsLine(app, record, released_by, result)

    def test_without_a_display(self):
        # The message goes to standard error; the thread is released by the shutdown.
        for mode in ("writer-first", "writer-when-released"):
            with self.subTest(mode):
                app = self.program_app(GLIB_LOG)
                record = os.path.join(app.root, "record.txt")
                result = app.run(mode, record, os.path.join(app.root, "release"))
                self.assertMessageOnce(GLIB_LOG_ROAD, app, result)
                self.assertEndedWithTheProgramsLine(app, record, BY_THE_SHUTDOWN, result)

    def test_on_wayland_the_compositor_goes_away(self):
        # The program holds GLib's writer of its own process.
        app = self.program_app(GLIB_LOG)
        record = os.path.join(app.root, "record.txt")
        release = os.path.join(app.root, "release")
        process, weston, _, _ = self.open_on("Wayland", app, "writer-first", record, release)
        guitest.touch(release)
        self.wait_for_line(app, process, record, program_line(BY_THE_FILE))
        weston.kill()
        result = app.finish(process)
        self.assertEndedWell(GLIB_LOG_ROAD, app, record, result)
        self.assertMessageOnce(GLIB_LOG_ROAD, app, result)
        self.assertEndedWithTheProgramsLine(app, record, BY_THE_FILE, result)


class ProgramLogsGdksLostDisplayLine(OnServersOfTheirOwn):
    """A program thread logs, through GLib's structured log, the very line GDK logs when it has
    lost its display, while the alert is up; the alert program holds GLib's writer of its own
    process. The alert stays up, and ends as usual: on X once closed, on Wayland once the
    compositor goes away (with the message on standard error)."""

    road = Road("main threw", detail=GLIB_LOG_ROAD.detail, record_after="logged\nhook ran\n")

    def test_the_alert_stays_up(self):
        for desktop in ("X", "Wayland"):
            with self.subTest(desktop):
                app = self.program_app(GLIB_LOG)
                record = os.path.join(app.root, "record.txt")
                release = os.path.join(app.root, "release")
                process, server, window, picture = self.open_on(
                    desktop, app, "gdk-line-when-released", record, release)
                guitest.touch(release)
                self.wait_for_line(app, process, record, "logged")
                # Whatever the line might set off has had time to.
                time.sleep(2)
                self.assertStillRunning(app, process, "after the program's line")
                self.wait_until_drawn(app, process, picture)
                if desktop == "X":
                    result = self.close_alert(app, process, window)
                    self.assertEqual(1, result.status, result)
                    self.assertEqual(self.road.record_after, content(record), result)
                    self.assertEqual([], fatal_error_files(app), result)
                else:
                    server.kill()
                    result = app.finish(process)
                    self.assertEndedWell(self.road, app, record, result)
                    self.assertMessageOnce(self.road, app, result)


if __name__ == "__main__":
    unittest.main()
