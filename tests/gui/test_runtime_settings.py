"""Runtime and path settings as the windowed launcher applies them: the JVM library path as
written, the runtime folder without a JVM library, the library path, the extra JVM libraries and
relative folders taken from the executable's folder."""

import os
import unittest

import guitest
from guitest import APP_JAR, JDK_HOME

MAIN_CLASS = "guitest.app.Hello"


def hello_lines(result):
    """name -> value of the main class's output lines after the timing lines."""
    _, rest = guitest.split_timing(result.stdout)
    return dict(line.split("=", 1) for line in rest.split("\n") if "=" in line)


class RuntimeSettings(guitest.GuiTest):

    def hello_app(self, *lines, runtime=True, debug=False):
        app = self.app()
        if runtime:
            app.use_runtime()
        app.copy(APP_JAR, "lib/app.jar")
        app.configure("kavri.main.class=" + MAIN_CLASS,
                      "kavri.classpath.jars.dir=" + app.path("lib"), *lines, debug=debug)
        return app

    def assertRan(self, result):
        self.assertEqual(0, result.status, result)
        self.assertEqual(guitest.PLAIN_TIMING, guitest.split_timing(result.stdout)[0], result)

    def test_jvm_path_is_stored_as_written(self):
        # Upper-case letters in the path name other files than their lower-case forms here.
        app = self.hello_app(runtime=False, debug=True)
        os.makedirs(app.path("Runtime"))
        os.symlink(JDK_HOME, app.path("Runtime", "JDK"))
        jvm = app.path("Runtime", "JDK", "lib", "server", "libjvm.so")
        with open(app.config, "a") as f:
            f.write("kavri.jvm.path=" + jvm + "\n")
        result = app.run()
        self.assertRan(result)
        self.assertIn("pJvmPath()=" + jvm, result.debug, result)
        dump = [line for line in result.debug if line.startswith("The properties chosen: ")]
        self.assertEqual(1, len(dump), result)
        self.assertIn(",m_customJvmPath=" + jvm + ",", dump[0])

    def test_runtime_folder_without_jvm_library(self):
        app = self.hello_app(runtime=False)
        os.makedirs(app.path(guitest.RUNTIME_DIR_NAME, "lib", "server"))
        result = app.run()
        self.assertEqual(1, result.status, result)
        self.assertEqual("", result.stdout, result)
        self.assertEqual(guitest.error_text(
            "No JVM library (libjvm.so) found in " + app.path(guitest.RUNTIME_DIR_NAME)) + "\n", result.stderr)

    def test_library_path_folders_are_joined_by_colons(self):
        cases = [
            ("absolute folders", ["@APP@/native-a", "@APP@/native-b"]),
            ("folders relative to the executable", ["native-a", "native-b"]),
        ]
        for name, folders in cases:
            with self.subTest(name):
                app = self.hello_app()
                for folder in ("native-a", "native-b"):
                    os.makedirs(app.path(folder))
                with open(app.config, "a") as f:
                    for folder in folders:
                        f.write("kavri.library.path.dir=" + folder.replace("@APP@", app.dir) + "\n")
                # Started from another folder: relative names still mean the executable's.
                result = app.run(cwd="/")
                self.assertRan(result)
                self.assertEqual(app.path("native-a") + ":" + app.path("native-b"),
                                 hello_lines(result)["hello.librarypath"], result)

    def test_relative_jar_folder_is_taken_from_the_executable_folder(self):
        app = self.app()
        app.use_runtime()
        app.copy(APP_JAR, "lib/app.jar")
        app.configure("kavri.main.class=" + MAIN_CLASS, "kavri.classpath.jars.dir=lib")
        result = app.run(cwd="/")
        self.assertRan(result)
        self.assertEqual(app.path("lib", "app.jar"), hello_lines(result)["hello.classpath"], result)

    def test_extra_jvm_libraries_come_from_the_java_home_lib_folder(self):
        app = self.hello_app("kavri.jvm.dll=libjava.so;libno-such-library.so", debug=True)
        result = app.run()
        self.assertRan(result)
        home = app.path(guitest.RUNTIME_DIR_NAME)
        at = result.debug.index("Loading jvm dlls...")
        self.assertEqual(["Loading jvm dlls...",
                          "loading: " + home + "/lib/libjava.so", "done",
                          "loading: " + home + "/lib/libno-such-library.so", "error"],
                         result.debug[at:at + 5], result)


if __name__ == "__main__":
    unittest.main()
