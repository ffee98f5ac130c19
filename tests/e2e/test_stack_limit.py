"""Started under a soft stack limit of a few pages, the launcher ends as it does under the usual
limit: the program runs, or the error is reported with status 1; never a signal. The JVM runs on
the launcher's first thread, whose stack it takes from the soft limit."""

from harness import JDKS, RUNNER, LauncherTest, error_line, probe_output

KIB = 1024
SMALL_LIMITS = (32 * KIB, 48 * KIB, 64 * KIB)
# -Xss0 (and -XX:ThreadStackSize=0) leaves the JVM its default size.
ZERO_SIZE_LIMITS = (64 * KIB, 128 * KIB)


class SmallSoftStackLimit(LauncherTest):

    def setUp(self):
        self.requireJdk()
        if RUNNER:
            self.skipTest("the emulator gives the program a stack of its own whatever the limit "
                          "and ignores a raised limit, so the JVM sees the small limit and cannot "
                          "be given more")

    def assertNoSignal(self, result):
        self.assertGreaterEqual(result.status, 0, "ended by a signal\n%r" % result)

    def test_program_runs(self):
        # Without -Xss, and with a zero size, which the JVM takes as its default, the first
        # thread gets the stack the JVM gives a thread by default, as under `java`; an -Xss
        # below that default is still what the thread gets.
        cases = [
            ([], SMALL_LIMITS),
            (["-Xss512k"], SMALL_LIMITS),
            (["-Xss0"], ZERO_SIZE_LIMITS),
            (["-Xss2m", "-Xss0k"], ZERO_SIZE_LIMITS),
            (["-XX:ThreadStackSize=0"], ZERO_SIZE_LIMITS),
        ]
        for home in JDKS:
            for options, limits in cases:
                for limit in limits:
                    with self.subTest(jdk=home, options=options, limit=limit):
                        app = self.probe_app(*options, runtime=home)
                        result = app.run("small", "stack", stack_limit=limit)
                        self.assertNoSignal(result)
                        self.assertRun(result, 0, probe_output(["small", "stack"]), stderr="")

    def test_errors_are_reported(self):
        # (name, option lines, runtime linked, the launcher's error, the JVM's own message)
        cases = [
            ("before the JVM: no runtime folder", [], False, "JVM embedded not found in {runtime}",
             ""),
            ("the JVM refuses an option", ["-Xbogus"], True, "Cannot create Java VM.",
             "Unrecognized option: -Xbogus\n"),
        ]
        for name, options, runtime, error, jvm_message in cases:
            for limit in SMALL_LIMITS:
                with self.subTest(name, limit=limit):
                    app = self.probe_app(*options, runtime=runtime)
                    result = app.run(stack_limit=limit)
                    self.assertNoSignal(result)
                    self.assertRun(result, 1, error_line(error.format(runtime=app.runtime)),
                                   stderr=jvm_message)


if __name__ == "__main__":
    import unittest
    unittest.main()
