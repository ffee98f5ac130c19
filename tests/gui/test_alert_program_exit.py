"""The program's own end while the alert is up, and the alert's window going away. The alert
lives in a process of its own, so the launcher's process, the Java program's, ends as under
java: its exit handlers take as long as they take, its signals are the JVM's, its address space
and CPU are the program's. The alert follows it: once the launcher's process has ended, the
window goes, the message reaches standard error exactly once, and no alert program is left;
once the user closes the alert, the window goes at once, however long the program's threads keep
the process up."""

import os
import shutil
import signal
import subprocess
import time
import unittest

import guitest
from alert import centre
from test_alert_display_lost import ServersOfTheirOwn, fatal_error_files
from test_alert_jvm_exit import SignalsReachTheJvm
from test_alert_program_toolkit import lines, thrown_message, wait_until
from test_program_end import content

# The JNI library of guitest.app.ExitWork.
EXIT_WORK_NATIVES = guitest._required("EXIT_WORK_NATIVES")

MAIN = "guitest.app.ExitWork"
MESSAGE = thrown_message(MAIN)
JAVA = os.path.join(guitest.JDK_HOME, "bin", "java")
THROWN = 'Exception in thread "main" java.lang.IllegalStateException: thrown by ' + MAIN

# What ExitWork appends to its record.
HOOK = "hook ran\n"
AT_EXIT = "atexit handler ran\n"
DESTRUCTOR = "static destructor ran\n"
RELEASED = "thread released\n"

# Each of the two exit handlers of the long exit work takes this long: together they take more
# than any bound an end of the process could set for them.
EXIT_WORK_MILLIS = 4000
LONG_EXIT_WORK = ("atexit=%d" % EXIT_WORK_MILLIS, "destructor=%d" % EXIT_WORK_MILLIS)

# "Within a couple of seconds": how long the alert's window, and its program, may stay once
# the launcher's process has ended or the user has closed the alert.
ALERT_GOES = 3.0
# A launcher that hangs is stopped here.
RUN_TIMEOUT = 90


def exit_work_app(test, *options):
    """An app that runs ExitWork with its JNI library at hand, with these JVM option lines."""
    return guitest.jar_app(test, MAIN, "-Dguitest.exitwork=" + EXIT_WORK_NATIVES, *options)


def java_command(*options):
    """The JDK's own java running ExitWork as exit_work_app's launcher does."""
    return [JAVA, "-Dguitest.exitwork=" + EXIT_WORK_NATIVES] + list(options) + [
        "-cp", guitest.APP_JAR, MAIN]


class ProgramExitTest(SignalsReachTheJvm, ServersOfTheirOwn):
    """Runs of ExitWork whose alerts open on X servers of the cases' own."""

    def open_on_own_server(self, app, *args):
        """Starts the launcher with `args` on a server of its own and waits until the alert's
        page is drawn. Returns (process, server, window id, window geometry, layout)."""
        self.xvfb = self.server()
        process, window, geometry, layout = self.open_alert(app, *args)
        return process, self.xvfb, window, geometry, layout

    def ended(self, app, process):
        """The Result of a launcher stopped where it is, for a failure's report."""
        guitest._kill_group(process.pid)
        return app.finish(process)

    def wait_for_the_end(self, app, process):
        """Waits until the launcher's process has ended; fails when it does not."""
        try:
            process.wait(timeout=RUN_TIMEOUT)
        except subprocess.TimeoutExpired:
            stacks = guitest._thread_stacks(process.pid)
            self.fail("the launcher did not end: %r\n%s" % (self.ended(app, process), stacks))

    def assertAlertFollows(self, app, process, xvfb, within=ALERT_GOES):
        """Once the launcher's process has ended, its alert's window goes from `xvfb` (None:
        the server went first) and no alert program of its session is left, within `within`
        seconds. Returns the launcher's Result, with all that the alert program wrote."""
        self.wait_for_the_end(app, process)
        deadline = time.monotonic() + within
        while True:
            windows = xvfb.windows(guitest.ALERT_TITLE) if xvfb is not None else []
            programs = guitest.alert_programs(session=process.pid)
            if not windows and not programs:
                return app.finish(process)
            if time.monotonic() > deadline:
                self.fail("%ss after the launcher ended, windows %r and alert programs %r are "
                          "still there: %r" % (within, windows, programs, app.finish(process)))
            time.sleep(0.05)

    def assertMessageOnce(self, result):
        self.assertEqual(1, lines(result.stderr).count(MESSAGE), result)

    def run_java(self, app, args, act, options=()):
        """Runs the JDK's java on ExitWork with `args`, calls act(process) once main has thrown
        and returns its Result."""
        process = app.start_program(java_command(*options) + list(args), display=self.xvfb.display)
        self.addCleanup(guitest._kill_group, process.pid)
        if not wait_until(process, lambda: THROWN in app.stderr_so_far(), RUN_TIMEOUT):
            self.fail("main did not throw under java: %r" % self.ended(app, process))
        act(process)
        return app.finish(process, RUN_TIMEOUT)


class ExitWorkIsCutByNothing(ProgramExitTest):
    """A JNI library's atexit handler and the destructor of its static object each take four
    seconds, then append their lines to the record: the process's end waits for both, whatever
    ends it while the alert is up."""

    WHOLE_END = HOOK + AT_EXIT + DESTRUCTOR

    def test_system_exit_while_the_alert_is_up(self):
        # The program's thread calls System.exit(7) once the alert's page is drawn. The user did
        # not close the alert: the message goes to standard error, and the window stays until
        # the launcher's process has ended.
        app = exit_work_app(self)
        record = os.path.join(app.root, "record.txt")
        release = os.path.join(app.root, "release")
        process, xvfb, _, _, _ = self.open_on_own_server(app, record, *LONG_EXIT_WORK,
                                                         "exit-when=" + release)
        guitest.touch(release)
        # The window stays while the exit work runs.
        if not wait_until(process, lambda: content(record) == HOOK, RUN_TIMEOUT):
            self.fail("the shutdown hook did not run: %r" % self.ended(app, process))
        self.assertNotEqual([], xvfb.windows(guitest.ALERT_TITLE), "the window went before the "
                            "launcher's process ended")
        result = self.assertAlertFollows(app, process, xvfb)
        self.assertEqual(7, result.status, result)
        self.assertEqual(self.WHOLE_END, content(record), result)
        self.assertMessageOnce(result)
        self.assertEqual([], fatal_error_files(app), result)

    def test_the_x_server_goes_away(self):
        # main threw; the alert program writes the message at once, then the launcher's end
        # (the JVM's shutdown, its hooks) runs and the exit work after it.
        for run in (1, 2):
            with self.subTest(run=run):
                app = exit_work_app(self)
                record = os.path.join(app.root, "record.txt")
                process, xvfb, _, _, _ = self.open_on_own_server(app, record, *LONG_EXIT_WORK)
                xvfb.kill()
                if not wait_until(process, lambda: MESSAGE in lines(app.stderr_so_far()),
                                  RUN_TIMEOUT):
                    self.fail("no message on standard error: %r" % self.ended(app, process))
                # The message did not wait for the exit work.
                self.assertNotIn(AT_EXIT, content(record) or "", app.stderr_so_far())
                result = self.assertAlertFollows(app, process, None)
                self.assertEqual(1, result.status, result)
                self.assertEqual(self.WHOLE_END, content(record), result)
                self.assertMessageOnce(result)
                self.assertEqual([], fatal_error_files(app), result)


class LauncherKilledUnderTheAlert(ProgramExitTest):
    """A signal to the launcher's process alone (not its group) while the alert is up; a thread
    of the program holds the JVM up meanwhile, as under java, where main's throw would otherwise
    end the process. SIGKILL ends the process at once, without hooks or exit handlers; SIGTERM
    and SIGINT reach the JVM's handlers, which end it as under java. Either way the alert program
    sees the launcher go: it writes the message once and ends, its window with it."""

    # (the signal, whether the JDK's java runs the program's end for it)
    SIGNALS = [(signal.SIGKILL, False), (signal.SIGTERM, True), (signal.SIGINT, True)]

    def test_the_alert_follows_the_launcher(self):
        for sig, handled in self.SIGNALS:
            with self.subTest(sig.name):
                status, record_after = -sig, None
                if handled:
                    # What the JDK's java does: its status and its record.
                    self.xvfb = self.server()
                    java_app = self.app()
                    java_record = os.path.join(java_app.root, "record.txt")
                    args = [java_record, "atexit=0",
                            "hold-until=" + os.path.join(java_app.root, "never")]
                    java = self.run_java(java_app, args, lambda p: os.kill(p.pid, sig))
                    self.assertEqual(128 + sig, java.status, java)
                    status, record_after = java.status, content(java_record)
                    self.assertEqual(HOOK + AT_EXIT, record_after, java)
                app = exit_work_app(self)
                record = os.path.join(app.root, "record.txt")
                process, xvfb, _, _, _ = self.open_on_own_server(
                    app, record, "atexit=0", "hold-until=" + os.path.join(app.root, "never"))
                os.kill(process.pid, sig)
                result = self.assertAlertFollows(app, process, xvfb)
                self.assertEqual(status, result.status, result)
                self.assertEqual(record_after, content(record), result)
                self.assertMessageOnce(result)
                self.assertEqual([], fatal_error_files(app), result)


class CpuQuota:
    """A cgroup of its own whose processes get a share of the CPU time, on cgroup v1's cpu
    controller or cgroup v2's cpu.max; raises SkipTest where neither can be made."""

    PERIOD = 100000

    def __init__(self, test, share):
        self.path, self.version = self._make("gui-starved-%d-%d" % (os.getpid(), id(self)))
        test.addCleanup(self._remove)
        self.limit(share)

    @staticmethod
    def _own(controller_line):
        with open("/proc/self/cgroup") as f:
            for line in f:
                number, controllers, path = line.rstrip("\n").split(":", 2)
                if controller_line(number, controllers.split(",")):
                    return path
        return None

    def _make(self, name):
        with open("/proc/self/mounts") as f:
            mounts = [line.split() for line in f]
        reasons = []
        for _, point, kind, options, *_ in mounts:
            if kind == "cgroup" and "cpu" in options.split(","):
                own = self._own(lambda number, controllers: "cpu" in controllers) or "/"
                parents = [point + own.rstrip("/"), point]
                needs = "cpu.cfs_quota_us"
                version = 1
            elif kind == "cgroup2":
                own = self._own(lambda number, controllers: number == "0") or "/"
                parents = [point + own.rstrip("/"), point]
                needs = "cpu.max"
                version = 2
            else:
                continue
            for parent in parents:
                path = os.path.join(parent, name)
                try:
                    if version == 2:
                        self._enable_cpu_below(parent)
                    os.mkdir(path)
                except OSError as e:
                    reasons.append("%s: %s" % (path, e))
                    continue
                if os.path.exists(os.path.join(path, needs)):
                    return path, version
                os.rmdir(path)
                reasons.append("%s has no %s" % (path, needs))
        raise unittest.SkipTest("no cgroup with a CPU quota can be made here (%s)"
                                % ("; ".join(reasons) or "no cgroup with a cpu controller"))

    @staticmethod
    def _enable_cpu_below(parent):
        with open(os.path.join(parent, "cgroup.controllers")) as f:
            if "cpu" not in f.read().split():
                raise OSError("no cpu controller in %s" % parent)
        with open(os.path.join(parent, "cgroup.subtree_control")) as f:
            if "cpu" in f.read().split():
                return
        with open(os.path.join(parent, "cgroup.subtree_control"), "w") as f:
            f.write("+cpu")

    def _write(self, name, text):
        with open(os.path.join(self.path, name), "w") as f:
            f.write(text)

    def limit(self, share):
        """Limits the cgroup to `share` of one CPU; None: no limit."""
        quota = None if share is None else max(1000, int(self.PERIOD * share))
        if self.version == 1:
            self._write("cpu.cfs_period_us", str(self.PERIOD))
            self._write("cpu.cfs_quota_us", "-1" if quota is None else str(quota))
        else:
            self._write("cpu.max", "%s %d" % ("max" if quota is None else quota, self.PERIOD))

    def wrap(self, core, command):
        """`command` run in the cgroup on the CPU `core` alone."""
        return ["sh", "-c", 'echo $$ > "$0" && core=$1 && shift && exec taskset -c "$core" "$@"',
                os.path.join(self.path, "cgroup.procs"), str(core)] + command

    def _remove(self):
        # The processes in it have been killed; their ends may take a moment.
        deadline = time.monotonic() + 30
        while True:
            try:
                os.rmdir(self.path)
                return
            except FileNotFoundError:
                return
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)


class ExitWhileTheAlertStartsOnAStarvedCpu(ProgramExitTest):
    """The launcher runs on one core with 2.5 % of its time, so that the alert is still starting
    when the program's thread calls System.exit(7), at moments spread over the alert's start
    (which takes some 20 s there: the toolkit's libraries loading, the display opening, the GL
    probe, the page's process starting). The exit runs the program's exit handlers, and nothing
    of the alert comes between: no abort, no core, the message once. Once the launcher's process
    has ended its CPU is given back, so that the alert program soon meets its end. The runs go
    side by side, each in a cgroup of its own, on a core of its own where there are enough."""

    SHARE = 0.025
    # Milliseconds from main's throw to the exit.
    MOMENTS = (0, 300, 1000, 3000, 6000, 10000)

    def test_the_exit_ends_the_process(self):
        if shutil.which("taskset") is None:
            self.skipTest("taskset is not installed")
        self.xvfb = self.server()
        cores = sorted(os.sched_getaffinity(0))
        runs = []
        for i, moment in enumerate(self.MOMENTS):
            quota = CpuQuota(self, self.SHARE)
            app = exit_work_app(self)
            record = os.path.join(app.root, "record.txt")
            command = quota.wrap(cores[-1 - i % len(cores)],
                                 [app.exe, record, "atexit=0", "exit-after=%d" % moment])
            process = app.start_program(command, display=self.xvfb.display)
            self.addCleanup(guitest._kill_group, process.pid)
            runs.append((moment, quota, app, record, process))
        for moment, quota, app, record, process in runs:
            with self.subTest(moment=moment):
                self.wait_for_the_end(app, process)
                quota.limit(None)
                result = self.assertAlertFollows(app, process, self.xvfb, within=RUN_TIMEOUT)
                self.assertEqual(7, result.status, result)
                self.assertEqual(HOOK + AT_EXIT, content(record), result)
                self.assertMessageOnce(result)
                self.assertEqual([], fatal_error_files(app), result)


def address_space_limited(limit, command):
    """`command` run with its address space (RLIMIT_AS) limited to `limit` bytes."""
    return ["sh", "-c", 'ulimit -v "$0" && exec "$@"', str(limit // 1024)] + command


class AddressSpaceLimit(ProgramExitTest):
    """The launcher starts under an address-space limit under which the JDK's java still runs
    the program (checked first), with JVM options that fit it. Whatever the limit does to the
    alert, the error is reported (the alert shown, or else the message once on standard error)
    and the program's end runs as usual: its shutdown hook, its exit handler, status 1."""

    LIMITS = (2400 * 1000 * 1000, 4000 * 1000 * 1000)
    # A heap, a class space and a collector (with its few threads) that leave room under 2.4 GB.
    OPTIONS = ("-Xmx256m", "-XX:CompressedClassSpaceSize=128m", "-XX:+UseSerialGC")

    def test_the_error_is_reported(self):
        if "ASAN_OPTIONS" in os.environ:
            self.skipTest("the sanitizers' shadow memory needs terabytes of address space")
        self.xvfb = self.server()
        for limit in self.LIMITS:
            with self.subTest(limit=limit):
                java_app = self.app()
                java_record = os.path.join(java_app.root, "record.txt")
                process = java_app.start_program(
                    address_space_limited(limit, java_command(*self.OPTIONS)
                                          + [java_record, "atexit=0"]))
                self.addCleanup(guitest._kill_group, process.pid)
                java = java_app.finish(process, RUN_TIMEOUT)
                self.assertIn(THROWN, java.stderr, "java did not get to main: %r" % java)
                self.assertEqual(HOOK + AT_EXIT, content(java_record), java)

                app = exit_work_app(self, *self.OPTIONS)
                record = os.path.join(app.root, "record.txt")
                process = app.start_program(address_space_limited(limit, [app.exe, record,
                                                                          "atexit=0"]),
                                            display=self.xvfb.display)
                self.addCleanup(guitest._kill_group, process.pid)
                window = self.xvfb.wait_for_window(guitest.ALERT_TITLE, process)
                if window is not None:
                    self.xvfb.close_window(window)
                result = self.assertAlertFollows(app, process, self.xvfb, within=RUN_TIMEOUT)
                self.assertEqual(1, result.status, result)
                self.assertEqual(0 if window is not None else 1,
                                 lines(result.stderr).count(MESSAGE), result)
                self.assertEqual(HOOK + AT_EXIT, content(record), result)
                # An alert program that the limit aborts may leave a core where cores are kept;
                # the JVM leaves its fatal-error file only for a fault of its own.
                self.assertEqual([], [path for path in fatal_error_files(app)
                                      if "hs_err" in os.path.basename(path)], result)


class WindowGoesAtTheClick(ProgramExitTest):
    """The user closes the alert while a non-daemon thread of the program keeps its process up:
    the window goes at once, with its program, while the launcher's process still runs. Once the
    thread is released, the launcher ends as after a closed window: status 1, nothing of the
    message on standard error."""

    WAYS = ("Conferma", "Annulla", "the window manager's close")

    def test_the_window_goes_at_once(self):
        for way in self.WAYS:
            with self.subTest(way):
                app = exit_work_app(self)
                record = os.path.join(app.root, "record.txt")
                release = os.path.join(app.root, "release")
                process, xvfb, window, geometry, layout = self.open_on_own_server(
                    app, record, "atexit=0", "hold-until=" + release)
                if way == "the window manager's close":
                    xvfb.close_window(window)
                else:
                    x, y = centre(layout.primary if way == "Conferma" else layout.secondary)
                    xvfb.click(geometry[0] + x, geometry[1] + y)
                deadline = time.monotonic() + ALERT_GOES
                while (xvfb.windows(guitest.ALERT_TITLE)
                       or guitest.alert_programs(session=process.pid)):
                    if time.monotonic() > deadline:
                        self.fail("the alert is still there %ss after the close: %r"
                                  % (ALERT_GOES, self.ended(app, process)))
                    time.sleep(0.05)
                self.assertIsNone(process.poll(), "the launcher did not wait for the thread")
                self.assertIsNone(content(record))
                guitest.touch(release)
                result = app.finish(process, RUN_TIMEOUT)
                self.assertEqual(1, result.status, result)
                self.assertNotIn(guitest.GENERIC, result.stderr, result)
                self.assertEqual(RELEASED + HOOK + AT_EXIT, content(record), result)


class AwtFrameWhenTheServerGoes(ProgramExitTest):
    """The program shows an AWT frame, main throws, and the X server is killed at spread moments
    from the throw on: while the alert starts beside the frame, and once it is up. AWT's thread
    meets the loss on its own connection and ends the process there, as under java, whose runs
    of the same program come first: the program's exit handlers run (the atexit line), its
    shutdown hook does not, and the status is the one java gives. The message still reaches
    standard error once."""

    # Seconds from main's throw to the kill: the alert's start takes about one.
    JAVA_MOMENTS = (0.0, 0.5)
    MOMENTS = (0.0, 0.1, 0.2, 0.35, 0.5, 0.8, 1.2, 2.0)

    def kill_the_server_after(self, moment):
        def kill(process):
            time.sleep(moment)
            self.xvfb.kill()
        return kill

    def test_the_exit_handlers_run_as_under_java(self):
        ends = set()
        for moment in self.JAVA_MOMENTS:
            with self.subTest("java", moment=moment):
                self.xvfb = self.server()
                app = self.app()
                record = os.path.join(app.root, "record.txt")
                java = self.run_java(app, [record, "atexit=0", "frame"],
                                     self.kill_the_server_after(moment))
                self.assertIn("frame shown\n", java.stdout, java)
                self.assertIn(AT_EXIT, content(record) or "", java)
                ends.add((java.status, content(record)))
        self.assertEqual(1, len(ends), "java ends in more than one way: %r" % ends)
        ((status, record_after),) = ends
        for moment in self.MOMENTS:
            with self.subTest("launcher", moment=moment):
                self.xvfb = self.server()
                app = exit_work_app(self)
                record = os.path.join(app.root, "record.txt")
                process = app.start(record, "atexit=0", "frame", display=self.xvfb.display)
                self.addCleanup(guitest._kill_group, process.pid)
                if not wait_until(process, lambda: THROWN in app.stderr_so_far(), RUN_TIMEOUT):
                    self.fail("main did not throw: %r" % self.ended(app, process))
                self.kill_the_server_after(moment)(process)
                result = self.assertAlertFollows(app, process, None)
                self.assertIn("frame shown\n", result.stdout, result)
                self.assertEqual(status, result.status, result)
                self.assertEqual(record_after, content(record), result)
                self.assertMessageOnce(result)
                self.assertEqual([], fatal_error_files(app), result)


if __name__ == "__main__":
    unittest.main()
