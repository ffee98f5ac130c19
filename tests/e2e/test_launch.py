"""The launch on real JVMs: what reaches Java, how Java's end becomes the exit status, and the
trace in the debug file."""

import os
import struct
import zlib

from argument_cases import EMPTY_WORD_CASES, argument_lines, java_words
from harness import (EMULATOR_LINES, JDKS, PROBE_JAR, RUNNER, RUNTIME_DIR_NAME, STANDIN_DIR,
                     LauncherTest, broken_pipe, error_line, jvm_info_text, probe_output)


def properties_text(app, main="demo.app.Probe", jars="", java_home="", debug="", caller="",
                    options=(), slots=()):
    """The console form of the configuration dump that the launch writes to the debug file."""
    text = ("m_fullPathAndNameOfExe=%s,m_selfHomePath=%s,m_customJavaHomePath=%s,"
            "m_customBinJvmDir=,m_mainClass=%s,m_customJvmPath=,m_minJavaVersion=,"
            "m_maxJavaVersion=,m_trapConsoleCtrl=,m_jarsInClasspath=%s,m_libraryPath=,"
            "m_debugFile=%s,m_callerDir=%s,m_exeBitness=,m_operatingSystemBitness="
            % (app.exe, app.dir, java_home, main, jars, debug, caller or app.root))
    text += "".join(",m_javaSystemProperties[%d]=%s" % (i, o) for i, o in enumerate(options))
    text += "".join(",m_commandLineArguments[%d]=%s" % (i, s) for i, s in enumerate(slots))
    return text


def tiny_png():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + \
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + b"\x20\x40\x80" * 4 for _ in range(4))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 4, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


class MainRoadOnEveryRuntime(LauncherTest):
    """The same launches on each Java runtime found."""

    def setUp(self):
        self.requireJdk()

    def test_probe_receives_arguments_and_options(self):
        for jdk in JDKS:
            with self.subTest(jdk=jdk):
                app = self.probe_app("-Dt.option=from option line", "kavri.main.argument=cfg",
                                     runtime=jdk)
                result = app.run("cli one", "", "two",
                                 env={"PROBE_SHOW": "t.option,java.class.path"})
                self.assertRun(result, 0, probe_output(
                    ["cli one", "", "two", "cfg"],
                    [("t.option", "from option line"),
                     ("java.class.path", app.path("lib", "probe.jar"))]), stderr="")

    def test_ends_of_the_java_program(self):
        cases = [
            # main class, exit status, stdout, start of stderr
            ("demo.app.Thrower", 1,
             "Thrower started\n" + error_line(
                 "Error occured while calling main method in Java class demo/app/Thrower"),
             'Exception in thread "main" java.lang.IllegalStateException: '
             "thrown by demo.app.Thrower\n"),
            ("demo.app.Exiter", 7, "exiting with 7\n", ""),
            ("demo.app.Lingerer", 0, "main returned\nworker finished\n", ""),
            ("demo/app/Probe", 0, probe_output(), ""),
        ]
        for jdk in JDKS:
            for main, status, stdout, stderr_start in cases:
                with self.subTest(jdk=jdk, main=main):
                    app = self.probe_app(main=main, runtime=jdk)
                    result = app.run()
                    self.assertRun(result, status, stdout, stderr_start=stderr_start)
                    if not stderr_start:
                        self.assertEqual("", result.stderr, result)

    def test_main_that_throws_still_shuts_the_jvm_down(self):
        # As under `java`: after the description and the message, the worker that still runs
        # is waited for and the shutdown hook runs after it; the status stays 1.
        def content(path):
            if not os.path.exists(path):
                return None
            with open(path) as f:
                return f.read()
        for jdk in JDKS:
            with self.subTest(jdk=jdk):
                app = self.probe_app(main="demo.app.HookThrower", runtime=jdk)
                by_launcher = os.path.join(app.root, "launcher.txt")
                by_java = os.path.join(app.root, "java.txt")
                result = app.run(by_launcher)
                self.assertRun(result, 1, "HookThrower started\n" + error_line(
                    "Error occured while calling main method in Java class demo/app/HookThrower"),
                    stderr_start='Exception in thread "main" java.lang.IllegalStateException: '
                                 "thrown by demo.app.HookThrower\n")
                self.assertEqual("worker finished\nhook ran\n", content(by_launcher))
                java = app.run("-cp", PROBE_JAR, "demo.app.HookThrower", by_java,
                               argv0=os.path.join(jdk, "bin", "java"))
                self.assertRun(java, 1, "HookThrower started\n")
                self.assertEqual(content(by_java), content(by_launcher))

    def test_debug_file_trace_of_a_launch(self):
        for jdk in JDKS:
            with self.subTest(jdk=jdk):
                app = self.app()
                app.add_jar()
                app.use_runtime(jdk)
                app.configure("kavri.main.class=demo.app.Probe", "kavri.classpath.jars.dir=lib",
                              "-Dt.option=1", "kavri.main.argument=cfg", debug=True)
                result = app.run("cli")
                self.assertRun(result, 0, probe_output(["cli", "cfg"]), stderr="")
                jvm = os.path.join(app.runtime, "lib", "server", "libjvm.so")
                info = jvm_info_text(jvm, app.runtime)
                props = properties_text(app, jars=app.path("lib", "probe.jar"),
                                        debug=app.debug_file,
                                        options=EMULATOR_LINES + ["-Dt.option=1"],
                                        slots=["cli"] + [""] * (4 + len(EMULATOR_LINES))
                                        + ["cfg"])
                self.assertDebug(result, [
                    "The chosen JVM: " + info,
                    "The properties chosen: " + props,
                    "pBestJvmInfo->toString()=" + info,
                    "m_pProperties->toString()=" + props,
                    "pJvmPath()=" + jvm,
                    "Loading jvm dlls...",
                    "Load JVM Lib in :N",
                    "Just about to CreateJavaVM",
                    "Initialize JVM in :N",
                    "LoadSplash in :N",
                ])

    def test_main_class_that_does_not_exist(self):
        for jdk in JDKS:
            with self.subTest(jdk=jdk):
                app = self.probe_app(main="demo.app.Missing", runtime=jdk)
                result = app.run()
                self.assertRun(
                    result, 1,
                    error_line("Error occurred while attempting to find Java class "
                               "demo/app/Missing"),
                    stderr_start='Exception in thread "main" java.lang.NoClassDefFoundError: '
                                 "demo/app/Missing\n")


# The ways main's exception reaches the main thread's uncaught-exception handler (the cases of
# demo.app.Uncaught), each with a text that only that way prints on standard error.
UNCAUGHT_CASES = [
    ("plain", 'Exception in thread "main" java.lang.IllegalStateException: '
              "thrown by demo.app.Uncaught plain\n\tat demo.app.Uncaught.main("),
    ("default-handler", "default handler in main: java.lang.IllegalStateException: "
                        "thrown by demo.app.Uncaught default-handler\n"),
    ("thread-handler", "thread handler in main: java.lang.IllegalStateException: "
                       "thrown by demo.app.Uncaught thread-handler\n"),
    ("handler-fails", 'Exception: java.lang.IllegalStateException thrown from the '
                      'UncaughtExceptionHandler in thread "main"\n'),
]


class UncaughtException(LauncherTest):
    """main's exception goes where `java` sends it: the same standard error as under `java`,
    then the launcher's message."""

    def setUp(self):
        self.requireJdk()

    def test_standard_error_is_that_of_java(self):
        for jdk in JDKS:
            for case, shown in UNCAUGHT_CASES:
                with self.subTest(jdk=jdk, case=case):
                    app = self.probe_app(main="demo.app.Uncaught", runtime=jdk)
                    java = app.run_java(case, main="demo.app.Uncaught", jdk=jdk)
                    self.assertEqual(1, java.status, java)
                    self.assertIn(shown, java.stderr, java)
                    self.assertRun(app.run(case), 1, java.stdout + error_line(
                        "Error occured while calling main method in Java class demo/app/Uncaught"),
                        stderr=java.stderr)


class JavaSideFailures(LauncherTest):
    """Failures that the real JVM reports, on the first runtime."""

    def setUp(self):
        self.requireJdk()

    def test_failure_texts(self):
        cases = [
            # name, extra lines, main class, stdout, start of stderr
            ("class without main", [], "demo.app.NoMain",
             error_line("Error occurred while getting main method in Java class demo/app/NoMain"),
             'Exception in thread "main" java.lang.NoSuchMethodError: '),
            ("no main class setting", [], None,
             error_line("No main class is configured (kavri.main.class)"), ""),
            ("unknown option line", ["-Xbogus"], "demo.app.Probe",
             error_line("Cannot create Java VM."), "Unrecognized option: -Xbogus"),
        ]
        for name, lines, main, stdout, stderr_start in cases:
            with self.subTest(name):
                app = self.probe_app(*lines, main=main)
                self.assertRun(app.run(), 1, stdout, stderr_start=stderr_start)

    def test_timing_line_precedes_failed_creation(self):
        app = self.probe_app("-Xbogus", debug=True)
        result = app.run()
        self.assertRun(result, 1, error_line("Cannot create Java VM."))
        self.assertDebug(result, ["Loading jvm dlls...", "Load JVM Lib in :N",
                                  "Just about to CreateJavaVM", "Initialize JVM in :N"], skip=5)


class WhatJavaSees(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def test_process_id_property(self):
        for value, expected in [("yes", True), ("True", True), ("no", False), ("1", False)]:
            with self.subTest(value=value):
                app = self.probe_app("kavri.sysprop.process.id=" + value)
                result = app.run(env={"PROBE_SHOW": "process.id,pid"})
                shown = str(result.pid) if expected else "<unset>"
                self.assertRun(result, 0, probe_output(
                    [], [("process.id", shown), ("pid", str(result.pid))]), stderr="")

    def test_arguments_in_utf8(self):
        words = ["\U0001F600", "caf\u00e9", "\u20ac5", "a\U0001F600b\u00e9"]
        app = self.probe_app("kavri.main.argument=\U0001F600 config")
        result = app.run(*words)
        self.assertRun(result, 0, probe_output(words + ["\U0001F600 config"]), stderr="")

    def test_empty_words_keep_their_place_as_under_java(self):
        for name, words, values in EMPTY_WORD_CASES:
            with self.subTest(name):
                app = self.probe_app(*argument_lines(values))
                expected = java_words(words, values)
                java = app.run_java(*expected)
                self.assertEqual(0, java.status, java)
                # The comparison means something only if java hands over the empty words.
                self.assertTrue(java.stdout.startswith("args=%d\n" % len(expected)), java)
                self.assertRun(app.run(*words), 0, java.stdout, stderr="")

    def test_arguments_that_are_no_utf8_reach_java_as_under_java(self):
        words = [
            b"plain",
            "caf\u00e9 \u20ac \U0001F600".encode(),
            b"abc\xe2\x82def",            # a sequence cut short before ASCII
            b"a\xf0\x9f\x98",             # cut short at the end
            b"\xc0\x80",                  # overlong form of U+0000
            b"\xe0\x80\xaf",              # overlong form of "/"
            b"\xed\xa0\x80\xed\xb0\x80",  # a surrogate pair written as two sequences
            b"\xf4\x90\x80\x80",          # beyond U+10FFFF
            b"\xe9t\xe9",                 # Latin-1
            b"\x80\xbf",                  # continuation bytes without a lead
            b"\xfe\xff\xf8\x88\x80\x80\x80",
        ]
        configured = b"cfg \xe2\x82 \xff end"
        app = self.app()
        app.add_jar()
        app.use_runtime()
        app.write_config(b"kavri.main.class=demo.app.Probe\nkavri.classpath.jars.dir=lib\n"
                         b"kavri.main.argument=" + configured + b"\n")
        for locale in ("C.UTF-8", "C", "POSIX"):
            with self.subTest(locale=locale):
                env = {"LC_ALL": locale}
                java = app.run_java(*(words + [configured]), env=env)
                self.assertEqual(0, java.status, java)
                # The comparison means something only if the words were really replaced.
                self.assertIn("U+FFFD", java.stdout)
                self.assertRun(app.run(*words, env=env), 0, java.stdout, stderr="")

    def test_working_directory(self):
        cases = [
            # name, working dir line, expected directory (relative to the root)
            ("none: the executable's folder", [], "app"),
            ("absolute", ["kavri.working.dir=@ROOT@/work"], "work"),
            ("relative to the executable's folder", ["kavri.working.dir=sub"], "app/sub"),
            ("caller directory", ["kavri.working.dir=${CALLER_DIR}"], "caller"),
        ]
        for name, lines, expected in cases:
            with self.subTest(name):
                app = self.probe_app(*lines)
                for d in ("work", "app/sub", "caller"):
                    os.makedirs(os.path.join(app.root, d), exist_ok=True)
                result = app.run(cwd=os.path.join(app.root, "caller"),
                                 env={"PROBE_SHOW": "user.dir,cwd"})
                where = os.path.join(app.root, expected)
                self.assertRun(result, 0, probe_output([], [("user.dir", where), ("cwd", where)]),
                               stderr="")

    def test_relative_debug_file_follows_the_working_directory(self):
        app = self.probe_app("kavri.working.dir=" + os.path.join("..", "work"),
                             "kavri.debug.file=trace.txt")
        os.mkdir(os.path.join(app.root, "work"))
        result = app.run()
        self.assertRun(result, 0, probe_output(), stderr="")
        lines = app.debug_lines(os.path.join(app.root, "work", "trace.txt"))
        self.assertIsNotNone(lines, "no trace.txt in the working directory")
        self.assertEqual("LoadSplash in :", lines[-1].rstrip("0123456789"))
        self.assertFalse(os.path.exists(app.path("trace.txt")))

    def test_missing_working_directory(self):
        for name, missing in [("missing", "no/such/dir"), ("name with a line break", "a\nb"),
                              ("a regular file", "lib/probe.jar")]:
            with self.subTest(name):
                app = self.app()
                app.add_jar()
                app.use_runtime()
                missing = os.path.join(app.dir, missing)
                app.configure("kavri.main.class=demo.app.Probe", "kavri.classpath.jars.dir=lib",
                              "kavri.working.dir=${env.T_DIR}", debug=True)
                result = app.run(env={"T_DIR": missing})
                self.assertRun(result, 1, error_line("Could not change directory to " + missing),
                               stderr="")
                self.assertDebug(result, ("Could not change directory to " + missing).split("\n"))


class DebugFile(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def test_debug_file_settings(self):
        cases = [
            # name, debug file lines, file expected to hold the trace (relative to the root)
            ("last line of the pass wins, empty means none",
             ["kavri.debug.file=${SELF_HOME}/trace.txt", "kavri.debug.file=${EXE_BITNESS}"],
             None),
            ("a line with a variable comes after a plain one",
             ["kavri.debug.file=${SELF_HOME}/trace.txt", "kavri.debug.file="], "app/trace.txt"),
            ("relative name, taken from the executable's folder",
             ["kavri.debug.file=trace.txt"], "app/trace.txt"),
            ("a folder cannot be written", ["kavri.debug.file=${SELF_HOME}/lib"], None),
            ("missing folder", ["kavri.debug.file=${SELF_HOME}/no/trace.txt"], None),
        ]
        for name, lines, where in cases:
            with self.subTest(name):
                app = self.probe_app(*lines)
                before = sorted(os.listdir(app.dir))
                result = app.run()
                self.assertRun(result, 0, probe_output(), stderr="")
                if where:
                    trace = app.debug_lines(os.path.join(app.root, where))
                    self.assertIsNotNone(trace, result)
                    self.assertEqual("LoadSplash in :", trace[-1].rstrip("0123456789"))
                    before.append(os.path.basename(where))
                self.assertEqual(sorted(before), sorted(os.listdir(app.dir)))

    def test_fifo_without_a_reader_drops_the_trace(self):
        # Opening it for writing would wait for a reader for ever.
        app = self.probe_app("kavri.debug.file=${SELF_HOME}/trace.fifo")
        os.mkfifo(app.path("trace.fifo"))
        result = app.run()
        self.assertRun(result, 0, probe_output(), stderr="")

    def test_trace_is_appended(self):
        app = self.probe_app(debug=True)
        with open(app.debug_file, "w") as f:
            f.write("line from before\n")
        result = app.run()
        self.assertRun(result, 0, probe_output(), stderr="")
        self.assertEqual("line from before", result.debug[0])
        self.assertTrue(result.debug[1].startswith("The chosen JVM: "), result)
        self.assertEqual(11, len(result.debug), result)


class ExtraLibrariesAndSplash(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def test_extra_jvm_libraries(self):
        app = self.probe_app("kavri.jvm.dll=libjava.so;;libnot-there.so;", debug=True)
        result = app.run()
        home = app.runtime
        self.assertRun(result, 0, probe_output(), stderr="")
        self.assertDebug(result, [
            "Loading jvm dlls...",
            "loading: " + home + "/lib/libjava.so", "done",
            "loading: " + home + "/lib/", "error",
            "loading: " + home + "/lib/libnot-there.so", "error",
            "Load JVM Lib in :N", "Just about to CreateJavaVM", "Initialize JVM in :N",
            "LoadSplash in :N"], skip=5)

    def test_splash_lines(self):
        real_splash = os.path.exists(os.path.join(JDKS[0], "lib", "libsplashscreen.so"))
        for name, real_home in [("the runtime itself", True),
                                ("a Java home holding only the JVM library", False)]:
            with self.subTest(name):
                app = self.app()
                app.add_jar()
                image = app.write("splash.png", tiny_png())
                if real_home:
                    home = app.use_runtime()
                else:
                    home = app.fake_home(RUNTIME_DIR_NAME,
                                         os.path.join(JDKS[0], "lib", "server", "libjvm.so"))
                app.configure("kavri.main.class=demo.app.Probe", "kavri.classpath.jars.dir=lib",
                              "kavri.splash=" + image, debug=True)
                result = app.run()
                library = home + "/lib/libsplashscreen.so"
                self.assertRun(result, 0, probe_output(), stderr="")
                expected = ["Loading splashscreen.so from " + library,
                            "Loading splashscreen.dll from " + library]
                if not (real_home and real_splash):
                    expected.append("Failed to load splashscreen.dll")
                self.assertDebug(result, ["Loading jvm dlls...", "Load JVM Lib in :N",
                                          "Just about to CreateJavaVM", "Initialize JVM in :N"]
                                 + expected + ["LoadSplash in :N"], skip=5)

    LACKS_ENTRY = "The splash screen library lacks SplashInit, SplashLoadFile or SplashSetFileJarName"

    def splash_app(self, variant, *lines):
        """An app whose runtime folder is a Java home with the real JVM library and a stand-in
        splash library that records its calls; returns the app and the record file."""
        app = self.app()
        app.add_jar()
        home = app.fake_home(RUNTIME_DIR_NAME, os.path.join(JDKS[0], "lib", "server", "libjvm.so"))
        app.symlink(os.path.join(STANDIN_DIR, "libsplash-%s.so" % variant),
                    os.path.join(RUNTIME_DIR_NAME, "lib", "libsplashscreen.so"))
        lines = [line.replace("@ROOT@", app.root) for line in lines]
        app.configure("kavri.main.class=demo.app.Probe", "kavri.classpath.jars.dir=lib", *lines,
                      debug=True)
        return app, home, os.path.join(app.root, "splash-calls.txt")

    def splash_calls(self, record):
        if not os.path.exists(record):
            return []
        with open(record) as f:
            return f.read().splitlines()

    def test_splash_entries_run_in_order_until_one_is_missing(self):
        cases = [
            # stand-in, calls recorded, whether the debug file says an entry is missing
            ("complete", ["SplashInit", "SplashLoadFile {image}",
                          "SplashSetFileJarName {image} (null)"], False),
            ("without-init", [], True),
            ("without-load-file", ["SplashInit"], True),
            ("without-set-file-jar-name", ["SplashInit", "SplashLoadFile {image}"], True),
        ]
        for variant, calls, lacking in cases:
            with self.subTest(variant):
                app, home, record = self.splash_app(variant, "kavri.splash=${SELF_HOME}/splash.png")
                result = app.run(env={"SPLASH_STANDIN_LOG": record})
                self.assertRun(result, 0, probe_output(), stderr="")
                image = app.path("splash.png")
                self.assertEqual([c.format(image=image) for c in calls], self.splash_calls(record))
                library = home + "/lib/libsplashscreen.so"
                self.assertDebug(result, ["Initialize JVM in :N",
                                          "Loading splashscreen.so from " + library,
                                          "Loading splashscreen.dll from " + library]
                                 + ([self.LACKS_ENTRY] if lacking else []) + ["LoadSplash in :N"],
                                 skip=8)

    def test_relative_splash_is_taken_from_the_executable_folder(self):
        # The launch changes to the working folder before the splash library reads the name.
        app, _, record = self.splash_app("complete", "kavri.splash=images/splash.png",
                                         "kavri.working.dir=@ROOT@")
        result = app.run(env={"SPLASH_STANDIN_LOG": record})
        self.assertRun(result, 0, probe_output(), stderr="")
        image = app.path("images", "splash.png")
        self.assertEqual(["SplashInit", "SplashLoadFile " + image,
                          "SplashSetFileJarName %s (null)" % image], self.splash_calls(record))


class MainThreadStack(LauncherTest):
    """-Xss sizes the stack of the thread main runs on, as under `java`. Interpreted only, so
    that the depth a stack holds does not depend on what the JIT compiled when."""

    def setUp(self):
        self.requireJdk()
        if RUNNER:
            self.skipTest("the emulator keeps the stack it gave the program at its start and "
                          "ignores a raised stack limit (and the 32-bit JDK's own java aborts on "
                          "deep recursion under it)")

    def depth(self, result):
        """The depth reached and the child's stack limit line of demo.app.StackDepth."""
        self.assertEqual(0, result.status, result)
        lines = result.stdout.splitlines()
        self.assertEqual(2, len(lines), result)
        self.assertTrue(lines[0].startswith("depth="), result)
        return int(lines[0][len("depth="):]), lines[1]

    def by_java(self, app, option):
        return self.depth(app.run(*(option + ["-Xint", "-cp", PROBE_JAR, "demo.app.StackDepth"]),
                                  argv0=os.path.join(JDKS[0], "bin", "java")))

    def test_depth_reached_matches_java(self):
        depths = {}
        for option in ([], ["-Xss64m"]):
            with self.subTest(option=option):
                app = self.probe_app("-Xint", *option, main="demo.app.StackDepth")
                depth, child_limit = self.depth(app.run())
                depths[tuple(option)] = depth
                java_depth, java_child_limit = self.by_java(app, option)
                self.assertAlmostEqual(1.0, depth / java_depth, delta=0.05)
                # The raised limit does not reach the processes the program starts.
                self.assertEqual(java_child_limit, child_limit)
        self.assertGreater(depths[("-Xss64m",)], 8 * depths[()])

    def test_hard_limit_below_the_size_asked_for(self):
        # The launch goes on with the stack the hard limit allows, and says so.
        hard = 16 * 1024 * 1024
        app = self.probe_app("-Xint", "-Xss64m", main="demo.app.StackDepth", debug=True)
        result = app.run(prefix=["prlimit", "--stack=%d:%d" % (8 * 1024 * 1024, hard), "--"])
        depth, _ = self.depth(result)
        self.assertIn("The main thread's stack gets %d of the %d bytes -Xss asks for: the hard "
                      "stack limit allows no more" % (hard, 64 * 1024 * 1024), result.debug)
        self.assertAlmostEqual(1.0, depth / self.by_java(app, ["-Xss16m"])[0], delta=0.05)


EMULATED_JVM_ON_BROKEN_PIPE = ("under the emulator the 32-bit JDK's own java aborts "
                               "(\"free(): invalid pointer\") when standard output is a broken pipe")


class BrokenPipe(LauncherTest):
    """Standard output is a pipe whose reader has gone."""

    def run_into_broken_pipe(self, app, *args, **options):
        pipe = broken_pipe()
        try:
            return app.run(*args, stdout=pipe, **options)
        finally:
            os.close(pipe)

    def test_error_still_ends_with_status_one(self):
        # The message cannot be written; the launcher is not killed for trying.
        app = self.app()
        self.assertRun(self.run_into_broken_pipe(app), 1, stderr="")

    def test_java_program_sees_the_broken_pipe_as_under_java(self):
        # The same transcript: what System.out and a direct write see, and the SIGPIPE
        # disposition of a process the program starts.
        self.requireJdk()
        if RUNNER:
            self.skipTest(EMULATED_JVM_ON_BROKEN_PIPE)
        app = self.probe_app(main="demo.app.PipeProbe")
        by_java = self.run_into_broken_pipe(app, "-cp", PROBE_JAR, "demo.app.PipeProbe",
                                            argv0=os.path.join(JDKS[0], "bin", "java"))
        self.assertRun(by_java, 0)
        self.assertIn("System.out.checkError=true\n", by_java.stderr)
        self.assertRun(self.run_into_broken_pipe(app), 0, stderr=by_java.stderr)


if __name__ == "__main__":
    import unittest
    unittest.main()
