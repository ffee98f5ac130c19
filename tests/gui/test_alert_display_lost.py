"""The X server goes away while the alert opens or is open (the session ends, a forwarded
connection drops): the message goes to standard error at once, and the launcher then ends as after
a closed window, status 1, after the program's other threads and its shutdown hooks; never by a
signal, and without a fatal-error file of the JVM."""

import glob
import os
import signal
import time
import unittest

import alert
import guitest
from alert import AlertTest
from test_program_end import CALL_FAILED, THROWER, THROWN, content

# Preloaded into the launcher and its alert program: the connection to the X server is cut when
# the process asks the server about the extension named by LOSE_DISPLAY_AT.
DISPLAY_LOST_AT = guitest._required("DISPLAY_LOST_AT")


class ServersOfTheirOwn(AlertTest):
    """Cases that start the X servers they need, rather than share the class's."""

    @classmethod
    def setUpClass(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        pass

    def server(self):
        xvfb = guitest.Xvfb()
        xvfb.start()
        self.addCleanup(xvfb.stop)
        return xvfb


class DisplayLost(ServersOfTheirOwn):
    """Each case kills an X server of its own."""

    def setUp(self):
        self.xvfb = self.server()

    def wait_for_stderr(self, app, process, text):
        """Standard error so far, once it ends with `text` or the process has ended."""
        deadline = time.monotonic() + guitest.TIMEOUT
        while True:
            so_far = app.stderr_so_far()
            if so_far.endswith(text) or process.poll() is not None or time.monotonic() > deadline:
                return so_far
            time.sleep(0.1)

    def test_error_before_the_jvm_exists(self):
        app = self.app()
        process, _, _, _ = self.open_alert(app)
        self.xvfb.kill()
        self.expect_message_on_standard_error(app, app.finish(process))

    def test_error_after_main_threw(self):
        app = self.app()
        app.use_runtime()
        app.copy(guitest.PROBE_JAR, "lib/probe.jar")
        record = os.path.join(app.root, "record.txt")
        release = os.path.join(app.root, "release")
        app.configure("kavri.main.class=" + THROWER, "kavri.classpath.jars.dir=lib",
                      "-Dhookthrower.release=" + release)
        process, _, _, _ = self.open_alert(app, record)
        self.xvfb.kill()
        # The message comes at once, while the waiting worker still holds the JVM up.
        message = guitest.error_text(CALL_FAILED) + "\n"
        stderr = self.wait_for_stderr(app, process, message)
        self.assertIsNone(process.poll(), "the launcher did not wait for the worker: %r" % stderr)
        self.assertTrue(stderr.endswith(message), stderr)
        self.assertIsNone(content(record))
        guitest.touch(release)
        result = app.finish(process)
        self.assertEqual(1, result.status, result)
        labels, rest = guitest.split_timing(result.stdout)
        self.assertEqual(guitest.PLAIN_TIMING, labels, result)
        self.assertEqual("HookThrower started\n", rest, result)
        self.assertTrue(result.stderr.startswith(THROWN), result)
        self.assertTrue(result.stderr.endswith(message), result)
        self.assertEqual("worker finished\nhook ran\n", content(record))


def fatal_error_files(app):
    """The JVM's fatal-error files, and core files, the launcher left in the application's
    folders."""
    return [path for pattern in ("hs_err_pid*.log", "core", "core.*")
            for path in glob.glob(os.path.join(app.root, "**", pattern), recursive=True)]


def lose_display_at(extension):
    """The environment that makes the launcher's connection break when it asks the server about
    `extension`."""
    env = {"LD_PRELOAD": DISPLAY_LOST_AT, "LOSE_DISPLAY_AT": extension}
    if "ASAN_OPTIONS" in os.environ:
        # The preloaded library comes before the sanitizers' runtime.
        env["ASAN_OPTIONS"] = os.environ["ASAN_OPTIONS"] + ":verify_asan_link_order=0"
    return env


class Road:
    """One way to the alert: an app whose launch fails there, the text on standard output after
    which the error is raised (None: at once), and what its end must show."""

    def __init__(self, name, main=None, detail=None, mark=None, record_after=None):
        self.name, self.main, self.detail, self.mark = name, main, detail, mark
        self.record_after = record_after

    def app(self, test):
        app = test.app()
        if self.main is not None:
            app.use_runtime()
            app.copy(guitest.PROBE_JAR, "lib/probe.jar")
            app.configure("kavri.main.class=" + self.main, "kavri.classpath.jars.dir=lib")
        return app

    def message(self, app):
        return guitest.error_text(self.detail or "Could not open file " + app.config)


ROADS = [
    Road("before the JVM: no configuration file"),
    Road("after the JVM started: no such main class", main="guitest.app.Missing",
         detail="Error occurred while attempting to find Java class guitest/app/Missing",
         mark="Initialize JVM in"),
    Road("main threw", main=THROWER, detail=CALL_FAILED, mark="HookThrower started",
         record_after="worker finished\nhook ran\n"),
]


class EndsWell:
    """The checks every run whose display went away must pass."""

    def start(self, road, app, record, display, env=None):
        process = app.start(record, display=display, env=env)
        self.addCleanup(guitest._kill_group, process.pid)
        return process

    def wait_for_mark(self, road, app, process):
        deadline = time.monotonic() + guitest.TIMEOUT
        while road.mark is not None and road.mark not in app.stdout_so_far():
            if process.poll() is not None or time.monotonic() > deadline:
                break
            time.sleep(0.005)

    def assertEndedWell(self, road, app, record, result):
        self.assertEqual(1, result.status, result)
        self.assertIn(road.message(app), result.stderr.split("\n"), result)
        self.assertEqual([], fatal_error_files(app), result)
        if road.record_after is not None:
            self.assertEqual(road.record_after, content(record), result)


class DisplayLostWhileTheAlertOpens(EndsWell, ServersOfTheirOwn):
    """The server is ended at spread moments from the error on: before the toolkit connects,
    while it opens the display and probes OpenGL, while the page's process starts, and once the
    alert is up. Each run has a server of its own."""

    MOMENTS = (0.0, 0.1, 0.2, 0.3, 0.45, 0.6, 0.8, 1.1)

    def test_every_moment_ends_well(self):
        for road in ROADS:
            for sig in (signal.SIGKILL, signal.SIGTERM):
                for moment in self.MOMENTS:
                    with self.subTest(road.name, signal=sig.name, moment=moment):
                        xvfb = self.server()
                        app = road.app(self)
                        record = os.path.join(app.root, "record.txt")
                        process = self.start(road, app, record, xvfb.display)
                        self.wait_for_mark(road, app, process)
                        time.sleep(moment)
                        xvfb.kill(sig)
                        self.assertEndedWell(road, app, record, app.finish(process))


class DisplayLostAtAQuestion(EndsWell, ServersOfTheirOwn):
    """The connection is cut at the moment the process asks the server about an extension, so
    that the moments a timed end hits only now and then are hit every time. Each question is
    tried on a fresh server, where GDK probes OpenGL while it opens the display, and on one where
    an earlier program left GDK's findings on the root window, so that the probe comes later."""

    # (the extension, who asks about it while the toolkit starts)
    QUESTIONS = [
        ("XKEYBOARD", "Xlib, while it connects"),
        ("RANDR", "GDK, while it opens the display"),
        ("XInputExtension", "GDK, while it opens the display"),
        ("GLX", "GDK, as it probes OpenGL"),
        ("MIT-SHM", "the GL library, which takes the missing answer for a real one"),
    ]

    def probed_server(self):
        """A server on which an alert has been shown and closed."""
        self.xvfb = self.server()
        app = self.app()
        process, window, _, _ = self.open_alert(app)
        self.assertEqual(1, self.close_alert(app, process, window).status)
        self.assertTrue(self.xvfb.has_atom("GDK_VISUALS"), "GDK left no findings on the server")
        return self.xvfb

    def test_every_question_ends_well(self):
        probed = self.probed_server()
        for server in ("fresh", "probed"):
            for road in ROADS:
                for extension, asker in self.QUESTIONS:
                    with self.subTest(road.name, server=server, extension=extension,
                                      asker=asker):
                        xvfb = self.server() if server == "fresh" else probed
                        app = road.app(self)
                        record = os.path.join(app.root, "record.txt")
                        process = self.start(road, app, record, xvfb.display,
                                             lose_display_at(extension))
                        self.assertEndedWell(road, app, record, app.finish(process))


class LibraryExitHandlers(EndsWell, ServersOfTheirOwn):
    """The alert program meets its lost display inside Xlib, which holds the display's lock. A
    library's exit handler that waits for a thread using that display (the GL library's joins its
    workers) would wait there for good, so the alert program ends without the exit handlers of
    its libraries, and the launcher's end follows."""

    def test_an_exit_handler_that_waits_for_the_display(self):
        for road in ROADS:
            with self.subTest(road.name):
                xvfb = self.server()
                app = road.app(self)
                record = os.path.join(app.root, "record.txt")
                # No question cuts the connection here: the server is killed once the alert is up.
                env = dict(lose_display_at(""), EXIT_HANDLER_USES_DISPLAY="1")
                process = self.start(road, app, record, xvfb.display, env)
                if xvfb.wait_for_window(guitest.ALERT_TITLE, process) is None:
                    self.fail("no alert window appeared: %r" % app.finish(process))
                xvfb.kill()
                self.assertEndedWell(road, app, record, app.finish(process, timeout=60))


BUSY_SHUTDOWN = "guitest.app.BusyShutdown"


class JavaShutdownWhereTheToolkitStarts(EndsWell, ServersOfTheirOwn):
    """The connection breaks while the alert's toolkit starts, so the launcher's end follows at
    once: the JVM's shutdown runs a lot of Java code (2000 allocating hooks, a long delete-on-exit
    list, an allocating daemon thread, a small young generation), and every fault the JVM takes
    in it must reach the JVM. On each JDK."""

    # Questions asked while the toolkit starts (Xlib connecting, GDK opening the display),
    # before the GL probe.
    QUESTIONS = ("XKEYBOARD", "RANDR", "XInputExtension")

    def test_the_shutdown_keeps_its_faults(self):
        road = Road("main threw, busy shutdown",
                    detail="Error occured while calling main method in Java class "
                           "guitest/app/BusyShutdown",
                    record_after="hooks ran 2000\n")
        for home in guitest.JDKS:
            for extension in self.QUESTIONS:
                with self.subTest(jdk=home, extension=extension):
                    xvfb = self.server()
                    app = guitest.jar_app(self, BUSY_SHUTDOWN, "-XX:+UseSerialGC", "-Xmn2m",
                                          home=home)
                    record = os.path.join(app.root, "record.txt")
                    process = self.start(road, app, record, xvfb.display,
                                         lose_display_at(extension))
                    result = app.finish(process, timeout=120)
                    self.assertEndedWell(road, app, record, result)
                    self.assertEqual(1, result.stderr.count(road.message(app)), result)


class OpenGlProbeChangesNoPixel(ServersOfTheirOwn):
    """On a fresh server GDK probes OpenGL while it opens the display; on a server that an earlier
    program probed, the first window that draws with OpenGL makes it. The page is drawn the same
    either way, to the pixel, under each font set (both pictures are drawn with the same fonts
    and settings, so nothing may differ). Each font set has a server of its own."""

    def test_same_pixels_with_either_probe(self):
        for fonts, family in alert.FONT_RUNS:
            with self.subTest(fonts=fonts):
                env = alert.font_environment(self, family)
                self.xvfb = self.server()
                app = self.app()
                pictures = []
                for server in ("fresh", "probed"):
                    self.assertEqual(server == "probed", self.xvfb.has_atom("GDK_VISUALS"),
                                     server)
                    process, window, (x, y, width, height), _ = self.open_alert(app, env=env)
                    pictures.append(self.xvfb.screenshot().crop(x, y, width, height))
                    self.assertEqual(1, self.close_alert(app, process, window).status)
                fresh, probed = pictures
                self.assertEqual((fresh.width, fresh.height), (probed.width, probed.height))
                differing = sum(1 for a, b in zip(fresh.pixels, probed.pixels) if a != b)
                self.assertEqual(0, differing, "bytes that differ between the two pictures")


class JvmFaultsWhileTheToolkitStarts(AlertTest):
    """While the alert's toolkit starts and is up, the JVM's own faults in its threads (safepoint
    polls, null checks in compiled code) reach the JVM."""

    def test_the_jvm_keeps_its_own_faults(self):
        # A small young generation: collections, and their stops, every few rounds.
        app = guitest.jar_app(self, "guitest.app.FaultingWorker", "-Xmn2m")
        record = os.path.join(app.root, "record.txt")
        release = os.path.join(app.root, "release")
        process, window, _, _ = self.open_alert(app, record, release)
        guitest.touch(release)
        result = self.close_alert(app, process, window)
        self.assertEqual(1, result.status, result)
        self.assertEqual("worker finished, nulls seen\n", content(record), result)
        self.assertEqual([], fatal_error_files(app), result)


if __name__ == "__main__":
    unittest.main()
