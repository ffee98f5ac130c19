"""When the alert cannot be shown, the message goes to standard error and the status is 1."""

import os
import shutil
import socket
import unittest

import guitest


def unused_display():
    """A display name no X server answers to."""
    for number in range(4000, 4100):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) \
                and not os.path.exists("/tmp/.X%d-lock" % number):
            return ":%d" % number
    raise unittest.SkipTest("no unused display number found")


# Stand-ins for the alert program: one that crashes once it has read its text, and the same
# built for the other word size.
ALERT_CRASHES = guitest._required("ALERT_CRASHES")
ALERT_OTHER_WORD_SIZE = guitest._required("ALERT_OTHER_WORD_SIZE")


# What may lie beside the launcher in place of its alert program, and the end of the debug
# line that says why the alert was not shown (after the program's path); None where the reason
# depends on the machine.
MISSING = "missing"
NOT_EXECUTABLE = "not executable"
NOT_A_PROGRAM = "not a program"
OTHER_WORD_SIZE = "other word size"
FIFO = "FIFO"
FOLDER = "folder"
TRUNCATED = "truncated copy"
CRASHES = "crashes"
STARTED = "could not show the alert"
WHY = {
    MISSING: ": No such file or directory; the message goes to standard error",
    NOT_EXECUTABLE: ": Permission denied; the message goes to standard error",
    NOT_A_PROGRAM: ": Exec format error; the message goes to standard error",
    FIFO: ": Permission denied; the message goes to standard error",
    FOLDER: ": Permission denied; the message goes to standard error",
    CRASHES: " ended without showing the alert (killed by signal 11); the message goes to "
             "standard error",
    # A machine that runs programs of the other word size runs the stand-in, which crashes.
    OTHER_WORD_SIZE: None,
    TRUNCATED: None,
}
if guitest.RUNNER:
    # The emulator starts a program as a fork that then asks for the program: a start that
    # fails is only that fork's status.
    for kind in (MISSING, NOT_EXECUTABLE, NOT_A_PROGRAM, FIFO, FOLDER):
        WHY[kind] = " ended without showing the alert (exit status 127); the message goes to " \
                    "standard error"


def lay_alert_program(app, kind):
    """Puts `kind` beside the launcher in place of its alert program; returns its path."""
    beside = app.path(guitest.ALERT_PROGRAM_NAME)
    if kind == NOT_EXECUTABLE:
        shutil.copyfile(guitest.ALERT_PROGRAM, beside)
        os.chmod(beside, 0o644)
    elif kind == NOT_A_PROGRAM:
        with open(beside, "wb") as f:
            f.write(b"not a program\n" * 256)
        os.chmod(beside, 0o755)
    elif kind == OTHER_WORD_SIZE:
        shutil.copy2(ALERT_OTHER_WORD_SIZE, beside)
    elif kind == FIFO:
        os.mkfifo(beside)
    elif kind == FOLDER:
        os.mkdir(beside)
    elif kind == TRUNCATED:
        with open(guitest.ALERT_PROGRAM, "rb") as f:
            data = f.read()
        with open(beside, "wb") as f:
            f.write(data[:len(data) // 2])
        os.chmod(beside, 0o755)
    elif kind == CRASHES:
        shutil.copy2(ALERT_CRASHES, beside)
    return beside


class AlertFallback(guitest.GuiTest):

    @classmethod
    def setUpClass(cls):
        cls.xvfb = guitest.Xvfb()
        cls.xvfb.start()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.stop()

    def test_message_goes_to_standard_error(self):
        # (name, display, what lies beside the executable in place of the alert program, app
        # folder)
        cases = [
            ("no display", None, STARTED, "app"),
            ("display without a server", unused_display(), STARTED, "app"),
            ("no display, accented folder", None, STARTED, "caf\u00e9"),
        ] + [("display, alert program " + kind, "xvfb", kind, "app") for kind in WHY] \
          + [("no display, alert program " + kind, None, kind, "app") for kind in (FIFO, TRUNCATED)]
        for name, display, kind, folder in cases:
            with self.subTest(name):
                app = self.app(folder, alert=kind == STARTED)
                lay_alert_program(app, kind)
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
        # sequenced-packet socket keeps every write apart as a record of its own. Written by the
        # alert program (no display) and by the launcher (no alert program).
        for name, alert in (("by the alert program", True), ("by the launcher", False)):
            with self.subTest(name):
                app = self.app(alert=alert)
                reader, writer = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
                with reader:
                    with writer:
                        process = app.start(stderr=writer.fileno())
                    result = app.finish(process)
                    writes = list(iter(lambda: reader.recv(1 << 16), b""))
                self.assertEqual(1, result.status, result)
                message = guitest.error_text("Could not open file " + app.config) + "\n"
                self.assertEqual([message.encode()], writes)

    def test_alert_program_is_named_for_the_word_size(self):
        self.assertEqual(guitest.ALERT_PROGRAM_NAME, os.path.basename(guitest.ALERT_PROGRAM))
        other = "launcher-alert" if guitest.ALERT_PROGRAM_NAME == "launcher-alert32" \
            else "launcher-alert32"
        # A folder holding both launchers: each starts its own alert program, not the other one.
        app = self.app(alert=False)
        shutil.copy2(guitest.ALERT_PROGRAM, app.path(other))
        app.configure(debug=True)
        result = app.run(display=self.xvfb.display)
        self.assertEqual(1, result.status, result)
        own = app.path(guitest.ALERT_PROGRAM_NAME)
        self.assertEqual(["Could not start the alert program " + own + WHY[MISSING]]
                         if not guitest.RUNNER else ["The alert program " + own + WHY[MISSING]],
                         result.debug, result)
        self.assertEqual([], self.xvfb.windows(guitest.ALERT_TITLE))

    def test_debug_file_says_why_the_alert_was_not_shown(self):
        # (name, what lies beside the executable, display, what the debug line holds)
        cases = [("alert program " + kind, kind, self.xvfb.display, WHY[kind]) for kind in WHY] + [
            ("no display", STARTED, None,
             "The alert window could not be shown or ended before it was closed; the message "
             "went to standard error"),
        ]
        for name, kind, display, reason in cases:
            with self.subTest(name):
                app = self.app(alert=kind == STARTED)
                beside = lay_alert_program(app, kind)
                # An error after the configuration has named the debug file: no runtime folder.
                app.configure(debug=True)
                result = app.run(display=display)
                self.assertEqual(1, result.status, result)
                self.assertEqual(guitest.error_text("JVM embedded not found in "
                                                    + app.path(guitest.RUNTIME_DIR_NAME)) + "\n",
                                 result.stderr)
                why = [line for line in result.debug or [] if "the message" in line]
                self.assertEqual(1, len(why), result)
                if kind == STARTED:
                    self.assertEqual(reason, why[0])
                    continue
                self.assertTrue(why[0].startswith(("Could not start the alert program " + beside + ":",
                                                   "The alert program " + beside + " ended without")),
                                why[0])
                if reason is not None:
                    self.assertTrue(why[0].endswith(reason), why[0])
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
