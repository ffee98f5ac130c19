"""Library files the launcher refuses before the dynamic loader sees them: a FIFO, whose open
would wait forever for a writer, and a truncated copy, which would kill the process with SIGBUS
inside the loader. Each takes the road of a library that cannot be loaded."""

import os
import unittest

from harness import (PRIMARY_JDK, RUNTIME_DIR_NAME, STANDIN_DIR, LauncherTest, error_line,
                     probe_output)


def fifo(good, path):
    os.mkfifo(path)


def truncated_copy(good, path):
    """The first half of a good library: its headers, not all of its segments."""
    with open(good, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[:len(data) // 2])


# name, how the file is made at a path from a good library, the reason the launcher gives
FAULTY_FILES = [
    ("FIFO", fifo, "not a regular file"),
    ("truncated copy", truncated_copy, "a loadable segment lies beyond the end of the file"),
]


def jdk_file(*names):
    return os.path.join(PRIMARY_JDK, *names)


class FaultyLibraryFiles(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def runtime_with(self, library_rel, good, make, *lines):
        """An app whose runtime folder holds the real JVM library (unless the faulty file takes
        its place) and the faulty file made from `good` at `library_rel` inside it."""
        app = self.app()
        app.add_jar()
        if library_rel != "lib/server/libjvm.so":
            app.fake_home(RUNTIME_DIR_NAME, jdk_file("lib", "server", "libjvm.so"))
        library = os.path.join(app.runtime, library_rel)
        os.makedirs(os.path.dirname(library), exist_ok=True)
        make(good, library)
        app.configure("kavri.main.class=demo.app.Probe", "kavri.classpath.jars.dir=lib", *lines,
                      debug=True)
        return app, library

    def test_jvm_library_fails_at_once(self):
        for name, make, reason in FAULTY_FILES:
            with self.subTest(name):
                app, library = self.runtime_with("lib/server/libjvm.so",
                                                 jdk_file("lib", "server", "libjvm.so"), make)
                result = app.run()
                self.assertRun(result, 1, error_line(
                    "Could not load the JVM library %s: %s" % (library, reason)), stderr="")
                self.assertEqual("pJvmPath()=" + library, result.debug[-1], result)

    def test_extra_library_is_noted_and_the_launch_goes_on(self):
        for name, make, _ in FAULTY_FILES:
            with self.subTest(name):
                app, library = self.runtime_with("lib/libfaulty.so", jdk_file("lib", "libjava.so"),
                                                 make, "kavri.jvm.dll=libfaulty.so")
                result = app.run()
                self.assertRun(result, 0, probe_output(), stderr="")
                self.assertDebug(result, [
                    "Loading jvm dlls...", "loading: " + library, "error",
                    "Load JVM Lib in :N", "Just about to CreateJavaVM", "Initialize JVM in :N",
                    "LoadSplash in :N"], skip=5)

    def test_splash_library_is_passed_over(self):
        # The runtime's own splash library where it has one (a headless JDK has none).
        good = jdk_file("lib", "libsplashscreen.so")
        if not os.path.exists(good):
            good = os.path.join(STANDIN_DIR, "libsplash-complete.so")
        for name, make, _ in FAULTY_FILES:
            with self.subTest(name):
                app, library = self.runtime_with("lib/libsplashscreen.so", good, make,
                                                 "kavri.splash=${SELF_HOME}/splash.png")
                result = app.run()
                self.assertRun(result, 0, probe_output(), stderr="")
                self.assertDebug(result, [
                    "Initialize JVM in :N",
                    "Loading splashscreen.so from " + library,
                    "Loading splashscreen.dll from " + library,
                    "Failed to load splashscreen.dll", "LoadSplash in :N"], skip=8)


if __name__ == "__main__":
    unittest.main()
