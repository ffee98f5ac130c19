"""The JVM ends the process by itself (Runtime.halt, System.exit, the handler of SIGTERM or
SIGINT) while the launcher shows or ends its alert: after main threw and the display went away,
while the launcher's end waits for the program's threads and runs its shutdown hooks; or while
the alert opens or is up, with the display in place. The process then ends with the status the
JVM gives, never hangs nor crashes, and the message still reaches standard error exactly once."""

import os
import signal
import time
import unittest

import guitest
from alert import AlertTest
from test_alert_display_lost import ServersOfTheirOwn, fatal_error_files, lose_display_at
from test_alert_program_toolkit import lines, thrown_message, wait_until
from test_alert_wayland import compositor
from test_program_end import content

MAIN = "guitest.app.ExitDuringEnd"
MESSAGE = thrown_message(MAIN)
# A launcher whose end hangs is stopped here.
RUN_TIMEOUT = 60


class Way:
    """One way for the JVM to end the process by itself during the end: the program's
    arguments after the record file, what the test does once the message is out, the statuses
    the JVM may end with and what the record then holds."""

    def __init__(self, name, way, statuses, record, release=False, sig=None):
        self.name, self.way, self.statuses, self.record = name, way, statuses, record
        self.release, self.sig = release, sig

    def arguments(self, app):
        args = [os.path.join(app.root, "record.txt"), self.way]
        if self.release:
            args.append(os.path.join(app.root, "release"))
        return args

    def act(self, test, app, process):
        """What the test does once the message is on standard error."""
        if self.release:
            guitest.touch(os.path.join(app.root, "release"))
        if self.sig is not None:
            record = os.path.join(app.root, "record.txt")
            if not wait_until(process, lambda: "hook started\n" == content(record), RUN_TIMEOUT):
                test.fail("the shutdown hook did not start: %r" % app.finish(process, RUN_TIMEOUT))
            os.kill(process.pid, self.sig)


def signal_statuses(sig):
    """The statuses the JVM ends with when `sig` comes while a shutdown hook runs after main
    threw: its handler's exit waits for the hooks, then halts with 128 + the signal's number,
    racing the end after the uncaught exception, which gives 1."""
    return {1, 128 + sig}


HALT_IN_HOOK = Way("a shutdown hook halts with 4", "halt-in-hook", {4}, "hook started\n")
# The thread exits once the test has seen the message: the display went away before.
EXIT_FROM_THREAD = Way("a thread calls System.exit(7)", "exit-from-thread", {7}, "hook ran\n",
                       release=True)
WAYS = [
    HALT_IN_HOOK,
    EXIT_FROM_THREAD,
    Way("SIGTERM while a hook runs", "hook-waits", signal_statuses(signal.SIGTERM),
        "hook started\nhook saw SIGTERM handler\n", sig=signal.SIGTERM),
    Way("SIGINT while a hook runs", "hook-waits", signal_statuses(signal.SIGINT),
        "hook started\nhook saw SIGINT handler\n", sig=signal.SIGINT),
]


def exit_app(test):
    return guitest.jar_app(test, MAIN)


class SignalsReachTheJvm:
    """The signal cases need the JVM's handlers of SIGINT and SIGTERM: the JVM sets none for a
    signal that its process starts with ignored, as a shell's background job does with SIGINT.
    A handler in this process makes the launchers it starts begin with the default."""

    def setUp(self):
        super().setUp()
        previous = signal.signal(signal.SIGINT, signal.default_int_handler)
        self.addCleanup(signal.signal, signal.SIGINT, previous)


class SignalStatusesOfJava(SignalsReachTheJvm, guitest.GuiTest):
    """The JDK's own java, running the same program, ends with one of the statuses the signal
    cases allow, after the same record."""

    def test_java_gives_such_a_status(self):
        java = os.path.join(guitest.JDK_HOME, "bin", "java")
        for way in WAYS:
            if way.sig is None:
                continue
            with self.subTest(way.name):
                app = self.app()
                command = [java, "-cp", guitest.APP_JAR, MAIN] + way.arguments(app)
                process = app.start_program(command)
                self.addCleanup(guitest._kill_group, process.pid)
                way.act(self, app, process)
                result = app.finish(process, timeout=RUN_TIMEOUT)
                self.assertIn(result.status, way.statuses, result)
                self.assertEqual(way.record, content(way.arguments(app)[0]), result)


class EndsAsTheJvmSays(SignalsReachTheJvm):
    """Starting a run, and the checks of every run."""

    def start_on(self, app, way, display=None, env=None):
        process = app.start(*way.arguments(app), display=display, env=env)
        self.addCleanup(guitest._kill_group, process.pid)
        return process

    def act_on_the_message(self, app, way, process):
        """Once the message is on standard error, does what the way needs."""
        if not wait_until(process, lambda: MESSAGE in lines(app.stderr_so_far()), RUN_TIMEOUT):
            self.fail("no message on standard error: %r" % app.finish(process, RUN_TIMEOUT))
        way.act(self, app, process)

    def assertEndedAsTheJvmSays(self, app, way, result):
        self.assertIn(result.status, way.statuses, result)
        self.assertEqual(1, lines(result.stderr).count(MESSAGE), result)
        self.assertEqual(way.record, content(way.arguments(app)[0]), result)
        self.assertEqual([], fatal_error_files(app), result)


class JvmExitAfterTheDisplayWentAway(EndsAsTheJvmSays, ServersOfTheirOwn):
    """After main threw, the alert's display goes away, and the JVM ends the process by itself
    while the launcher's end runs (it waits for the program's thread, or runs the hooks). Each
    run has a server of its own; the connection is cut where the toolkit starts (Xlib connecting,
    GDK opening the display), or the server is killed once the alert is up. With an exit handler
    of a library that waits for a thread using the display (as the GL library's joins its
    workers), too."""

    # (the cut, the extension at whose question the stand-in cuts it; None: the server is
    # killed once the alert is up)
    CUTS = [("Xlib connecting", "XKEYBOARD"), ("GDK opening the display", "RANDR"),
            ("server killed once the alert is up", None)]

    def test_the_jvm_ends_the_process(self):
        for cut, extension in self.CUTS:
            for exit_handler in (False, True):
                for way in WAYS:
                    with self.subTest(way.name, cut=cut, exit_handler=exit_handler):
                        xvfb = self.server()
                        app = exit_app(self)
                        env = None
                        if extension is not None or exit_handler:
                            env = lose_display_at(extension or "")
                        if exit_handler:
                            env["EXIT_HANDLER_USES_DISPLAY"] = "1"
                        process = self.start_on(app, way, xvfb.display, env)
                        if extension is None:
                            if xvfb.wait_for_window(guitest.ALERT_TITLE, process) is None:
                                self.fail("no alert window appeared: %r"
                                          % app.finish(process, RUN_TIMEOUT))
                            xvfb.kill()
                        self.act_on_the_message(app, way, process)
                        self.assertEndedAsTheJvmSays(app, way, app.finish(process, RUN_TIMEOUT))

    def test_on_wayland(self):
        # The compositor is killed once the alert is up.
        for way in (HALT_IN_HOOK, EXIT_FROM_THREAD):
            with self.subTest(way.name):
                weston = compositor(self)
                app = exit_app(self)
                process = self.start_on(app, way, env=weston.env())
                self.wait_until_drawn(app, process, weston.screenshot)
                weston.kill()
                self.act_on_the_message(app, way, process)
                self.assertEndedAsTheJvmSays(app, way, app.finish(process, RUN_TIMEOUT))


class JvmExitWhileTheAlertIsUp(EndsAsTheJvmSays, AlertTest):
    """With the display in place, a thread of the program calls System.exit(7) at spread moments
    once the toolkit has started (the alert's window is there): while the page's process starts,
    and once the page is drawn. The JVM's exit takes the alert down before the user has closed
    it, so the message goes to standard error."""

    # Seconds after the alert's window appeared; None: once the page is drawn.
    MOMENTS = (0.0, 0.1, 0.3, 0.6, None)

    def test_every_moment_ends_with_the_status_of_the_exit(self):
        way = EXIT_FROM_THREAD
        for moment in self.MOMENTS:
            with self.subTest(moment=moment):
                app = exit_app(self)
                if moment is None:
                    process, _, _, _ = self.open_alert(app, *way.arguments(app))
                else:
                    process = self.start_on(app, way, display=self.xvfb.display)
                    if self.xvfb.wait_for_window(guitest.ALERT_TITLE, process) is None:
                        self.fail("no alert window appeared: %r" % app.finish(process))
                    time.sleep(moment)
                way.act(self, app, process)
                self.assertEndedAsTheJvmSays(app, way, app.finish(process, RUN_TIMEOUT))


if __name__ == "__main__":
    unittest.main()
