"""The alert lives in a process of its own: the Java program's process keeps what is its own
around it. Its signal dispositions and actions, its C locale and its Xlib error handlers are the
same before the alert, while it is up and once it is closed; the processes it starts meet a
broken pipe as under java; the JVM's checker of -Xcheck:jni finds its handlers in place; a
program that reaps every child changes no outcome; and the alert's window belongs to the alert
program, while the launcher's process maps none of the toolkit's libraries."""

import os
import re
import signal
import unittest

import guitest
from alert import AlertTest
from test_alert_display_lost import ServersOfTheirOwn, fatal_error_files
from test_alert_program_toolkit import lines, thrown_message, wait_until
from test_program_end import content

# The test programs' JNI library (guitest.app.Natives).
PROGRAM_NATIVES = guitest._required("PROGRAM_NATIVES")

MAIN = "guitest.app.ProcessState"
MESSAGE = thrown_message(MAIN)
JAVA = os.path.join(guitest.JDK_HOME, "bin", "java")

# What bash tells of `yes` writing into a pipe whose reader has gone, when yes starts with
# SIGPIPE's default action: the signal ends it (128 + 13).
BROKEN_PIPE_AS_UNDER_JAVA = "y | status=141"

# The libraries of the alert's toolkit, none of which the launcher's process may map.
TOOLKIT_LIBRARIES = ("libgtk", "libgdk", "libwebkit2gtk", "libjavascriptcoregtk", "libglib",
                     "libgobject", "libX11")


def state_app(test, *config_lines):
    """An app that runs ProcessState with the test programs' JNI library (and `config_lines`),
    and its record and release files."""
    app = guitest.jar_app(test, MAIN, "-Dguitest.natives=" + PROGRAM_NATIVES, *config_lines)
    return app, os.path.join(app.root, "record.txt"), os.path.join(app.root, "release")


def java_command(record, release, *options):
    """The same program under the JDK's own java."""
    return [JAVA, "-Dguitest.natives=" + PROGRAM_NATIVES, "-cp", guitest.APP_JAR, MAIN,
            record, release] + list(options)


def recorded(record, prefix):
    """What the record holds after `prefix` on the line that starts with it; None without one."""
    for line in lines(content(record) or ""):
        if line.startswith(prefix):
            return line[len(prefix):]
    return None


def dispositions(pid):
    """"SigIgn:... SigCgt:..." of a process, as the program records its own."""
    with open("/proc/%d/status" % pid) as f:
        found = [re.sub(r"\s+", "", line) for line in f
                 if line.startswith(("SigIgn:", "SigCgt:"))]
    return " ".join(found)


def recorded_dispositions(state):
    """The dispositions part of a recorded state."""
    return " ".join(state.split(" ")[:2])


def running(pid):
    """True while the process exists and has not ended (a zombie has)."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(")") + 2:].split()[0] != "Z"


class StateRuns:
    """Running the program under the launcher, with its alert on the X server self.xvfb."""

    def open_state_alert(self, app, record, release, *options):
        """Starts the launcher and waits for its alert. Returns (process, window, geometry,
        pid of the alert program)."""
        process, window, geometry, _ = self.open_alert(app, record, release, *options)
        programs = guitest.alert_programs(parent=process.pid)
        self.assertEqual(1, len(programs), "the launcher's alert programs: %r" % programs)
        return process, window, geometry, programs[0]

    def close_and_wait(self, app, process, window, alert_pid):
        """Closes the alert and waits until the alert program has ended, while the launcher
        waits for the program's thread."""
        self.assertIsNone(process.poll(), "the launcher ended while its alert was open")
        self.xvfb.close_window(window)
        if not wait_until(process, lambda: not running(alert_pid)):
            self.fail("the alert program did not end: %r" % app.finish(process))
        self.assertIsNone(process.poll(), "the launcher did not wait for the program's thread")

    def close_then_release(self, app, process, window, alert_pid, release):
        """Closes the alert, waits until the alert program has ended, then releases the
        program's thread; returns the launcher's Result."""
        self.close_and_wait(app, process, window, alert_pid)
        guitest.touch(release)
        return app.finish(process)

    def wait_for_record(self, app, process, record, prefix):
        if not wait_until(process, lambda: recorded(record, prefix) is not None):
            self.fail("%r was not recorded: %r\n%r" % (prefix, content(record),
                                                      app.finish(process)))

    def assertClosedAlertEnd(self, app, result):
        """The end after the user closed the alert: status 1, no message on standard error."""
        self.assertEqual(1, result.status, result)
        self.assertNotIn(MESSAGE, lines(result.stderr), result)
        self.assertEqual([], fatal_error_files(app), result)


class ProcessStateTest(StateRuns, AlertTest):
    """Runs on the class's X server."""


class SignalsAndLocale(ProcessStateTest):
    """The program makes its C locale "C" and records its signal dispositions, every signal's
    action and its locale before main throws; its thread records them again once released, while
    the alert is up or once it is closed, and runs yes into a pipe whose reader has gone. Both
    records agree, and yes ends by SIGPIPE, as under java."""

    MOMENTS = ("while the alert is up", "once the alert is closed")

    def test_the_program_keeps_them(self):
        for moment in self.MOMENTS:
            with self.subTest(moment):
                app, record, release = state_app(self)
                process, window, _, alert_pid = self.open_state_alert(app, record, release)
                if moment == "while the alert is up":
                    guitest.touch(release)
                    self.wait_for_record(app, process, record, "pipe: ")
                    self.assertTrue(running(alert_pid), "the alert ended before the record")
                    result = self.close_alert(app, process, window)
                else:
                    result = self.close_then_release(app, process, window, alert_pid, release)
                self.assertClosedAlertEnd(app, result)
                before = recorded(record, "before: ")
                self.assertIsNotNone(before, content(record))
                self.assertTrue(before.endswith(" locale=C"), before)
                # The JVM's handlers of SIGSEGV and SIGPIPE are among the actions.
                self.assertRegex(before, r" 11=0x[0-9a-f]+/.* 13=0x[0-9a-f]+/")
                self.assertEqual(BROKEN_PIPE_AS_UNDER_JAVA, recorded(record, "pipe: "),
                                 content(record))
                self.assertEqual(before.split(" "), (recorded(record, "after: ") or "").split(" "),
                                 content(record))
                self.assertEqual("hook ran", lines(content(record))[-2], content(record))


class CheckedJni(ProcessStateTest):
    """Under -Xcheck:jni, the JVM checks every little while that the handlers it set for its
    signals are still in place, and names each one it finds changed on standard output. The
    alert opens after the JVM exists; while it is up, the program's thread makes the process
    ignore SIGXFSZ, one of the JVM's signals, which the checker reports in the same round as
    SIGSEGV and SIGPIPE: once that line is out, the checker has looked at the others with the
    alert up. It names none but SIGXFSZ."""

    WARNING = re.compile(r"^Warning: (SIG\w+) handler", re.MULTILINE)

    def test_no_handler_of_the_jvm_modified(self):
        app, record, release = state_app(self, "-Xcheck:jni")
        process, window, _, alert_pid = self.open_state_alert(app, record, release,
                                                               "ignore-sigxfsz")
        guitest.touch(release)
        if not wait_until(process, lambda: "SIGXFSZ" in self.WARNING.findall(
                app.stdout_so_far())):
            self.fail("the checker did not report SIGXFSZ: %r" % app.finish(process))
        self.assertTrue(running(alert_pid), "the alert ended before the checker's round")
        result = self.close_alert(app, process, window)
        self.assertClosedAlertEnd(app, result)
        self.assertEqual(["SIGXFSZ"], self.WARNING.findall(result.stdout), result)
        self.assertIn("SIGXFSZ ignored", lines(content(record)), content(record))


class XHandlers(ProcessStateTest):
    """The program opens a connection of its own to the display and sets its own Xlib error
    and I/O error handlers before main throws. Once the alert is closed, both are still its own,
    and a protocol error on its connection (BadWindow for MapWindow) reaches its error
    handler."""

    def test_the_program_keeps_its_handlers(self):
        app, record, release = state_app(self)
        process, window, _, alert_pid = self.open_state_alert(app, record, release, "x-handlers")
        result = self.close_then_release(app, process, window, alert_pid, release)
        self.assertClosedAlertEnd(app, result)
        self.assertEqual("error handler own, I/O error handler own",
                         recorded(record, "x handlers: "), content(record))
        self.assertIn("x error 3 request 8", lines(content(record)), content(record))


class XServerGoneAfterTheAlert(StateRuns, ServersOfTheirOwn):
    """Once the alert is closed, the program's thread waits for events on its own connection to
    the X server, and the server is killed: the program's I/O error handler records it, and
    Xlib ends the process with the C library's exit. Its exit handler runs, the JVM's shutdown
    hooks do not, and the status is 1, as for the same program under java, which records the
    same."""

    OPTIONS = ("x-handlers", "watch-x", "exit-handler")

    def run_program(self, under):
        """Runs the program `under` the launcher or java on a server of its own, kills the
        server once the thread watches its connection; returns (Result, record)."""
        self.xvfb = self.server()
        app, record, release = state_app(self)
        if under == "launcher":
            process, window, _, alert_pid = self.open_state_alert(app, record, release,
                                                                  *self.OPTIONS)
            self.close_and_wait(app, process, window, alert_pid)
        else:
            process = app.start_program(java_command(record, release, *self.OPTIONS),
                                        display=self.xvfb.display)
            self.addCleanup(guitest._kill_group, process.pid)
            if not wait_until(process, lambda: MAIN in app.stderr_so_far()):
                self.fail("main did not throw: %r" % app.finish(process))
        guitest.touch(release)
        if not wait_until(process, lambda: recorded(record, "watching") is not None):
            self.fail("the thread does not watch its connection: %r\n%r"
                      % (content(record), app.finish(process)))
        self.xvfb.kill()
        return app.finish(process), record

    def test_the_programs_io_handler_ends_it_as_under_java(self):
        ends = {}
        for under in ("java", "launcher"):
            with self.subTest(under):
                result, record = self.run_program(under)
                # The states hold addresses, which differ from process to process.
                ends[under] = (result.status, [line for line in lines(content(record))
                                              if not line.startswith(("before: ", "after: "))])
                self.assertIn("x I/O error", ends[under][1], result)
                self.assertIn("exit handler ran", ends[under][1], result)
        self.assertEqual(ends.get("java"), ends.get("launcher"))


class ChildReaper(ProcessStateTest):
    """The program's SIGCHLD handler reaps every child of the process, the alert program too,
    maybe before the launcher gets to it; or the kernel reaps them (SA_NOCLDWAIT), so that the
    launcher's wait for the alert program always fails. The outcome is the same: closed by the
    user, status 1 and no message on standard error; with no display, or with the alert program
    killed while the alert is up, the message once on standard error and status 1. The handler
    has run each time."""

    # (who reaps, the program's options)
    REAPERS = [("the program's handler", ("reap-children",)),
               ("the kernel", ("reap-children", "kernel-reaps"))]
    WAYS = ("closed by the user", "no display", "the alert program killed")

    def test_the_outcome_is_unchanged(self):
        for reaper, options in self.REAPERS:
            for way in self.WAYS:
                with self.subTest(way, reaper=reaper):
                    self.assertOutcomeUnchanged(way, options)

    def assertOutcomeUnchanged(self, way, options):
        app, record, release = state_app(self)
        # The program's thread has nothing to wait for.
        guitest.touch(release)
        args = (record, release) + options
        if way == "no display":
            result = app.run(*args)
        else:
            process, window, _, alert_pid = self.open_state_alert(app, *args)
            if way == "closed by the user":
                result = self.close_alert(app, process, window)
            else:
                os.kill(alert_pid, signal.SIGKILL)
                result = app.finish(process)
        self.assertEqual(1, result.status, result)
        self.assertEqual(0 if way == "closed by the user" else 1,
                         lines(result.stderr).count(MESSAGE), result)
        self.assertEqual([], fatal_error_files(app), result)
        counts = re.fullmatch(r"(\d+), children reaped \d+",
                              recorded(record, "SIGCHLD handled ") or "")
        self.assertIsNotNone(counts, content(record))
        self.assertGreaterEqual(int(counts.group(1)), 1, content(record))
        self.assertEqual("hook ran", lines(content(record))[-2], content(record))


class AlertInAProcessOfItsOwn(ProcessStateTest):
    """While the alert is up, its window is the alert program's (a child of the launcher), and
    the launcher's process maps none of the toolkit's libraries; its signal dispositions are the
    ones the program recorded before main threw, and those of the same program under java while
    its thread waits after main threw."""

    def java_dispositions(self):
        app, record, release = state_app(self)
        process = app.start_program(java_command(record, release))
        self.addCleanup(guitest._kill_group, process.pid)
        if not wait_until(process, lambda: MAIN in app.stderr_so_far()):
            self.fail("main did not throw: %r" % app.finish(process))
        found = dispositions(process.pid)
        guitest.touch(release)
        result = app.finish(process)
        self.assertEqual(1, result.status, result)
        return found

    def test_the_window_and_the_toolkit_are_the_alert_programs(self):
        under_java = self.java_dispositions()
        app, record, release = state_app(self)
        process, window, _, alert_pid = self.open_state_alert(app, record, release)
        window_pid = self.xvfb.xdotool("getwindowpid", str(window)).stdout.strip()
        self.assertEqual(str(alert_pid), window_pid)
        self.assertNotEqual(str(process.pid), window_pid)
        with open("/proc/%d/maps" % process.pid) as f:
            maps = f.read()
        self.assertIn("libjvm.so", maps)
        self.assertEqual([], sorted({name for name in TOOLKIT_LIBRARIES if name in maps}))
        while_up = dispositions(process.pid)
        self.assertEqual(recorded_dispositions(recorded(record, "before: ")), while_up)
        self.assertEqual(under_java, while_up)
        guitest.touch(release)
        self.assertClosedAlertEnd(app, self.close_alert(app, process, window))


if __name__ == "__main__":
    unittest.main()
