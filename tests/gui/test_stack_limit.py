"""Started under a soft stack limit of a few pages, the windowed launcher ends as it does under the
usual limit: the program runs, or the message is shown in the alert (on standard error without a
display) and the status is 1; never a signal."""

import resource
import unittest

import guitest
from alert import AlertTest
from signing import SignedLoaderTest
from test_program_end import main_calling_loader_app

KIB = 1024
SMALL_LIMITS = (32 * KIB, 48 * KIB, 64 * KIB)
# Limits under which the alert's toolkit and web processes, left to them, overflow their stacks
# or hang.
ALERT_LIMITS = (64 * KIB, 96 * KIB, 128 * KIB)
# -Xss0 (and -XX:ThreadStackSize=0) leaves the JVM its default size.
ZERO_SIZE_LIMITS = (64 * KIB, 128 * KIB)
# The soft limit the processes of the alert run with, within the hard limit.
TOOLKIT_STACK = 8 << 20
HELLO = "guitest.app.Hello"
MISSING = "guitest.app.Missing"
THROWER = "demo.app.Thrower"


def skip_under_the_emulator(test):
    if guitest.RUNNER:
        test.skipTest("the emulator gives the program a stack of its own whatever the limit "
                      "and ignores a raised limit, so the JVM sees the small limit and cannot "
                      "be given more")


class SmallSoftStackLimit(AlertTest):

    def setUp(self):
        skip_under_the_emulator(self)

    def assertNoSignal(self, result):
        self.assertGreaterEqual(result.status, 0, "ended by a signal\n%r" % result)

    def test_program_runs(self):
        # Without -Xss, and with a zero size, which the JVM takes as its default, the first
        # thread gets the stack the JVM gives a thread by default.
        cases = [
            ([], SMALL_LIMITS),
            (["-Xss0"], ZERO_SIZE_LIMITS),
            (["-XX:ThreadStackSize=0"], ZERO_SIZE_LIMITS),
        ]
        for home in guitest.JDKS:
            for options, limits in cases:
                for limit in limits:
                    with self.subTest(jdk=home, options=options, limit=limit):
                        app = guitest.jar_app(self, HELLO, *options, home=home)
                        result = app.run(stack_limit=limit)
                        self.assertNoSignal(result)
                        self.assertEqual(0, result.status, result)
                        labels, rest = guitest.split_timing(result.stdout)
                        self.assertEqual(guitest.PLAIN_TIMING, labels, result)
                        self.assertTrue(rest.startswith("hello.args=0\n"), result)
                        self.assertEqual("", result.stderr, result)

    def test_message_goes_to_standard_error_without_a_display(self):
        # Before the JVM the launcher runs on the stack the limit allows; after it, on the
        # stack the JVM took for the first thread.
        cases = [
            ("before the JVM: no configuration file", self.app,
             lambda app: "Could not open file " + app.config),
            ("after the JVM started: no such main class", lambda: guitest.jar_app(self, MISSING),
             lambda app: "Error occurred while attempting to find Java class guitest/app/Missing"),
        ]
        for name, make_app, detail in cases:
            for limit in SMALL_LIMITS:
                with self.subTest(name, limit=limit):
                    app = make_app()
                    result = app.run(stack_limit=limit)
                    self.assertNoSignal(result)
                    self.assertEqual(1, result.status, result)
                    self.assertTrue(result.stderr.endswith(
                        guitest.error_text(detail(app)) + "\n"), result)

    def test_alert_opens_and_closes(self):
        for limit in SMALL_LIMITS:
            with self.subTest(limit=limit):
                app = self.app()
                process, window, _, _ = self.open_alert(app, stack_limit=limit)
                result = self.close_alert(app, process, window)
                self.assertNoSignal(result)
                self.assertEqual(1, result.status, result)
                self.assertEqual("", result.stderr, result)


class AlertOnEveryRoad(AlertTest, SignedLoaderTest):
    """Whether the error comes before the JVM exists or after, the alert program and every
    process it starts run with the toolkit's stack limit, while the launcher keeps the limit it
    was started with: the alert is drawn and its button ends the process."""
    all_cases_sign = False

    def setUp(self):
        skip_under_the_emulator(self)

    def test_button_ends_the_process(self):
        hard = resource.getrlimit(resource.RLIMIT_STACK)[1]
        widened = TOOLKIT_STACK if hard == resource.RLIM_INFINITY else min(TOOLKIT_STACK, hard)
        roads = [
            ("before the JVM: no configuration file", self.app),
            ("after the JVM started: no such main class", lambda: guitest.jar_app(self, MISSING)),
            ("main threw", lambda: guitest.jar_app(self, THROWER, jar=guitest.PROBE_JAR)),
            ("the loader's run threw", lambda: main_calling_loader_app(self, THROWER)),
        ]
        for name, make_app in roads:
            for limit in ALERT_LIMITS:
                with self.subTest(name, limit=limit):
                    app = make_app()
                    process, _, geometry, layout = self.open_alert(app, stack_limit=limit)
                    limits = guitest.session_stack_limits(process.pid)
                    commands = [command for command, _ in limits]
                    self.assertIn(guitest.WEB_PROCESS_NAME, commands, limits)
                    self.assertIn(guitest.ALERT_PROGRAM_NAME, commands, limits)
                    self.assertEqual([(command, limit if command == "launcher" else widened)
                                      for command in commands], limits)
                    result = self.click_button(app, process, geometry, layout.primary)
                    self.assertEqual(1, result.status, result)
                    # The message was in the alert; standard error holds at most the JVM's
                    # description of what main or run threw, as under `java`.
                    self.assertNotIn(guitest.GENERIC, result.stderr, result)


if __name__ == "__main__":
    unittest.main()
