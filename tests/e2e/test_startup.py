"""Start-up: how the executable finds itself and its configuration file, and how errors read."""

import os
import shutil
import unittest

from harness import RUNNER, RUNTIME_DIR_NAME, LauncherTest, error_line, probe_output

WHERE_ARGS = ["kavri.main.argument=exe=${FOUND_EXE_FOLDER}",
              "kavri.main.argument=self=${SELF_HOME}",
              "kavri.main.argument=caller=${CALLER_DIR}",
              "kavri.main.argument=home=${FOUND_JAVA_HOME}"]


class ExecutablePath(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def test_forms_of_the_start_path(self):
        cases = [
            # name, current directory and first word (relative to the root), executable path
            ("absolute", "", "{root}/app/launcher", "{root}/app/launcher"),
            ("relative from the parent", "", "app/launcher", "{root}/app/launcher"),
            ("dot slash", "app", "./launcher", "{root}/app/./launcher"),
            ("through dot dot", "other", "../app/launcher", "{root}/other/../app/launcher"),
            ("doubled slash inside, relative", "", "app//launcher", "{root}/app/launcher"),
            ("doubled slash inside, absolute", "", "{root}//app///launcher", "{root}/app/launcher"),
            ("leading doubled slash", "", "/{root}/app/launcher", "/{root}/app/launcher"),
        ]
        for name, cwd, word, exe in cases:
            with self.subTest(name):
                app = self.probe_app(*WHERE_ARGS)
                os.makedirs(os.path.join(app.root, "other"))
                exe = exe.format(root=app.root)
                folder = exe[:exe.rindex("/")]
                cwd = os.path.join(app.root, cwd) if cwd else app.root
                result = app.run(cwd=cwd, argv0=word.format(root=app.root))
                self.assertRun(result, 0, probe_output(
                    ["exe=" + folder, "self=" + folder, "caller=" + cwd,
                     "home=" + folder + "/" + RUNTIME_DIR_NAME]),
                    stderr="")

    def test_started_from_a_deleted_directory(self):
        # The shell enters the directory, removes it and then starts the launcher there, by
        # its absolute path or, where no runner stands in between, under a relative first word.
        cases = [("absolute path", 'cd "$0" && rmdir "$0" && exec "$@"')]
        if not RUNNER:
            cases.append(("relative first word",
                          'cd "$0" && rmdir "$0" && exec -a ./launcher "$@"'))
        for name, script in cases:
            with self.subTest(name):
                app = self.probe_app(*WHERE_ARGS)
                gone = os.path.join(app.root, "gone")
                os.mkdir(gone)
                result = app.run(prefix=["bash", "-c", script, gone], cwd=app.root)
                self.assertRun(result, 1, error_line(), stderr="")


class ExecutableStartedByName(LauncherTest):
    """A first word without "/" names no place: the executable is the file the kernel started,
    never a file of the current directory."""

    def setUp(self):
        self.requireJdk()

    def hostile_folder(self, app):
        """A current directory holding a configuration and a runtime of its own."""
        hostile = os.path.join(app.root, "hostile")
        os.makedirs(hostile)
        with open(os.path.join(hostile, "launcher.lap"), "w") as f:
            f.write("kavri.main.class=demo.app.Probe\nkavri.classpath.jars.dir=%s\n"
                    "kavri.main.argument=read the hostile configuration\n" % app.path("lib"))
        os.symlink(os.readlink(app.runtime), os.path.join(hostile, RUNTIME_DIR_NAME))
        return hostile

    def test_bare_or_empty_first_word(self):
        cases = [
            # name, folder put in front of PATH (relative to the root) or None, first word
            ("bare name found on PATH", "app", "launcher"),
            ("bare name of a link on PATH", "bin", "tool"),
            ("empty first word", None, ""),
        ]
        for name, path_dir, word in cases:
            with self.subTest(name):
                app = self.probe_app(*WHERE_ARGS)
                hostile = self.hostile_folder(app)
                os.makedirs(os.path.join(app.root, "bin"))
                os.symlink(app.exe, os.path.join(app.root, "bin", "tool"))
                env = {}
                executable = app.exe
                if path_dir is not None:
                    env["PATH"] = os.path.join(app.root, path_dir) + ":" + os.environ["PATH"]
                    # Without an emulator the system's own PATH lookup finds the file.
                    executable = shutil.which(word, path=env["PATH"]) if RUNNER else None
                result = app.run(cwd=hostile, argv0=word, executable=executable, env=env)
                self.assertRun(result, 0, probe_output(
                    ["exe=" + app.dir, "self=" + app.dir, "caller=" + hostile,
                     "home=" + app.runtime]), stderr="")


class ConfigurationFileName(LauncherTest):
    CASES = [
        # executable name, configuration file it reads
        ("launcher", "launcher.lap"),
        ("launcher.exe", "launcher.lap"),
        ("launcher.EXE", "launcher.lap"),
        ("launcher.Exe", "launcher.Exe.lap"),
        ("launcher.exe.exe", "launcher.exe.lap"),
        ("app.v2", "app.v2.lap"),
        (".hidden", ".hidden.lap"),
    ]

    def test_missing_configuration_file(self):
        for exe_name, config_name in self.CASES:
            with self.subTest(exe_name):
                app = self.app(exe_name)
                result = app.run()
                self.assertRun(result, 1, error_line(
                    "Could not open file " + app.path(config_name)), stderr="")

    def test_file_that_is_read(self):
        self.requireJdk()
        for exe_name, config_name in self.CASES:
            with self.subTest(exe_name):
                app = self.app(exe_name)
                app.add_jar()
                app.use_runtime()
                app.write_config("kavri.main.class=demo.app.Probe\n"
                                 "kavri.classpath.jars.dir=lib\n"
                                 "kavri.main.argument=read " + config_name + "\n",
                                 app.path(config_name))
                self.assertRun(app.run(), 0, probe_output(["read " + config_name]), stderr="")


class ErrorTextSettings(LauncherTest):
    def test_generic_text_and_detail_switch(self):
        not_a_dir = "kavri.classpath.jars.dir=@APP@/plain-file"
        cases = [
            # name, lines, stdout
            ("defaults", [not_a_dir], error_line("Error adding jars to classpath.")),
            ("detail off", ["kavri.error.show.detail=false", not_a_dir], error_line()),
            ("detail off with no", ["kavri.error.show.detail=no", not_a_dir], error_line()),
            ("detail on with Yes", ["kavri.error.show.detail=false",
                                    "kavri.error.show.detail= Yes", not_a_dir],
             error_line("Error adding jars to classpath.")),
            ("detail switch 1 means off", ["kavri.error.show.detail=1", not_a_dir], error_line()),
            ("own generic text", ["kavri.error.default.text=Start failed", not_a_dir],
             "Start failed Error adding jars to classpath.\n"),
            ("own generic text without detail", ["kavri.error.default.text=Start failed",
                                                 "kavri.error.show.detail=false", not_a_dir],
             "Start failed\n"),
            ("empty generic text", ["kavri.error.default.text=", not_a_dir],
             " Error adding jars to classpath.\n"),
            ("setting after the failing line", [not_a_dir, "kavri.error.default.text=Late"],
             error_line("Error adding jars to classpath.")),
            ("failure of the runtime lookup", ["kavri.error.default.text=Start failed"],
             "Start failed JVM embedded not found in {runtime}\n"),
        ]
        for name, lines, stdout in cases:
            with self.subTest(name):
                app = self.app()
                app.write("plain-file", "not a folder\n")
                app.configure("kavri.main.class=demo.app.Probe",
                              *[line.replace("@APP@", app.dir) for line in lines])
                self.assertRun(app.run(), 1, stdout.format(runtime=app.runtime), stderr="")


if __name__ == "__main__":
    unittest.main()
