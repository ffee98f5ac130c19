"""The launcher operations that the launch itself never calls, run by operations-driver on
real JDKs in fresh application folders: the older launch path, the exit request to a running
Java program, and the Windows runtime preload."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

from harness import (FAKE_JVM, RUNTIME_DIR_NAME, LauncherTest, error_line,  # noqa: E402
                     jvm_info_text, probe_output)

WINDOWS_LIBRARIES = [
    "VERIFY.DLL", "JAVA.DLL", "API-MS-WIN-CRT-HEAP-L1-1-0.DLL", "API-MS-WIN-CRT-STDIO-L1-1-0.DLL",
    "API-MS-WIN-CRT-STRING-L1-1-0.DLL", "API-MS-WIN-CRT-CONVERT-L1-1-0.DLL",
    "API-MS-WIN-CRT-RUNTIME-L1-1-0.DLL", "API-MS-WIN-CRT-ENVIRONMENT-L1-1-0.DLL",
    "API-MS-WIN-CRT-MATH-L1-1-0.DLL"]


class OlderLaunchPath(LauncherTest):
    def run_launch(self, app, *args):
        return app.run(*args, env={"OPERATION": "launch"})

    def test_runs_main_with_command_line_and_configured_arguments(self):
        self.requireJdk()
        app = self.probe_app("kavri.main.argument=from-config", debug=True)
        result = self.run_launch(app, "one", "", "two")
        self.assertRun(result, 0, stdout=probe_output(["one", "", "two", "from-config"]))
        runtime = app.path("jre64") if app.runtime.endswith("jre64") else app.runtime
        # Only the two lines of the chosen runtime and model: no timing or step trace.
        self.assertEqual(2, len(result.debug), result)
        self.assertEqual("The chosen JVM: " + jvm_info_text(runtime + "/lib/server/libjvm.so", runtime),
                         result.debug[0])
        self.assertTrue(result.debug[1].startswith("The properties chosen: m_fullPathAndNameOfExe="),
                        result)

    def test_exit_status_and_failures(self):
        self.requireJdk()
        cases = [
            ("System.exit from Java", "demo.app.Exiter", [], 7, None),
            ("main throws", "demo.app.Thrower", [], 1,
             "Thrower started\n" + error_line("Error occured while calling main method in Java class demo/app/Thrower")),
            ("unknown class", "demo.app.Missing", [], 1,
             error_line("Error occurred while attempting to find Java class demo/app/Missing")),
            ("class without main", "demo.app.NoMain", [], 1,
             error_line("Error occurred while getting main method in Java class demo/app/NoMain")),
            ("unrecognised option", "demo.app.Probe", ["-Xbogus-option"], 1,
             error_line("Cannot create Java VM.")),
        ]
        for name, main, extra, status, stdout in cases:
            with self.subTest(name):
                result = self.run_launch(self.probe_app(*extra, main=main))
                self.assertRun(result, status, stdout=stdout)

    def test_missing_working_directory_is_reported_without_trace(self):
        self.requireJdk()
        app = self.probe_app("kavri.working.dir=@ROOT@/missing", debug=True)
        result = self.run_launch(app)
        self.assertRun(result, 1, stdout=error_line("Could not change directory to " + app.root + "/missing"))
        self.assertIsNone(result.debug, result)

    def test_runtime_folder_without_jvm_library_is_an_error(self):
        app = self.probe_app(runtime=False)
        app.mkdir(os.path.basename(app.runtime))
        result = self.run_launch(app)
        self.assertRun(result, 1, stdout=error_line("No JVM library (libjvm.so) found in " + app.runtime))


class ExitRequest(LauncherTest):
    def test_initiate_exit_runs_in_the_java_program(self):
        self.requireJdk()
        result = self.probe_app(main="demo.ops.ExitAware").run(env={"OPERATION": "callexit"})
        self.assertRun(result, 0, stdout="initiateExit 0\nmain ends\n")

    def test_the_jvm_ends_only_with_no_exit_request_attached(self):
        # The stand-in's main returns as soon as initiateExit is called, and the requesting
        # thread then takes 300 ms to detach; in the late case the JVM's end takes 600 ms,
        # during which the request comes. Only these calls' order is compared.
        main = "jni: CallStaticVoidMethod demo/ops/ExitAware.main length=0"
        request = ["jni: AttachCurrentThread", "jni: FindClass demo/ops/ExitAware",
                   "jni: GetStaticMethodID demo/ops/ExitAware initiateExit (I)V",
                   "jni: CallStaticVoidMethod demo/ops/ExitAware.initiateExit",
                   "jni: DetachCurrentThread"]
        cases = [("request while main runs", "exit-request", [main] + request + ["jni: DestroyJavaVM"]),
                 ("request while the JVM ends", "exit-late", [main, "jni: DestroyJavaVM"])]
        compared = set(request) | {main, "jni: DestroyJavaVM"}
        for name, mode, calls in cases:
            with self.subTest(name):
                app = self.app()
                app.fake_home(RUNTIME_DIR_NAME, FAKE_JVM)
                app.configure("kavri.main.class=demo.ops.ExitAware")
                result = app.run(env={"OPERATION": "callexit", "FAKE_JVM_MODE": mode})
                self.assertEqual(0, result.status, result)
                lines = result.stdout.split("\n")
                self.assertIn(main, lines, result)
                seen = [line for line in lines[lines.index(main):] if line in compared]
                self.assertEqual(calls, seen, result)
                self.assertEqual("", result.stderr, result)

    def test_main_class_without_initiate_exit_reports_nothing(self):
        self.requireJdk()
        result = self.probe_app(main="demo.ops.NoExitHook").run(env={"OPERATION": "callexit"})
        self.assertRun(result, 0, stdout="main ends\n")
        self.assertIn("java.lang.NoSuchMethodError", result.stderr, result)


class WindowsLibraryPreload(LauncherTest):
    def test_java_home_without_the_libraries_traces_every_attempt(self):
        self.requireJdk()
        app = self.probe_app(debug=True)
        result = app.run(env={"OPERATION": "windowslibs"})
        home = app.runtime
        expected = ["Trying to load msvcr71.dll (for Java 1.6)...",
                    "Trying to load msvcr100.dll (for Java 1.7 and 1.8)...",
                    "Trying to load dll for Java 11+..."]
        expected += ["Errore Caricamento: " + home + "\\bin\\" + name for name in WINDOWS_LIBRARIES]
        expected += ["load vcruntime140.dll (for Java 11+)...",
                     "Errore Caricamento: " + home + "\\bin\\vcruntime140.dll"]
        self.assertRun(result, 0, stdout="")
        self.assertEqual(expected, result.debug, result)

    def test_first_library_that_loads_ends_the_preload(self):
        self.requireJdk()
        app = self.probe_app(debug=True)
        # The Windows-style name is one file name here, beside the Java home's own folder.
        home = app.runtime
        with open(os.path.join(os.environ["STANDIN_DIR"], "libfakejvm.so"), "rb") as library:
            app.write(os.path.basename(home) + "\\bin\\msvcr71.dll", library.read())
        result = app.run(env={"OPERATION": "windowslibs"})
        self.assertRun(result, 0, stdout="")
        self.assertEqual(["Trying to load msvcr71.dll (for Java 1.6)...", "msvcr71.dll loaded"],
                         result.debug, result)


if __name__ == "__main__":
    unittest.main()
