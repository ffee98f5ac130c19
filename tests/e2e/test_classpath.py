"""Class path from jar folders and library path from library folders, as the JVM sees them."""

import os
import shutil
import unittest

from folder_chain import flatten_chain, make_chain
from harness import EMULATOR_LINES, FAKE_JVM, RUNNER, SANITIZED, LauncherTest, error_line, probe_output

PATH_LIMIT = os.pathconf("/", "PC_PATH_MAX")


def unprivileged_prefix():
    """A command prefix that runs the launcher as a user whom file permissions bind."""
    if os.geteuid() != 0:
        return []
    setpriv = shutil.which("setpriv")
    if not setpriv:
        raise unittest.SkipTest("running as root and setpriv is missing")
    return [setpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"]


def shown_value(test, result, name):
    prefix = name + "="
    lines = [line for line in result.stdout.split("\n") if line.startswith(prefix)]
    test.assertEqual(1, len(lines), result)
    return lines[0][len(prefix):]


class JarFolders(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def listing_app(self):
        """lib/ holds jars and things that only look like jars."""
        app = self.app()
        app.use_runtime()
        for jar in ("lib/b.jar", "lib/a.b.jar", "lib/.x.jar", "lib/a.JAR", "lib/a.jar.bak",
                    "lib/ext/c.jar", "lib/ext/inner/e.jar", "lib/jars.jar/d.jar"):
            app.add_jar(jar)
        app.write("lib/notes.txt", "text\n")
        app.write("lib/.jar", "a file named .jar\n")
        app.symlink("b.jar", "lib/link.jar")
        app.symlink("missing.jar", "lib/dead.jar")
        app.symlink(".", "lib/loop")
        app.symlink("ext", "lib/linked-ext")
        return app

    def class_path_of(self, app, *lines):
        app.configure("kavri.main.class=demo.app.Probe", *lines)
        result = app.run(env={"PROBE_SHOW": "java.class.path"})
        self.assertEqual(0, result.status, result)
        return shown_value(self, result, "java.class.path").split(":")

    def test_listing_rules(self):
        plain = ["b.jar", "a.b.jar", ".x.jar", "link.jar"]
        below = ["ext/c.jar", "ext/inner/e.jar", "jars.jar/d.jar"]
        for key, names in [("kavri.classpath.jars.dir", plain),
                           ("kavri.classpath.jars.dir.recursive", plain + below)]:
            with self.subTest(key):
                app = self.listing_app()
                entries = self.class_path_of(app, key + "=${SELF_HOME}/lib")
                self.assertEqual(sorted(app.path("lib", n) for n in names), sorted(entries))
                if key.endswith(".recursive"):
                    # Depth first: the jars below ext/ come one after the other.
                    at = [i for i, e in enumerate(entries) if "/lib/ext/" in e]
                    self.assertEqual(list(range(at[0], at[0] + len(at))), at, entries)

    def test_forms_of_the_folder_value(self):
        cases = [
            # name, value, folder the entries are named after
            ("absolute", "${SELF_HOME}/lib", "{app}/lib"),
            ("relative to the executable's folder", "lib", "{app}/lib"),
            ("relative with final slash", "lib/", "{app}/lib"),
            ("doubled slash", "${SELF_HOME}//lib", "{app}/lib"),
            ("link to the folder", "${SELF_HOME}/linked-lib", "{app}/linked-lib"),
        ]
        for name, value, folder in cases:
            for key in ("kavri.classpath.jars.dir", "kavri.classpath.jars.dir.recursive"):
                with self.subTest(name, key=key):
                    app = self.app()
                    app.use_runtime()
                    app.add_jar()
                    app.symlink("lib", "linked-lib")
                    entries = self.class_path_of(app, key + "=" + value)
                    self.assertEqual([folder.replace("{app}", app.dir) + "/probe.jar"], entries)

    def test_several_folder_lines(self):
        cases = [
            # name, lines, expected entries
            ("same folder twice", ["lib", "lib"], ["{app}/lib/probe.jar"] * 2),
            ("missing folder adds nothing", ["missing", "lib"], ["{app}/lib/probe.jar"]),
            ("empty value adds nothing", ["", "lib"], ["{app}/lib/probe.jar"]),
            ("two folders in line order", ["lib", "more"],
             ["{app}/lib/probe.jar", "{app}/more/other.jar"]),
        ]
        for name, values, expected in cases:
            with self.subTest(name):
                app = self.app()
                app.use_runtime()
                app.add_jar()
                app.add_jar("more/other.jar")
                entries = self.class_path_of(
                    app, *["kavri.classpath.jars.dir=" + v for v in values])
                self.assertEqual([e.replace("{app}", app.dir) for e in expected], entries)

    def test_option_line_naming_the_class_path(self):
        app = self.app()
        app.use_runtime()
        app.add_jar()
        entries = self.class_path_of(app, "-Djava.class.path=base.jar:",
                                     "kavri.classpath.jars.dir=lib")
        self.assertEqual(["base.jar", app.path("lib", "probe.jar")], entries)

    def test_working_directory_with_relative_jar_folder(self):
        app = self.app()
        app.use_runtime()
        app.add_jar()
        app.configure("kavri.main.class=demo.app.Probe", "kavri.classpath.jars.dir=lib",
                      "kavri.working.dir=${CALLER_DIR}")
        result = app.run(env={"PROBE_SHOW": "user.dir,java.class.path"})
        self.assertRun(result, 0, probe_output([], [
            ("user.dir", app.root), ("java.class.path", app.path("lib", "probe.jar"))]),
            stderr="")

    def test_folder_that_is_a_file(self):
        for key in ("kavri.classpath.jars.dir", "kavri.classpath.jars.dir.recursive"):
            with self.subTest(key):
                app = self.app()
                app.use_runtime()
                app.add_jar()
                app.configure("kavri.main.class=demo.app.Probe", key + "=lib/probe.jar")
                self.assertRun(app.run(), 1, error_line("Error adding jars to classpath."),
                               stderr="")


class DeepFolderChain(LauncherTest):
    """A chain of folders, each the only entry of the one above, below a recursive jar folder;
    the stand-in JVM shows the class path it receives."""

    def chain_app(self, length):
        """The chain jars/d/d/.../d with a.jar at its bottom, deep enough for the jar's path to
        have at least the given length; returns the app and the jar's path text."""
        app = self.app()
        top = app.mkdir("jars")
        self.addCleanup(flatten_chain, top)
        depth = -(-(length - len(top) - len("/a.jar")) // len("/d"))
        make_chain(top, depth)
        app.configure("kavri.main.class=demo.app.Probe", "kavri.jvm.path=" + FAKE_JVM,
                      "kavri.classpath.jars.dir.recursive=jars")
        return app, top + "/d" * depth + "/a.jar"

    def test_jar_at_the_bottom_is_found(self):
        # Just below the path limit; a small address space shows that memory does not grow
        # with the depth times the path (an emulator or the sanitizers need more for themselves).
        app, jar = self.chain_app(PATH_LIMIT - 2)
        self.assertLess(len(jar), PATH_LIMIT)
        limited = [] if RUNNER or SANITIZED else ["prlimit", "--as=%d" % (64 << 20), "--"]
        result = app.run(prefix=limited)
        self.assertRun(result, 1, stderr="")
        # The emulator's option lines come before the class path.
        self.assertTrue("\noption[%d]=-Djava.class.path=%s\n" % (len(EMULATOR_LINES), jar)
                        in result.stdout,
                        "the class path is not the jar at the bottom: %r" % result.stdout[-300:])

    def test_path_beyond_the_path_limit_ends_the_walk(self):
        app, jar = self.chain_app(PATH_LIMIT + 200)
        self.assertGreater(len(jar), PATH_LIMIT)
        self.assertRun(app.run(), 1, error_line("Error adding jars to classpath."), stderr="")


def stat_calls(summary):
    """The number of calls on the total line of a `strace -c` summary file."""
    with open(summary) as f:
        totals = [line.split() for line in f if line.split()[-1:] == ["total"]]
    if len(totals) != 1:
        raise AssertionError("no total line in the strace summary %s" % summary)
    return int(totals[0][3])


class StatCallsOfLargeJarFolders(LauncherTest):
    """An entry's kind comes from the folder listing, so a large jar folder costs the whole run
    a few stat-family calls, counted by strace; the stand-in JVM shows the class path it
    receives."""

    LIMIT = 1000

    def test_large_folders(self):
        strace = shutil.which("strace")
        if not strace:
            self.skipTest("strace is not installed (scripts/install-deps.sh brings it)")
        nested = ["t%d" % i for i in range(10)] + \
            ["t%d/s%d" % (i, j) for i in range(10) for j in range(9)]
        cases = [
            # name, key, folders below the jar folder holding jars, jars in each
            ("50000 jars in one folder", "kavri.classpath.jars.dir", [""], 50000),
            ("20000 jars in 100 folders", "kavri.classpath.jars.dir.recursive", nested, 200),
        ]
        for name, key, folders, count in cases:
            with self.subTest(name):
                app = self.app()
                jars = []
                for folder in folders:
                    full = app.mkdir(os.path.join("jars", folder))
                    for i in range(count):
                        jars.append(os.path.join(full, "library-%05d.jar" % i))
                        os.close(os.open(jars[-1], os.O_WRONLY | os.O_CREAT, 0o644))
                app.configure("kavri.main.class=demo.app.Probe", "kavri.jvm.path=" + FAKE_JVM,
                              key + "=jars")
                summary = os.path.join(app.root, "strace.txt")
                result = app.run(prefix=[strace, "-f", "-c", "-o", summary, "-e", "trace=%%stat"])
                self.assertRun(result, 1, stderr="")
                option = "option[%d]=-Djava.class.path=" % len(EMULATOR_LINES)
                lines = [line for line in result.stdout.split("\n") if line.startswith(option)]
                self.assertEqual(1, len(lines), result.stdout[:2000])
                self.assertEqual(sorted(jars), sorted(lines[0][len(option):].split(":")))
                self.assertLess(stat_calls(summary), self.LIMIT)


class LibraryFolders(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def library_path_of(self, app, *lines):
        app.add_jar()
        app.use_runtime()
        app.configure("kavri.main.class=demo.app.Probe", "kavri.classpath.jars.dir=lib", *lines)
        result = app.run(env={"PROBE_SHOW": "java.library.path"})
        self.assertEqual(0, result.status, result)
        return shown_value(self, result, "java.library.path")

    def test_library_path_text(self):
        cases = [
            # name, lines, expected java.library.path
            ("one folder", ["kavri.library.path.dir=${SELF_HOME}/native"], "{app}/native"),
            ("relative folder", ["kavri.library.path.dir=native"], "{app}/native"),
            ("two folders", ["kavri.library.path.dir=native", "kavri.library.path.dir=other"],
             "{app}/native:{app}/other"),
            ("missing folder and file add nothing",
             ["kavri.library.path.dir=missing", "kavri.library.path.dir=native/file.txt",
              "kavri.library.path.dir=native"], "{app}/native"),
            ("option line naming the library path",
             ["-Djava.library.path=/opt/x:", "kavri.library.path.dir=native"],
             "/opt/x:{app}/native"),
            ("recursive without sub-folders", ["kavri.library.path.dir.recursive=other"],
             "{app}/other"),
        ]
        for name, lines, expected in cases:
            with self.subTest(name):
                app = self.app()
                app.mkdir("native")
                app.mkdir("other")
                app.write("native/file.txt", "x")
                self.assertEqual(expected.replace("{app}", app.dir),
                                 self.library_path_of(app, *lines))

    def test_recursive_library_folders(self):
        app = self.app()
        app.mkdir("native/x86/ext")
        app.mkdir("native/arm")
        app.write("native/libfake.so", "not a library")
        app.symlink("x86", "native/cur")
        text = self.library_path_of(app, "kavri.library.path.dir.recursive=${SELF_HOME}/native")
        entries = text.split(":")
        native = app.path("native")
        self.assertEqual(native, entries[0], text)
        self.assertEqual(sorted(native + "/" + d for d in ("x86", "x86/ext", "arm", "cur")),
                         sorted(entries[1:]), text)
        self.assertEqual(entries.index(native + "/x86") + 1, entries.index(native + "/x86/ext"),
                         text)

    def test_recursive_folder_that_is_not_one(self):
        for name, value in [("missing", "missing"), ("regular file", "native/file.txt")]:
            with self.subTest(name):
                app = self.app()
                app.use_runtime()
                app.write("native/file.txt", "x")
                app.configure("kavri.main.class=demo.app.Probe",
                              "kavri.library.path.dir.recursive=" + value)
                self.assertRun(app.run(), 1, error_line("Error processing property."), stderr="")


class FoldersThatCannotBeRead(LauncherTest):
    """Run as an unprivileged user so that a folder without permissions really is closed."""

    def test_closed_folders(self):
        prefix = unprivileged_prefix()
        cases = [
            # name, line, closed folder, expected detail
            ("recursive jar folder with a closed sub-folder",
             "kavri.classpath.jars.dir.recursive=lib", "lib/closed",
             "Error adding jars to classpath."),
            ("closed jar folder", "kavri.classpath.jars.dir=lib/closed", "lib/closed",
             "Error adding jars to classpath."),
            ("recursive library folder with a closed sub-folder",
             "kavri.library.path.dir.recursive=lib", "lib/closed", "Error processing property."),
            ("Java home below a closed folder", "kavri.java.home.path=lib/closed/jdk",
             "lib/closed", "Error processing property."),
        ]
        for name, line, closed, detail in cases:
            with self.subTest(name):
                app = self.app()
                os.chmod(app.root, 0o755)
                app.add_jar()
                app.use_runtime()
                app.mkdir(closed + "/jdk")
                app.configure("kavri.main.class=demo.app.Probe", line)
                os.chmod(app.path(closed), 0)
                self.assertRun(app.run(prefix=prefix), 1, error_line(detail), stderr="")

    def test_configuration_file_without_read_permission(self):
        prefix = unprivileged_prefix()
        app = self.app()
        os.chmod(app.root, 0o755)
        app.configure("kavri.main.class=demo.app.Probe")
        os.chmod(app.config, 0)
        self.assertRun(app.run(prefix=prefix), 1, error_line("Could not open file " + app.config),
                       stderr="")


if __name__ == "__main__":
    unittest.main()
