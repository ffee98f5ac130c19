"""Started under a soft stack limit of a few pages, the windowed launcher ends as it does under the
usual limit: the program runs, or the message is shown in the alert (on standard error without a
display) and the status is 1; never a signal."""

import unittest

import guitest
from alert import AlertTest

KIB = 1024
SMALL_LIMITS = (32 * KIB, 48 * KIB, 64 * KIB)


class SmallSoftStackLimit(AlertTest):

    def setUp(self):
        if guitest.RUNNER:
            self.skipTest("the emulator gives the program a stack of its own whatever the limit "
                          "and ignores a raised limit, so the JVM sees the small limit and cannot "
                          "be given more")

    def assertNoSignal(self, result):
        self.assertGreaterEqual(result.status, 0, "ended by a signal\n%r" % result)

    def hello_app(self, main="guitest.app.Hello"):
        app = self.app()
        app.use_runtime()
        app.copy(guitest.APP_JAR, "lib/app.jar")
        app.configure("kavri.main.class=" + main, "kavri.classpath.jars.dir=lib")
        return app

    def test_program_runs(self):
        for limit in SMALL_LIMITS:
            with self.subTest(limit=limit):
                result = self.hello_app().run(stack_limit=limit)
                self.assertNoSignal(result)
                self.assertEqual(0, result.status, result)
                labels, rest = guitest.split_timing(result.stdout)
                self.assertEqual(guitest.PLAIN_TIMING, labels, result)
                self.assertTrue(rest.startswith("hello.args=0\n"), result)
                self.assertEqual("", result.stderr, result)

    def test_message_goes_to_standard_error_without_a_display(self):
        # Before the JVM the launcher runs on the stack the limit allows; after it, on the
        # stack the JVM took for the first thread.
        missing = "guitest.app.Missing"
        cases = [
            ("before the JVM: no configuration file", self.app,
             lambda app: "Could not open file " + app.config),
            ("after the JVM started: no such main class", lambda: self.hello_app(main=missing),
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

if __name__ == "__main__":
    unittest.main()
