"""The program arguments the windowed launcher hands to the main method, compared with what the
same main method receives under `java` on the same jar."""

import os
import subprocess
import sys

import guitest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from argument_cases import EMPTY_WORD_CASES, argument_lines, java_words  # noqa: E402

PROBE = "demo.app.Probe"


class ProgramArguments(guitest.GuiTest):

    def run_java(self, app, words):
        java = os.path.join(guitest.JDK_HOME, "bin", "java")
        # The emulator's option lines keep the JVM interpreted there, as in the launcher's runs.
        command = guitest.RUNNER + [java] + guitest.EMULATOR_LINES + ["-cp", guitest.PROBE_JAR, PROBE]
        done = subprocess.run(command + words,
                              cwd=app.root, env=app.environment(), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=guitest.TIMEOUT)
        self.assertEqual(0, done.returncode, done)
        return done.stdout.decode("utf-8", "surrogateescape")

    def test_empty_words_keep_their_place_as_under_java(self):
        for name, words, values in EMPTY_WORD_CASES:
            with self.subTest(name):
                app = self.app()
                app.use_runtime()
                app.copy(guitest.PROBE_JAR, "lib/probe.jar")
                app.configure("kavri.main.class=" + PROBE, "kavri.classpath.jars.dir=lib",
                              *argument_lines(values))
                expected = java_words(words, values)
                java = self.run_java(app, expected)
                # The comparison means something only if java hands over the empty words.
                self.assertTrue(java.startswith("args=%d\n" % len(expected)), java)
                result = app.run(*words)
                self.assertEqual(0, result.status, result)
                labels, rest = guitest.split_timing(result.stdout)
                self.assertEqual(guitest.PLAIN_TIMING, labels, result)
                self.assertEqual(java, rest, result)
