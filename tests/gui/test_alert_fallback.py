"""When the alert cannot be shown, the message goes to standard error and the status is 1."""

import os
import shutil
import socket
import unittest

import guitest
from guitest import MODULE_NAME


def unused_display():
    """A display name no X server answers to."""
    for number in range(4000, 4100):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) \
                and not os.path.exists("/tmp/.X%d-lock" % number):
            return ":%d" % number
    raise unittest.SkipTest("no unused display number found")


# Module files that the dynamic loader must never see: on a FIFO its open waits forever for a
# writer, and a truncated copy kills the process with SIGBUS.
FIFO = "FIFO"
TRUNCATED = "truncated copy"


def lay_faulty_module(beside, kind):
    if kind == FIFO:
        os.mkfifo(beside)
        return
    with open(guitest.WEBVIEW_MODULE, "rb") as f:
        data = f.read()
    with open(beside, "wb") as f:
        f.write(data[:len(data) // 2])


class AlertFallback(guitest.GuiTest):

    @classmethod
    def setUpClass(cls):
        cls.xvfb = guitest.Xvfb()
        cls.xvfb.start()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.stop()

    def test_message_goes_to_standard_error(self):
        # (name, display, what lies beside the executable in place of the module, app folder)
        cases = [
            ("no display", None, "module", "app"),
            ("display without a server", unused_display(), "module", "app"),
            ("display, module missing", "xvfb", None, "app"),
            ("display, module not loadable", "xvfb", b"not a shared object", "app"),
            ("display, module without the alert entry", "xvfb", "other library", "app"),
            ("display, module of the other word size", "xvfb", "other word size", "app"),
            ("no display, module a FIFO", None, FIFO, "app"),
            ("display, module a FIFO", "xvfb", FIFO, "app"),
            ("no display, module a truncated copy", None, TRUNCATED, "app"),
            ("display, module a truncated copy", "xvfb", TRUNCATED, "app"),
            ("no display, accented folder", None, "module", "caf\u00e9"),
        ]
        for name, display, module, folder in cases:
            with self.subTest(name):
                app = self.app(folder, module=module == "module")
                beside = app.path(MODULE_NAME)
                if isinstance(module, bytes):
                    with open(beside, "wb") as f:
                        f.write(module)
                elif module == "other library":
                    shutil.copyfile(guitest.MODULE_WITHOUT_ALERT, beside)
                elif module == "other word size":
                    shutil.copyfile(guitest.MODULE_OTHER_WORD_SIZE, beside)
                elif module in (FIFO, TRUNCATED):
                    lay_faulty_module(beside, module)
                if display == "xvfb":
                    display = self.xvfb.display
                result = app.run(display=display)
                self.assertEqual(1, result.status, result)
                self.assertEqual("", result.stdout, result)
                self.assertEqual(guitest.error_text("Could not open file " + app.config) + "\n",
                                 result.stderr)
                if display == self.xvfb.display:
                    self.assertEqual([], self.xvfb.windows(guitest.ALERT_TITLE))

    def test_message_and_its_line_end_in_one_write(self):
        # The alert's page process shares standard error and writes its own lines there (when
        # the display goes away, say): a line of its own must not land inside the message. A
        # sequenced-packet socket keeps every write apart as a record of its own.
        app = self.app()
        reader, writer = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        with reader:
            with writer:
                process = app.start(stderr=writer.fileno())
            result = app.finish(process)
            writes = list(iter(lambda: reader.recv(1 << 16), b""))
        self.assertEqual(1, result.status, result)
        message = guitest.error_text("Could not open file " + app.config) + "\n"
        self.assertEqual([message.encode()], writes)

    def test_module_is_named_for_the_word_size(self):
        self.assertEqual(guitest.MODULE_NAME, os.path.basename(guitest.WEBVIEW_MODULE))
        other = "launcher-webview.so" if guitest.MODULE_NAME == "launcher-webview32.so" \
            else "launcher-webview32.so"
        # A folder holding both launchers: each finds its own module, not the other one.
        app = self.app(module=False)
        shutil.copyfile(guitest.MODULE_OTHER_WORD_SIZE, app.path(other))
        app.configure(debug=True)
        result = app.run(display=self.xvfb.display)
        self.assertEqual(1, result.status, result)
        self.assertIn("Could not load the alert module %s: %s: cannot open shared object file: "
                      "No such file or directory; the message goes to standard error"
                      % (app.path(guitest.MODULE_NAME), app.path(guitest.MODULE_NAME)),
                      result.debug, result)

    def test_debug_file_says_why_the_module_could_not_be_used(self):
        # (name, what lies beside the executable, what the debug line holds after the path)
        cases = [
            ("not a shared object", b"not a shared object\n" * 256, ": invalid ELF header"),
            ("other word size", guitest.MODULE_OTHER_WORD_SIZE, ": wrong ELF class: ELFCLASS"),
            ("module missing", None, ": cannot open shared object file: No such file or directory"),
            ("without the alert entry", guitest.MODULE_WITHOUT_ALERT, ": undefined symbol: webview_show_alert"),
            (FIFO, FIFO, ": not a regular file"),
            (TRUNCATED, TRUNCATED, ": a loadable segment lies beyond the end of the file"),
        ]
        for name, module, reason in cases:
            with self.subTest(name):
                app = self.app(module=False)
                beside = app.path(MODULE_NAME)
                if isinstance(module, bytes):
                    with open(beside, "wb") as f:
                        f.write(module)
                elif module in (FIFO, TRUNCATED):
                    lay_faulty_module(beside, module)
                elif module is not None:
                    shutil.copyfile(module, beside)
                # An error after the configuration has named the debug file: no runtime folder.
                app.configure(debug=True)
                result = app.run(display=self.xvfb.display)
                self.assertEqual(1, result.status, result)
                self.assertEqual(guitest.error_text("JVM embedded not found in "
                                                    + app.path(guitest.RUNTIME_DIR_NAME)) + "\n",
                                 result.stderr)
                why = [line for line in result.debug or [] if beside in line]
                self.assertEqual(1, len(why), result)
                self.assertIn(beside + reason, why[0])
                self.assertTrue(why[0].endswith("; the message goes to standard error"), why[0])

    def test_markup_in_the_message_is_written_as_typed(self):
        app = self.app()
        app.configure("kavri.error.default.text=<b>bold</b> &amp; 'quoted' \"text\"",
                      "kavri.error.show.detail=false")
        result = app.run()
        self.assertEqual(1, result.status, result)
        self.assertEqual("<b>bold</b> &amp; 'quoted' \"text\"\n", result.stderr)


if __name__ == "__main__":
    unittest.main()
