"""The configuration file's line syntax, observed through the arguments that reach Java."""

import os
import socket
import unittest

from harness import EMULATOR_LINES, LauncherTest, error_line, probe_output

HEAD = b"kavri.main.class=demo.app.Probe\nkavri.classpath.jars.dir=lib\n"


def long_argument_output(length):
    return "args=1\narg[0].length=%d distinct=1\n" % length


class LineSyntax(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def run_with(self, body, *args, env=None):
        app = self.app()
        app.add_jar()
        app.use_runtime()
        app.write_config(HEAD + (body.encode() if isinstance(body, str) else body))
        return app, app.run(*args, env=env)

    def test_lines_to_arguments(self):
        cases = [
            # name, file text after the two head lines, arguments Java receives
            ("continuation skips blank and comment lines",
             "kavri.main.argument=a ^\n\n# note\nb\n", ["ab"]),
            ("continuation joins without separator", "kavri.main.argument=name=x ^\n  y\n",
             ["name=xy"]),
            ("continued last line with line end", "kavri.main.argument=x ^\n", ["x"]),
            ("continued last line without line end", "kavri.main.argument=x ^", ["x"]),
            ("last line without line end", "kavri.main.argument=end", ["end"]),
            ("comment ending in a caret continues nothing",
             "# note ^\nkavri.main.argument=c\n", ["c"]),
            ("a line holding only a caret", "kavri.main.argument=p ^\n^\nq\n", ["pq"]),
            ("caret inside a line", "kavri.main.argument=a^b\n", ["a^b"]),
            ("key split over two lines", "kavri.main.^\nargument=split key\n", ["split key"]),
            ("hash inside a value", "kavri.main.argument=a.png # logo\n", ["a.png # logo"]),
            ("indented comment", "  \t# note\nkavri.main.argument=d\n", ["d"]),
            ("blanks around name and value",
             "\t kavri.main.argument \t=  spaced value \t\n", ["spaced value"]),
            ("only the first equals sign splits", "kavri.main.argument=a=b=c\n", ["a=b=c"]),
            ("no equals sign: name and value are the whole line", "kavri.main.argument\n",
             ["kavri.main.argument"]),
            ("keys are case-sensitive",
             "KAVRI.main.argument=X\nkavri.Main.Argument=Y\nKavri.main.argument=Z\n", []),
            ("unknown keys and an empty name are ignored",
             "kavri.other=1\nkavrix=2\n=3\nplain text line\n", []),
            ("empty values leave no argument", "kavri.main.argument=\nkavri.main.argument=  \n",
             []),
            ("repeated arguments keep file order",
             "kavri.main.argument=1\nkavri.main.argument=2\n\n# c\nkavri.main.argument=3\n",
             ["1", "2", "3"]),
            ("loader keys mean nothing here",
             "kavri.helmgateloader.path=lib/probe.jar\nkavri.helmgateloader.db=x\n"
             "kavri.main.argument=ok\n", ["ok"]),
            ("stored-only settings change nothing",
             "kavri.memory.max.upper.limit=4096\nkavri.memory.max.available.percent=50\n"
             "kavri.service.name=svc\nkavri.trap.console.ctrl=yes\nkavri.min.java.version=99\n"
             "kavri.max.java.version=1.1\nkavri.java.bundle=sdk\nkavri.main.argument=ok\n",
             ["ok"]),
        ]
        for name, body, args in cases:
            with self.subTest(name):
                _, result = self.run_with(body)
                self.assertRun(result, 0, probe_output(args), stderr="")

    def test_continued_option_line(self):
        _, result = self.run_with("-Dt.joined=one ^\n# between\ntwo\n",
                                  env={"PROBE_SHOW": "t.joined"})
        self.assertRun(result, 0, probe_output([], [("t.joined", "onetwo")]), stderr="")

    def test_argument_slots_follow_row_numbers(self):
        # Rows: 1 comment, 2 main class, 3 jar folder, 4 uses a variable, 5 and 6 plain (each
        # after the emulator's lines).
        app = self.app()
        app.add_jar()
        app.use_runtime()
        app.configure("# rows count from here", "kavri.main.class=demo.app.Probe",
                      "kavri.classpath.jars.dir=lib", "kavri.main.argument=${SELF_HOME}/data",
                      "kavri.main.argument=--fast", "kavri.main.argument=", debug=True)
        result = app.run("one", "", "two")
        data = app.dir + "/data"
        self.assertRun(result, 0, probe_output(["one", "", "two", data, "--fast"]), stderr="")
        slots = ["one", "", "two"] + [""] * (4 + len(EMULATOR_LINES)) + [data, "--fast", ""]
        self.assertTrue(result.debug and result.debug[1].startswith("The properties chosen: "),
                        result)
        self.assertTrue(result.debug[1].endswith(
            "".join(",m_commandLineArguments[%d]=%s" % (i, s) for i, s in enumerate(slots))),
            result)

    def test_line_lengths(self):
        prefix = "kavri.main.argument="
        for length in (4998, 4999, 5000, 5001, 65536):
            with self.subTest(length=length):
                _, result = self.run_with(prefix + "y" * (length - len(prefix)) + "\n")
                self.assertRun(result, 0, long_argument_output(length - len(prefix)), stderr="")

    def test_long_comment_is_one_line(self):
        # Were the comment cut after 4999 bytes, its tail would become a setting of its own.
        for head in (4998, 4999, 5000, 9998):
            with self.subTest(head=head):
                _, result = self.run_with("#" + "c" * (head - 1) + "kavri.main.argument=leak\n")
                self.assertRun(result, 0, probe_output(), stderr="")

    def test_zero_byte_ends_the_line(self):
        body = (b"kavri.main.argument=before\0after\n"
                b"\0kavri.main.argument=dropped\n"
                b"kavri.main.argument=kept\0\0\n")
        _, result = self.run_with(body)
        self.assertRun(result, 0, probe_output(["before", "kept"]), stderr="")

    def test_empty_and_comment_only_files(self):
        for name, text in [("empty", ""), ("comments and blanks", "# a\n\n   \n\t# b ^\n")]:
            with self.subTest(name):
                app = self.app()
                app.use_runtime()
                app.write_config(text)
                result = app.run()
                self.assertRun(result, 1, error_line(
                    "No main class is configured (kavri.main.class)"), stderr="")


class ByteOrderMark(LauncherTest):
    def setUp(self):
        self.requireJdk()

    def test_one_leading_mark_is_skipped(self):
        bom = b"\xef\xbb\xbf"
        cases = [
            # name, file text, exit status, stdout
            ("mark before the first line", bom + HEAD + b"kavri.main.argument=x\n", 0,
             probe_output(["x"])),
            ("mark on a line of its own", bom + b"\n" + HEAD, 0, probe_output()),
            ("a second mark is part of the first line", bom + bom + HEAD, 1,
             error_line("No main class is configured (kavri.main.class)")),
            ("a mark on a later line stays", HEAD + bom + b"kavri.main.argument=y\n", 0,
             probe_output()),
        ]
        for name, text, status, stdout in cases:
            with self.subTest(name):
                app = self.app()
                app.add_jar()
                app.use_runtime()
                # The mark must stay the file's first bytes.
                app.write_config(text, emulator_lines_first=False)
                self.assertRun(app.run(), status, stdout, stderr="")


class FileKinds(LauncherTest):
    """The configuration file must be a regular file, read whole."""

    def test_what_the_configuration_file_may_be(self):
        def folder(app):
            os.mkdir(app.config)

        def fifo(app):
            os.mkfifo(app.config)

        def link_to(target):
            return lambda app: os.symlink(target, app.config)

        def bound_socket(app):
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.addCleanup(listener.close)
            listener.bind(app.config)

        def link_to_regular_file(app):
            app.write_config(HEAD + b"kavri.main.argument=through the link\n", app.path("real.lap"))
            os.symlink("real.lap", app.config)

        not_opened = "Could not open file {config}"
        cases = [
            # name, makes the file, exit status, detail or None for the probe's output
            ("a folder", folder, 1, not_opened),
            ("a link to a folder", link_to("/"), 1, not_opened),
            ("a FIFO without a writer", fifo, 1, not_opened),
            ("a device", link_to("/dev/zero"), 1, not_opened),
            ("a socket", bound_socket, 1, not_opened),
            ("a dangling link", link_to("missing.lap"), 1, not_opened),
            # Reading offset 0 of a process's own memory fails with an I/O error.
            ("a read error", link_to("/proc/self/mem"), 1,
             "Error loading properties from configuration file."),
            ("a link to a regular file", link_to_regular_file, 0, None),
        ]
        for name, make, status, detail in cases:
            with self.subTest(name):
                if detail is None:
                    self.requireJdk()
                app = self.app()
                app.add_jar()
                app.use_runtime()
                make(app)
                stdout = (probe_output(["through the link"]) if detail is None
                          else error_line(detail.format(config=app.config)))
                self.assertRun(app.run(), status, stdout, stderr="")


class CarriageReturns(LauncherTest):
    """A carriage return is no blank for the reader: values keep it."""

    def setUp(self):
        self.requireJdk()

    def test_crlf_main_class_is_not_found(self):
        app = self.app()
        app.add_jar()
        app.use_runtime()
        app.configure("kavri.main.class=demo.app.Probe", "kavri.classpath.jars.dir=lib",
                      newline="\r\n")
        result = app.run()
        self.assertRun(result, 1, error_line(
            "Error occurred while attempting to find Java class demo/app/Probe\r"),
            stderr_start='Exception in thread "main" java.lang.NoClassDefFoundError: ')

    def test_crlf_values_keep_their_carriage_return(self):
        app = self.app()
        # The jar folder named in a CRLF line is "lib\r".
        app.add_jar("lib\r/probe.jar")
        app.use_runtime()
        app.write_config(b"kavri.classpath.jars.dir=lib\r\n"
                         b"kavri.main.argument=a\r\n"
                         b"kavri.main.argument=b ^\r\n"
                         b"kavri.main.argument=c\r\n"
                         b"kavri.main.class=demo.app.Probe")
        result = app.run(env={"PROBE_SHOW": "java.class.path"})
        self.assertRun(result, 0, probe_output(
            ["a\r", "b ^\r", "c\r"], [("java.class.path", app.path("lib\r", "probe.jar"))]),
            stderr="")

    def test_carriage_return_only_line_ends(self):
        app = self.app()
        app.add_jar()
        app.use_runtime()
        app.write_config(b"kavri.main.class=demo.app.Probe\rkavri.classpath.jars.dir=lib\r")
        result = app.run()
        self.assertRun(result, 1, error_line(
            "Error occurred while attempting to find Java class "
            "demo/app/Probe\rkavri/classpath/jars/dir=lib\r"),
            stderr_start='Exception in thread "main" java.lang.NoClassDefFoundError: ')


if __name__ == "__main__":
    unittest.main()
