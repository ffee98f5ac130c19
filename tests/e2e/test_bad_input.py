"""Configuration files that are damaged or extreme: the launcher must end with its message and
status, or launch, and never crash or hang."""

import random
import unittest

from harness import FAKE_JVM, GENERIC, RUNTIME_DIR_NAME, LauncherTest, error_line, probe_output

HEAD = b"kavri.main.class=demo.app.Probe\nkavri.classpath.jars.dir=lib\n"


class DamagedFiles(LauncherTest):
    def test_random_bytes_reach_the_stand_in_jvm(self):
        for seed in (1, 2, 3, 4):
            with self.subTest(seed=seed):
                app = self.app()
                app.fake_home(RUNTIME_DIR_NAME, FAKE_JVM)
                app.write_config(random.Random(seed).randbytes(64 * 1024))
                result = app.run()
                self.assertRun(result, 1, stderr="")
                self.assertTrue(result.stdout.endswith(error_line("Cannot create Java VM.")),
                                result)

    def test_random_bytes_with_a_real_jvm(self):
        self.requireJdk()
        app = self.app()
        app.use_runtime()
        app.write_config(random.Random(5).randbytes(64 * 1024))
        result = app.run()
        self.assertEqual(1, result.status, result)
        self.assertTrue(result.stdout.startswith(GENERIC + " "), result)
        self.assertEqual(1, result.stdout.count("\n"), result)

    def test_zero_bytes_only(self):
        self.requireJdk()
        app = self.app()
        app.use_runtime()
        app.write_config(b"\0" * 4096 + b"\n" + b"\0\n" * 100)
        self.assertRun(app.run(), 1,
                       error_line("No main class is configured (kavri.main.class)"), stderr="")

    def test_names_too_long_for_the_file_system(self):
        too_long = "x/" * 3000
        cases = [
            ("kavri.classpath.jars.dir=" + too_long, "Error adding jars to classpath."),
            ("kavri.classpath.jars.dir.recursive=" + too_long, "Error adding jars to classpath."),
            ("kavri.java.home.path=" + too_long, "Error processing property."),
            ("kavri.jvm.path=" + too_long, "Error processing property."),
            ("kavri.library.path.dir.recursive=" + too_long, "Error processing property."),
        ]
        for line, detail in cases:
            with self.subTest(line.split("=")[0]):
                app = self.app()
                app.configure(line)
                self.assertRun(app.run(), 1, error_line(detail), stderr="")


class ExtremeSizes(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def run_with(self, body, *args):
        app = self.app()
        app.add_jar()
        app.use_runtime()
        app.write_config(HEAD + body)
        return app, app.run(*args)

    def test_ten_megabyte_line(self):
        _, result = self.run_with(b"kavri.main.argument=" + b"z" * (10 * 1024 * 1024) + b"\n")
        self.assertRun(result, 0, "args=1\narg[0].length=%d distinct=1\n" % (10 * 1024 * 1024),
                       stderr="")

    def test_a_million_lines(self):
        pattern = [b"# comment %d", b"", b"kavri.unknown.key%d=value", b"kavri.main.argument="]
        body = b"\n".join(pattern[i % 4].replace(b"%d", str(i).encode())
                          for i in range(1000000))
        _, result = self.run_with(body + b"\nkavri.main.argument=last\n")
        self.assertRun(result, 0, probe_output(["last"]), stderr="")

    def test_many_openers_without_closing_brace(self):
        _, result = self.run_with(b"kavri.main.argument=" + b"${" * 100000 + b"\n")
        self.assertRun(result, 0, "args=1\narg[0].length=200000 distinct=2\n", stderr="")

    def test_many_variables_in_one_line(self):
        app, result = self.run_with(b"kavri.main.argument=" + b"${SELF_HOME}" * 20000 + b"\n")
        self.assertRun(result, 0, "args=1\narg[0].length=%d distinct=%d\n"
                       % (len(app.dir) * 20000, len(set(app.dir))), stderr="")

    def test_bytes_that_are_no_utf8(self):
        _, result = self.run_with(b"kavri.main.argument=\xff\xfe\xc3(\xed\xa0\x80\n")
        self.assertEqual(0, result.status, result)
        self.assertTrue(result.stdout.startswith("args=1\narg[0]="), result)


if __name__ == "__main__":
    unittest.main()
