"""The Java program has a toolkit of its own on the alert's display: a Swing frame, whose AWT
thread keeps its own connection to the X server; JavaFX, whose thread runs GTK's loop; SWT,
which runs GTK's loop on the thread that made its display. The alert lives in a process of its
own, so the program's toolkit can take neither GTK, nor GLib's main context, nor the X
connection from it, nor it from the toolkit: whether the toolkit starts just before main
throws, is up when it throws, or starts while the alert is up, the alert is drawn and its
buttons work, the toolkit goes on, and closing the alert ends the launcher as after a closed
window (the program's threads are waited for, the hooks run, status 1), with nothing of the
message on standard error and no fault."""

import os
import time
import unittest

import guitest
from alert import AlertTest, centre
from test_alert_display_lost import ServersOfTheirOwn, fatal_error_files
from test_program_end import content

# Built only where the JavaFX jars are installed (empty otherwise).
FX_JAR = os.environ.get("FX_JAR", "")
JAVAFX_JARS = [jar for jar in os.environ.get("JAVAFX_JARS", "").split(":") if jar]
# Built only where SWT's jar is installed (empty otherwise).
SWT_APP_JAR = os.environ.get("SWT_APP_JAR", "")
SWT_JAR = os.environ.get("SWT_JAR", "")

# A launcher that hangs is stopped here.
RUN_TIMEOUT = 90


def thrown_message(main):
    return guitest.error_text("Error occured while calling main method in Java class "
                              + main.replace(".", "/"))


def lines(text):
    return text.split("\n")


def wait_until(process, done, timeout=guitest.TIMEOUT):
    """Polls done() until it is true, the process has ended or the time is up; then what done()
    gives."""
    deadline = time.monotonic() + timeout
    while not done() and process.poll() is None and time.monotonic() < deadline:
        time.sleep(0.05)
    return done()


SWING_MAIN = "guitest.app.SwingFrameThenThrow"

# Under the sanitizers, GTK's accessibility bridge, which forks to start a session bus here
# (there is none), can hang the child: the sanitizers' allocator is not fork-safe, and AWT's
# threads allocate all the while. Without the sanitizers glibc's allocator is.
SANITIZED_TOOLKIT = {"NO_AT_BRIDGE": "1"} if "ASAN_OPTIONS" in os.environ else None


class SwingFrameBesideTheAlert(ServersOfTheirOwn):
    """The X server goes away at spread moments once the alert is up beside the program's Swing
    frame (the default look-and-feel, no GTK of its own); AWT's thread meets the loss on its own
    connection too. Each run has a server of its own. Whether the shutdown hooks run is not
    asked here: once its display is gone, AWT's thread can hold up the JVM's other threads."""

    MOMENTS = (0.0, 0.2, 0.5, 0.8, 1.2, 1.7, 2.3, 3.0)
    # Each moment is tried this often: the two threads meet the loss in either order.
    ROUNDS = 5

    def test_the_message_comes_once_at_every_moment(self):
        message = thrown_message(SWING_MAIN)
        for moment in self.MOMENTS:
            for round_ in range(self.ROUNDS):
                with self.subTest(moment=moment, round=round_):
                    xvfb = self.server()
                    app = guitest.jar_app(self, SWING_MAIN)
                    process = app.start(display=xvfb.display, env=SANITIZED_TOOLKIT)
                    self.addCleanup(guitest._kill_group, process.pid)
                    if xvfb.wait_for_window(guitest.ALERT_TITLE, process) is None:
                        self.fail("no alert window appeared: %r" % app.finish(process))
                    # setVisible has returned; the server may map the frame a moment later.
                    if xvfb.wait_for_window("Swing frame", process, timeout=30) is None:
                        self.fail("the frame is not up: %r" % app.finish(process))
                    time.sleep(moment)
                    xvfb.kill()
                    result = app.finish(process, timeout=RUN_TIMEOUT)
                    self.assertEqual(1, result.status, result)
                    self.assertIn("frame shown\n", result.stdout, result)
                    self.assertEqual(1, lines(result.stderr).count(message), result)
                    self.assertEqual([], fatal_error_files(app), result)


class ProgramToolkitTest(AlertTest):
    """Helpers of the cases whose program runs a toolkit beside the alert."""

    # Where the JavaFX jars go: links in the jar folder, or option lines naming the module path.
    PLACES = ("class path", "module path")

    @staticmethod
    def place_javafx(app, place):
        """Lays the JavaFX jars where `place` says; returns the configuration lines that go with
        it."""
        if place == "class path":
            for jar in JAVAFX_JARS:
                os.symlink(jar, app.path("lib", os.path.basename(jar)))
            return []
        return ["--module-path=" + ":".join(JAVAFX_JARS),
                "--add-modules=javafx.controls,javafx.swing"]

    def javafx_app(self, main, place, *options):
        """An app that runs the JavaFX program `main` with its JavaFX jars at `place`."""
        if not FX_JAR:
            self.skipTest("the JavaFX jars are not installed")
        app = self.app()
        app.use_runtime()
        app.copy(guitest.APP_JAR, "lib/app.jar")
        app.copy(FX_JAR, "lib/fx.jar")
        app.configure("kavri.main.class=" + main, "kavri.classpath.jars.dir=lib",
                      *(self.place_javafx(app, place) + list(options)))
        return app

    def swt_app(self, main):
        """An app that runs the SWT program `main`, SWT's jar beside it on the class path."""
        if not SWT_APP_JAR:
            self.skipTest("SWT's jar is not installed")
        app = guitest.jar_app(self, main)
        app.copy(SWT_APP_JAR, "lib/swt-app.jar")
        os.symlink(SWT_JAR, app.path("lib", "swt.jar"))
        return app

    def wait_for_alert(self, app, process, xvfb):
        """open_alert() for a launcher already started on the server `xvfb`: (window id,
        geometry, layout) once its alert is drawn."""
        window = xvfb.wait_for_window(guitest.ALERT_TITLE, process)
        if window is None:
            self.fail("no alert window appeared: %r" % app.finish(process, RUN_TIMEOUT))
        geometry = xvfb.geometry(window)
        _, layout = self.wait_until_drawn(app, process, lambda: xvfb.screenshot().crop(*geometry))
        return window, geometry, layout

    def wait_for_record(self, app, process, record, count):
        """The record's lines once it holds `count` of them; fails when the launcher ends or the
        time is up first."""
        def recorded():
            return lines(content(record) or "")[:-1]
        wait_until(process, lambda: len(recorded()) >= count, RUN_TIMEOUT)
        found = recorded()
        if len(found) < count:
            self.fail("the program recorded %r: %r" % (found, app.finish(process, RUN_TIMEOUT)))
        return found

    def dismiss_and_release(self, app, process, dismiss, release, xvfb=None):
        """Dismisses the alert with dismiss(); once its window has gone, the launcher still waits
        for the program's thread, which ends once `release` exists. Returns the Result."""
        xvfb = xvfb or self.xvfb
        self.assertIsNone(process.poll(), "the launcher ended while its alert was open")
        dismiss()
        if not wait_until(process, lambda: xvfb.windows(guitest.ALERT_TITLE) == [], RUN_TIMEOUT):
            self.fail("the alert did not close: %r" % app.finish(process, RUN_TIMEOUT))
        self.assertIsNone(process.poll(), "the launcher ended before the program's thread: "
                          + app.stderr_so_far())
        guitest.touch(release)
        return app.finish(process, timeout=RUN_TIMEOUT)

    def expect_closed_alert_end(self, app, result, main):
        """The launcher ended as after a closed alert: status 1, nothing of the message on
        standard error, no fault."""
        self.assertEqual(1, result.status, result)
        self.assertNotIn(thrown_message(main), result.stderr, result)
        self.assertEqual([], fatal_error_files(app), result)

    def check_started_beside_the_alert(self, app, main, started, title, button):
        """For a program whose thread starts its toolkit once the alert is up (the arguments
        record, alert-up and end files): the toolkit starts and draws its window `title` (its
        first record line is `started`), the alert stays drawn, `button` ("primary" or
        "secondary") closes it, and the launcher ends once the program's thread has ended its
        toolkit. Returns the record's lines."""
        record, alert_up, end = (os.path.join(app.root, name)
                                 for name in ("record.txt", "alert-up", "end"))
        process, _, geometry, _ = self.open_alert(app, record, alert_up, end,
                                                  env=SANITIZED_TOOLKIT)
        guitest.touch(alert_up)
        self.assertEqual([started], self.wait_for_record(app, process, record, 1))
        self.assertNotEqual([], self.xvfb.windows(title), "the program's window is not up")
        _, layout = self.wait_until_drawn(app, process,
                                          lambda: self.xvfb.screenshot().crop(*geometry))
        x, y = centre(getattr(layout, button))
        result = self.dismiss_and_release(
            app, process, lambda: self.xvfb.click(geometry[0] + x, geometry[1] + y), end)
        self.expect_closed_alert_end(app, result, main)
        return lines(content(record))[:-1]


FX_STAGE_MAIN = "guitest.app.FxStageThenThrow"
FX_TITLE = "JavaFX stage"
# SWT on GTK puts a blank after the text a program gives its shell's title.
SWT_TITLE = "SWT shell "


class JavaFxStageBesideTheAlert(ProgramToolkitTest):
    """A JavaFX program (JavaFX 11 on the JDK 17) shows a stage, whose toolkit's thread runs
    GTK's loop, when main throws: the alert appears beside the stage, which stays up. Once the
    alert is closed, the JVM waits for the program, which closes its stage and ends its toolkit;
    the shutdown hook runs and the status is 1."""

    def test_the_alert_appears_beside_the_stage(self):
        for place in self.PLACES:
            with self.subTest(place):
                app = self.javafx_app(FX_STAGE_MAIN, place)
                record = os.path.join(app.root, "record.txt")
                release = os.path.join(app.root, "release")
                process, window, _, _ = self.open_alert(app, record, release,
                                                        env=SANITIZED_TOOLKIT)
                self.assertEqual("stage shown\n", content(record))
                self.assertNotEqual([], self.xvfb.windows(FX_TITLE), "the stage is not up")
                self.assertNotIn(thrown_message(FX_STAGE_MAIN), app.stderr_so_far())
                result = self.dismiss_and_release(
                    app, process, lambda: self.xvfb.close_window(window), release)
                self.expect_closed_alert_end(app, result, FX_STAGE_MAIN)
                self.assertEqual("stage shown\nstage closed\nhook ran\n", content(record), result)


FX_START_MAIN = "guitest.app.FxStartThenThrow"


class JavaFxStartingWhenMainThrows(ProgramToolkitTest, ServersOfTheirOwn):
    """A JavaFX program starts its toolkit and throws from main at once, so that the alert
    starts while JavaFX's thread is still on its way into GTK's loop: by Platform.startup, by a
    JFXPanel (JavaFX inside Swing), and on GTK 2. The alert is drawn, JavaFX's thread runs its
    loop, and once the alert is closed and the program has ended its toolkit the launcher ends
    with status 1. The moment the two meet is a race: each way runs several times, two launchers
    at a time (each on an X server of its own), as a busy machine makes the race likelier."""

    # (name, how the program starts the toolkit, option lines, the GTK the toolkit loads)
    WAYS = [("Platform.startup", "startup", (), "3"),
            ("JFXPanel", "panel", (), "3"),
            ("GTK 2 asked for", "startup", ("-Djdk.gtk.version=2",), "2")]
    PAIRS = 2

    def test_the_alert_is_drawn_while_javafx_starts(self):
        servers = (self.server(), self.server())
        for name, how, options, gtk in self.WAYS:
            for place in self.PLACES:
                for pair in range(self.PAIRS):
                    with self.subTest(way=name, place=place, pair=pair):
                        runs = []
                        try:
                            for xvfb in servers:
                                app = self.javafx_app(FX_START_MAIN, place, *options)
                                record = os.path.join(app.root, "record.txt")
                                release = os.path.join(app.root, "release")
                                process = app.start(record, release, how, display=xvfb.display,
                                                    env=SANITIZED_TOOLKIT)
                                runs.append((app, process, xvfb, record, release))
                            for app, process, xvfb, record, release in runs:
                                window, _, _ = self.wait_for_alert(app, process, xvfb)
                                self.assertEqual(["toolkit running gtk=" + gtk],
                                                 self.wait_for_record(app, process, record, 1))
                                result = self.dismiss_and_release(
                                    app, process, lambda: xvfb.close_window(window), release,
                                    xvfb)
                                self.expect_closed_alert_end(app, result, FX_START_MAIN)
                                self.assertEqual("toolkit running gtk=%s\ntoolkit ended\nhook ran\n"
                                                 % gtk, content(record), result)
                        finally:
                            for run in runs:
                                guitest._kill_group(run[1].pid)


class ToolkitStartedWhileTheAlertIsUp(ProgramToolkitTest):
    """main starts a thread and throws; once the alert is up, that thread starts JavaFX or SWT
    and draws a window with it. The program's toolkit starts and draws beside the alert (no
    fault, no "Invalid thread access"), the alert stays drawn and its buttons work, and the
    launcher ends with status 1 once the program has ended its toolkit."""

    def test_javafx(self):
        main = "guitest.app.FxStartAfterThrow"
        for place in self.PLACES:
            with self.subTest(place):
                app = self.javafx_app(main, place)
                self.assertEqual(["stage shown gtk=3", "toolkit ended", "hook ran"],
                                 self.check_started_beside_the_alert(
                                     app, main, "stage shown gtk=3", FX_TITLE, "primary"))

    def test_swt(self):
        main = "guitest.app.SwtDisplayAfterThrow"
        app = self.swt_app(main)
        self.assertEqual(["shell painted", "display disposed", "hook ran"],
                         self.check_started_beside_the_alert(
                             app, main, "shell painted", SWT_TITLE, "secondary"))


class SwtDisplayDisposedBeforeTheThrow(ProgramToolkitTest):
    """An SWT program made its display on the thread that runs main, drew a shell with it and
    disposed it before main threw: SWT's loop no longer runs. The alert is drawn, and a click on
    either button ends the launcher with status 1."""

    MAIN = "guitest.app.SwtDisplayThenThrow"

    def test_the_alert_is_drawn_and_its_buttons_work(self):
        for button in ("primary", "secondary"):
            with self.subTest(button):
                app = self.swt_app(self.MAIN)
                record = os.path.join(app.root, "record.txt")
                process, _, geometry, layout = self.open_alert(app, record, env=SANITIZED_TOOLKIT)
                self.assertEqual("shell painted\ndisplay disposed\n", content(record))
                self.assertGreater(layout.text_pixels, 500, layout)
                result = self.click_button(app, process, geometry, getattr(layout, button))
                self.expect_closed_alert_end(app, result, self.MAIN)
                self.assertEqual("shell painted\ndisplay disposed\nhook ran\n", content(record),
                                 result)


if __name__ == "__main__":
    unittest.main()
