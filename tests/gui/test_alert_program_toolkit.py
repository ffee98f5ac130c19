"""The Java program has a toolkit of its own on the alert's display when main throws: a Swing
frame, whose AWT thread keeps its own connection to the X server, or a JavaFX stage, whose
thread runs GTK's loop. The message still reaches the user exactly once, the process is never
ended by the program's toolkit or by a fault, and it ends with status 1."""

import os
import time
import unittest

import guitest
from alert import AlertTest
from test_alert_display_lost import ServersOfTheirOwn, fatal_error_files
from test_program_end import content

# Built only where the JavaFX jars are installed (empty otherwise).
FX_JAR = os.environ.get("FX_JAR", "")
JAVAFX_JARS = [jar for jar in os.environ.get("JAVAFX_JARS", "").split(":") if jar]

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
                    app = self.app()
                    app.use_runtime()
                    app.copy(guitest.APP_JAR, "lib/app.jar")
                    app.configure("kavri.main.class=" + SWING_MAIN, "kavri.classpath.jars.dir=lib")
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


FX_MAIN = "guitest.app.FxStageThenThrow"
FX_TITLE = "JavaFX stage"


class JavaFxStageBesideTheAlert(AlertTest):
    """A JavaFX program (JavaFX 11 on the JDK 17) has started its toolkit, whose thread runs
    GTK's loop, and shows a stage when main throws. The launcher must not start GTK on its own
    thread beside that loop: no alert appears, the message goes to standard error once, and the
    process goes on while the stage is up. Once the program closes its stage and ends its
    toolkit, the JVM shuts down (the shutdown hook runs) and the status is 1."""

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
        return ["--module-path=" + ":".join(JAVAFX_JARS), "--add-modules=javafx.controls"]

    def test_no_alert_beside_the_program_toolkit(self):
        if not FX_JAR:
            self.skipTest("the JavaFX jars are not installed")
        message = thrown_message(FX_MAIN)
        for place in self.PLACES:
            with self.subTest(place):
                app = self.app()
                app.use_runtime()
                app.copy(guitest.APP_JAR, "lib/app.jar")
                app.copy(FX_JAR, "lib/fx.jar")
                app.configure("kavri.main.class=" + FX_MAIN, "kavri.classpath.jars.dir=lib",
                              *self.place_javafx(app, place))
                record = os.path.join(app.root, "record.txt")
                release = os.path.join(app.root, "release")
                process = app.start(record, release, display=self.xvfb.display)
                self.addCleanup(guitest._kill_group, process.pid)
                seen = wait_until(process, lambda: message in lines(app.stderr_so_far()),
                                  RUN_TIMEOUT)
                if not seen or process.poll() is not None:
                    self.fail("the launcher ended, or gave no message, while the stage was up: %r"
                              % app.finish(process, RUN_TIMEOUT))
                # A couple of seconds on, the stage is still up and no alert has joined it.
                time.sleep(2)
                self.assertIsNone(process.poll(), "the launcher ended while the stage was up: "
                                  + app.stderr_so_far())
                self.assertEqual("stage shown\n", content(record))
                self.assertNotEqual([], self.xvfb.windows(FX_TITLE), "the stage is not up")
                self.assertEqual([], self.xvfb.windows(guitest.ALERT_TITLE))
                guitest.touch(release)
                result = app.finish(process, timeout=RUN_TIMEOUT)
                self.assertEqual(1, result.status, result)
                self.assertEqual("stage shown\nstage closed\nhook ran\n", content(record), result)
                self.assertEqual(1, lines(result.stderr).count(message), result)
                self.assertEqual([], fatal_error_files(app), result)


if __name__ == "__main__":
    unittest.main()
