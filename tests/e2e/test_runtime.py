"""Finding the Java runtime: the JVM library setting, the Java home setting and the runtime folder
beside the executable."""

import os
import unittest

from harness import (NO_CREATE_JVM, PRIMARY_JDK, RUNTIME_DIR_NAME, LauncherTest, error_line,
                     probe_output)

HOME_ARG = "kavri.main.argument=home=${FOUND_JAVA_HOME}"
# The start of the line for a JVM library that the dynamic loader refuses; dlerror's text follows.
GENERIC_LOAD = error_line("Could not load the JVM library {}: ")[:-1]


def real_jvm():
    return os.path.join(PRIMARY_JDK, "lib", "server", "libjvm.so")


class RuntimeFolder(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def test_missing_or_not_a_folder(self):
        for name, make in [("missing", lambda app: None),
                           ("regular file", lambda app: app.write(RUNTIME_DIR_NAME, "x")),
                           ("dangling link", lambda app: app.symlink("nowhere", RUNTIME_DIR_NAME))]:
            with self.subTest(name):
                app = self.probe_app(runtime=False)
                make(app)
                self.assertRun(app.run(), 1, error_line("JVM embedded not found in " + app.runtime),
                               stderr="")

    def test_folder_without_a_jvm_library(self):
        app = self.probe_app(runtime=False, debug=True)
        app.mkdir(RUNTIME_DIR_NAME + "/lib/other")
        result = app.run()
        self.assertRun(result, 1, error_line(
            "No JVM library (libjvm.so) found in " + app.runtime), stderr="")
        self.assertDebug(result, ["No best JVM embedded is found"])

    def test_layouts(self):
        cases = [
            # name, where the library link lies in the runtime folder, expected Java home
            ("server", "lib/server/libjvm.so", ""),
            ("client only", "lib/client/libjvm.so", ""),
            ("jre server", "jre/lib/server/libjvm.so", "/jre"),
            ("jre client", "jre/lib/client/libjvm.so", "/jre"),
        ]
        for name, where, home_suffix in cases:
            with self.subTest(name):
                app = self.probe_app(HOME_ARG, runtime=False, debug=True)
                app.symlink(real_jvm(), os.path.join(RUNTIME_DIR_NAME, where))
                result = app.run()
                self.assertRun(result, 0, probe_output(["home=" + app.runtime + home_suffix]),
                               stderr="")
                self.assertIn("pJvmPath()=" + os.path.join(app.runtime, where), result.debug)

    def test_server_before_client(self):
        app = self.probe_app(HOME_ARG, runtime=False)
        app.symlink(real_jvm(), RUNTIME_DIR_NAME + "/lib/server/libjvm.so")
        app.symlink(NO_CREATE_JVM, RUNTIME_DIR_NAME + "/lib/client/libjvm.so")
        self.assertRun(app.run(), 0, probe_output(["home=" + app.runtime]), stderr="")

    def test_dangling_library_link_counts_as_found(self):
        app = self.probe_app(runtime=False)
        library = app.symlink("missing-libjvm.so", RUNTIME_DIR_NAME + "/lib/server/libjvm.so")
        self.assertRun(app.run(), 1, stdout_start=GENERIC_LOAD.format(library), stderr="")

    def test_runtime_folder_as_link(self):
        app = self.probe_app(HOME_ARG)
        self.assertTrue(os.path.islink(app.runtime))
        self.assertRun(app.run(), 0, probe_output(["home=" + app.runtime]), stderr="")


class JvmLibrarySetting(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def test_library_settings_that_launch(self):
        cases = [
            # name, setting, link to the real library made beside the executable (or None),
            # Java home that the variable then names ({app}: executable folder)
            ("absolute path of the real library", real_jvm(), None, PRIMARY_JDK),
            ("path with capital letters", "${SELF_HOME}/JDK/Lib/Server/libjvm.so",
             "JDK/Lib/Server/libjvm.so", "{app}/JDK"),
            ("relative path, taken from the executable's folder", "jdk/lib/server/libjvm.so",
             "jdk/lib/server/libjvm.so", "{app}/jdk"),
            ("link outside any Java home", "${SELF_HOME}/links/a/b/libjvm.so",
             "links/a/b/libjvm.so", "{app}/links"),
        ]
        for name, setting, link, home in cases:
            with self.subTest(name):
                app = self.probe_app("kavri.jvm.path=" + setting, HOME_ARG, runtime=False)
                if link:
                    app.symlink(real_jvm(), link)
                self.assertRun(app.run(), 0,
                               probe_output(["home=" + home.replace("{app}", app.dir)]),
                               stderr="")

    def test_relative_library_setting_survives_the_working_directory(self):
        # Taken from the executable's folder when read, so the change of directory before the
        # library is loaded does not matter.
        app = self.probe_app("kavri.jvm.path=jdk/lib/server/libjvm.so",
                             "kavri.working.dir=@ROOT@", HOME_ARG, runtime=False)
        app.symlink(PRIMARY_JDK, "jdk")
        self.assertRun(app.run(), 0, probe_output(["home=" + app.path("jdk")]), stderr="")

    def test_library_setting_beats_the_others(self):
        app = self.probe_app("kavri.jvm.path=" + real_jvm(),
                             "kavri.java.home.path=${SELF_HOME}/empty-home", HOME_ARG,
                             runtime=False)
        app.mkdir("empty-home")
        app.write(RUNTIME_DIR_NAME, "not a folder")
        self.assertRun(app.run(), 0, probe_output(["home=" + PRIMARY_JDK]), stderr="")

    def test_missing_library_setting_is_passed_over(self):
        app = self.probe_app("kavri.jvm.path=${SELF_HOME}/no/libjvm.so", HOME_ARG)
        self.assertRun(app.run(), 0, probe_output(["home=" + app.runtime]), stderr="")

    def test_libraries_that_do_not_start_a_jvm(self):
        cases = [
            # name, how the file is made, expected start of the output
            ("not a library", lambda app: app.write("bad/libjvm.so", "plain text, no ELF\n"),
             GENERIC_LOAD),
            ("empty file", lambda app: app.write("bad/libjvm.so", ""), GENERIC_LOAD),
            ("a folder", lambda app: app.mkdir("bad/libjvm.so"), GENERIC_LOAD),
            ("dangling link", lambda app: app.symlink("gone.so", "bad/libjvm.so"), GENERIC_LOAD),
            ("library without JNI_CreateJavaVM",
             lambda app: app.symlink(NO_CREATE_JVM, "bad/libjvm.so"),
             error_line("JNI_CreateJavaVM not found in the JVM library {}")[:-1]),
        ]
        for name, make, start in cases:
            with self.subTest(name):
                app = self.probe_app("kavri.jvm.path=${SELF_HOME}/bad/libjvm.so", runtime=False,
                                     debug=True)
                make(app)
                library = app.path("bad", "libjvm.so")
                result = app.run()
                self.assertRun(result, 1, stdout_start=start.format(library), stderr="")
                self.assertEqual(1, result.stdout.count("\n"), result)
                self.assertIn("pJvmPath()=" + library, result.debug)


class JavaHomeSetting(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def test_java_homes_that_launch(self):
        cases = [
            # name, setting, expected Java home ({app}: executable folder)
            ("absolute", PRIMARY_JDK, PRIMARY_JDK),
            ("relative to the executable's folder", "jdk", "{app}/jdk"),
            ("doubled and final slash", "${SELF_HOME}//jdk/", "{app}/jdk/"),
            ("dot", ".", "{app}/."),
            ("jre below the home", "withjre", "{app}/withjre/jre"),
        ]
        for name, setting, home in cases:
            with self.subTest(name):
                app = self.probe_app("kavri.java.home.path=" + setting, HOME_ARG, runtime=False,
                                     debug=True)
                app.symlink(PRIMARY_JDK, "jdk")
                app.symlink(real_jvm(), "withjre/jre/lib/server/libjvm.so")
                app.symlink(real_jvm(), "lib/server/libjvm.so")
                result = app.run()
                home = home.replace("{app}", app.dir)
                self.assertRun(result, 0, probe_output(["home=" + home]), stderr="")
                self.assertTrue(
                    result.debug and ",m_customJavaHomePath=" + (
                        home[:-4] if home.endswith("/jre") else home) + "," in result.debug[1],
                    result)

    def test_jvm_type_setting(self):
        cases = [
            # name, type setting, folders holding a library in the home, expected result
            ("server required, only client", "server", ["client"],
             "The server JVM could not be found for Java home: {home}"),
            ("server required, written in capitals", "SERVER", ["client"],
             "The server JVM could not be found for Java home: {home}"),
            ("client required, only server", "client", ["server"],
             "The client JVM could not be found for Java home: {home}"),
            ("nothing in the home", "", [], "A JVM could not be found for Java home: {home}"),
            ("nothing in the home, server preferred", "prefer_server", [],
             "A JVM could not be found for Java home: {home}"),
            ("client tried first by default", "", ["client", "server"], "client"),
            ("client tried first when preferred", "prefer_client", ["client", "server"], "client"),
            ("server tried first when preferred", "prefer_server", ["client", "server"], "server"),
            ("server only, no setting", "", ["server"], "server"),
        ]
        for name, setting, folders, expected in cases:
            with self.subTest(name):
                app = self.probe_app("kavri.java.home.path=home", "kavri.bin.jvm.dir=" + setting,
                                     runtime=False)
                app.mkdir("home")
                for folder in folders:
                    # The client folder holds a library that cannot start a JVM, so the
                    # outcome tells which folder was chosen.
                    target = real_jvm() if folder == "server" else NO_CREATE_JVM
                    app.symlink(target, "home/lib/%s/libjvm.so" % folder)
                result = app.run()
                home = app.path("home")
                if expected == "server":
                    self.assertRun(result, 0, probe_output(), stderr="")
                elif expected == "client":
                    self.assertRun(result, 1, stdout_start=error_line(
                        "JNI_CreateJavaVM not found in the JVM library "
                        + home + "/lib/client/libjvm.so")[:-1], stderr="")
                else:
                    self.assertRun(result, 1, error_line(expected.format(home=home)), stderr="")

    def test_java_home_that_holds_no_jvm(self):
        for name, make in [("dangling link", lambda app: app.symlink("nowhere", "home")),
                           ("regular file", lambda app: app.write("home", "not a folder")),
                           ("empty folder", lambda app: app.mkdir("home"))]:
            with self.subTest(name):
                app = self.probe_app("kavri.java.home.path=home")
                make(app)
                self.assertRun(app.run(), 1, error_line(
                    "A JVM could not be found for Java home: " + app.path("home")), stderr="")

    def test_missing_java_home_is_passed_over(self):
        app = self.probe_app("kavri.java.home.path=${SELF_HOME}/nowhere", HOME_ARG)
        self.assertRun(app.run(), 0, probe_output(["home=" + app.runtime]), stderr="")

    def test_java_home_beats_the_runtime_folder(self):
        app = self.probe_app("kavri.java.home.path=" + PRIMARY_JDK, HOME_ARG, runtime=False)
        app.mkdir(RUNTIME_DIR_NAME)
        self.assertRun(app.run(), 0, probe_output(["home=" + PRIMARY_JDK]), stderr="")


if __name__ == "__main__":
    unittest.main()
