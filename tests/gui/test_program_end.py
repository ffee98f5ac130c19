"""How the Java program's end becomes the windowed launcher's end: a main method or loader run
that throws still lets the JVM shut down, and output whose reader has gone kills nothing (no
display is set, so messages go to standard error)."""

import os
import re
import subprocess
import unittest

import guitest
from signing import SignedLoaderTest

THROWER = "demo.app.HookThrower"
THROWN = ('Exception in thread "main" java.lang.IllegalStateException: '
          "thrown by demo.app.HookThrower\n")
CALL_FAILED = "Error occured while calling main method in Java class demo/app/HookThrower"


def content(path):
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return f.read()


def main_calling_loader_app(test, main):
    """An app with a signed loader whose run calls the main method of `main` from probe.jar and
    lets what it throws leave run."""
    app = test.loader_app(main=main)
    # The jar folder, which holds probe.jar, follows the loader on the class path.
    app.copy(guitest.PROBE_JAR, "lib/probe.jar")
    with open(app.config, "a") as f:
        f.write("kavri.helmgateloader.db=call-main\n")
        f.write("-Djava.class.path=%s:\n" % app.loader)
    test.sign_loader(app)
    return app


class EntryMethodThrows(SignedLoaderTest):
    all_cases_sign = False

    def assertShutDownAfterTheMessage(self, result, timing, record):
        """The timing lines, the program's line, the description and the message; then the
        worker that still ran was waited for and the shutdown hook ran after it."""
        self.assertEqual(1, result.status, result)
        labels, rest = guitest.split_timing(result.stdout)
        self.assertEqual(timing, labels, result)
        self.assertEqual("HookThrower started\n", rest, result)
        self.assertTrue(result.stderr.startswith(THROWN), result)
        self.assertTrue(result.stderr.endswith(guitest.error_text(CALL_FAILED) + "\n"), result)
        self.assertEqual("worker finished\nhook ran\n", content(record))

    def test_main_method(self):
        app = self.app()
        app.use_runtime()
        app.copy(guitest.PROBE_JAR, "lib/probe.jar")
        app.configure("kavri.main.class=" + THROWER, "kavri.classpath.jars.dir=lib")
        record = os.path.join(app.root, "record.txt")
        self.assertShutDownAfterTheMessage(app.run(record), guitest.PLAIN_TIMING, record)

    def test_loader_run(self):
        app = main_calling_loader_app(self, THROWER)
        record = os.path.join(app.root, "record.txt")
        self.assertShutDownAfterTheMessage(app.run(record), guitest.SIGNED_TIMING, record)


UNCAUGHT = "demo.app.Uncaught"
# The ways main's exception reaches the main thread's uncaught-exception handler.
UNCAUGHT_CASES = ["plain", "default-handler", "thread-handler", "handler-fails"]
UNCAUGHT_FAILED = "Error occured while calling main method in Java class demo/app/Uncaught"
# The frame of the main method through which `java` runs the loader; the launcher calls run
# itself.
LOADER_RUN_FRAME = re.compile(r"\tat guitest\.app\.LoaderRun\.main\([^\n]*\)\n")


class UncaughtException(SignedLoaderTest):
    """The entry method's exception goes where `java` sends it: standard error is that of
    `java`, and the message follows it there."""
    all_cases_sign = False

    def java(self, app, classpath, *main_and_args):
        """Standard error of the JDK's own java running the main class on this class path."""
        java = os.path.join(guitest.JDK_HOME, "bin", "java")
        done = subprocess.run(guitest.RUNNER + [java] + guitest.EMULATOR_LINES
                              + ["-cp", ":".join(classpath)] + list(main_and_args),
                              env=app.environment(), capture_output=True, timeout=guitest.TIMEOUT)
        self.assertEqual(1, done.returncode, done)
        self.assertEqual(b"", done.stdout, done)
        self.assertNotEqual(b"", done.stderr, done)
        return done.stderr.decode("utf-8")

    def assertStandardErrorOfJava(self, result, timing, stderr):
        self.assertEqual(1, result.status, result)
        self.assertEqual((timing, ""), guitest.split_timing(result.stdout), result)
        self.assertEqual(stderr + guitest.error_text(UNCAUGHT_FAILED) + "\n", result.stderr,
                         result)

    def test_main_method(self):
        for case in UNCAUGHT_CASES:
            with self.subTest(case):
                app = self.app()
                app.use_runtime()
                app.copy(guitest.PROBE_JAR, "lib/probe.jar")
                app.configure("kavri.main.class=" + UNCAUGHT, "kavri.classpath.jars.dir=lib")
                stderr = self.java(app, [guitest.PROBE_JAR], UNCAUGHT, case)
                self.assertStandardErrorOfJava(app.run(case), guitest.PLAIN_TIMING, stderr)

    def test_loader_run(self):
        for case in UNCAUGHT_CASES:
            with self.subTest(case):
                app = main_calling_loader_app(self, UNCAUGHT)
                stderr = self.java(app, [guitest.LOADER_JAR, guitest.PROBE_JAR, guitest.APP_JAR],
                                   "guitest.app.LoaderRun", UNCAUGHT, case)
                self.assertStandardErrorOfJava(app.run(case), guitest.SIGNED_TIMING,
                                               LOADER_RUN_FRAME.sub("", stderr))


class BrokenPipe(guitest.GuiTest):
    """Standard output or standard error is a pipe whose reader has gone."""

    def run_into_broken_pipe(self, app, stream):
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            return app.run(**{stream: write_end})
        finally:
            os.close(write_end)

    def test_timing_lines_do_not_stop_the_program(self):
        # The program runs to its end; what it reports on standard error shows it did.
        if guitest.RUNNER:
            self.skipTest("under the emulator the 32-bit JDK aborts (\"free(): invalid pointer\") "
                          "when standard output is a broken pipe, with or without the launcher")
        app = self.app()
        app.use_runtime()
        app.copy(guitest.PROBE_JAR, "lib/probe.jar")
        app.configure("kavri.main.class=demo.app.PipeProbe", "kavri.classpath.jars.dir=lib")
        result = self.run_into_broken_pipe(app, "stdout")
        self.assertEqual(0, result.status, result)
        self.assertTrue(result.stderr.startswith("System.out.checkError=true\n"), result)
        self.assertTrue(result.stderr.endswith("child status=0\n"), result)

    def test_error_still_ends_with_status_one(self):
        # The message falls back to standard error, which cannot take it either.
        for alert in (False, True):
            with self.subTest(alert_program_beside_the_launcher=alert):
                app = self.app(alert=alert)
                result = self.run_into_broken_pipe(app, "stderr")
                self.assertEqual(1, result.status, result)


if __name__ == "__main__":
    unittest.main()
