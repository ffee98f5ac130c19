"""The X server goes away while the alert is open (the session ends, a forwarded connection
drops): the message goes to standard error at once, and the launcher then ends as after a closed
window, status 1, after the program's other threads and its shutdown hooks."""

import os
import time
import unittest

import guitest
from alert import AlertTest
from test_program_end import CALL_FAILED, THROWER, THROWN, content


class DisplayLost(AlertTest):
    """Each case kills an X server of its own."""

    @classmethod
    def setUpClass(cls):
        pass

    @classmethod
    def tearDownClass(cls):
        pass

    def setUp(self):
        self.xvfb = guitest.Xvfb()
        self.xvfb.start()
        self.addCleanup(self.xvfb.stop)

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
        with open(release, "w"):
            pass
        result = app.finish(process)
        self.assertEqual(1, result.status, result)
        labels, rest = guitest.split_timing(result.stdout)
        self.assertEqual(guitest.PLAIN_TIMING, labels, result)
        self.assertEqual("HookThrower started\n", rest, result)
        self.assertTrue(result.stderr.startswith(THROWN), result)
        self.assertTrue(result.stderr.endswith(message), result)
        self.assertEqual("worker finished\nhook ran\n", content(record))


if __name__ == "__main__":
    unittest.main()
