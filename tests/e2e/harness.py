"""Runs the console launcher in throw-away application folders.

Settings come from the environment, so the same cases run against any build of the launcher:

  LAUNCHER          the launcher executable to test (required)
  LAUNCHER_RUNNER   command put in front of the launcher, e.g. "qemu-i386 -L /" (default none);
                    when set, every configuration starts with the lines of EMULATOR_LINES
  RUNTIME_DIR_NAME  name of the runtime folder beside the executable (default "jre64")
  JDK_HOMES         ":"-separated Java homes; the first is the one most cases use
  TEST_JAVA_DIR     folder holding probe.jar (the classes of demo.app)
  STANDIN_DIR       folder holding the stand-in JVM libraries
  LAUNCHER_SANITIZED  "1" when the launcher is built with the sanitizers
  E2E_TIMEOUT       seconds one launcher run may take (default 180)
"""

import functools
import os
import re
import resource
import shlex
import shutil
import signal
import subprocess
import tempfile
import unittest

GENERIC = "Error in Java launcher."


def _required(name):
    value = os.environ.get(name, "")
    if not value:
        raise RuntimeError("environment variable %s must be set" % name)
    return value


def _elf_machine(path):
    with open(path, "rb") as f:
        return f.read(20)[18:20]


def _default_jdks(launcher):
    """Java homes under /usr/lib/jvm whose JVM library is built for the launcher's machine."""
    found, seen = [], set()
    machine = _elf_machine(launcher)
    base = "/usr/lib/jvm"
    names = sorted(os.listdir(base)) if os.path.isdir(base) else []
    for name in names:
        home = os.path.join(base, name)
        library = os.path.join(home, "lib", "server", "libjvm.so")
        if os.path.exists(library) and _elf_machine(library) == machine:
            real = os.path.realpath(home)
            if real not in seen:
                seen.add(real)
                found.append(home)
    return found


LAUNCHER = _required("LAUNCHER")
RUNNER = shlex.split(os.environ.get("LAUNCHER_RUNNER", ""))
RUNTIME_DIR_NAME = os.environ.get("RUNTIME_DIR_NAME", "jre64")
JDKS = [h for h in os.environ.get("JDK_HOMES", "").split(":") if h] or _default_jdks(LAUNCHER)
PRIMARY_JDK = JDKS[0] if JDKS else ""
JAVA_DIR = _required("TEST_JAVA_DIR")
PROBE_JAR = os.path.join(JAVA_DIR, "probe.jar")
STANDIN_DIR = _required("STANDIN_DIR")
FAKE_JVM = os.path.join(STANDIN_DIR, "libfakejvm.so")
NO_CREATE_JVM = os.path.join(STANDIN_DIR, "libnocreatejvm.so")
SANITIZED = os.environ.get("LAUNCHER_SANITIZED", "") == "1"
TIMEOUT = float(os.environ.get("E2E_TIMEOUT", "180"))
# Under the emulator the 32-bit JVM's JIT compiler crashes at random (the emulator's fault, not
# the launcher's), so every configuration a test writes starts with these option lines there and
# the JVM runs interpreted. Cases that look at the option list or at row numbers count them in.
EMULATOR_LINES = ["-Xint"] if RUNNER else []

# Variables that would change what the JVM or the probe prints.
_SCRUBBED = ("PROBE_SHOW", "FAKE_JVM_MODE", "JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS",
             "JDK_JAVA_OPTIONS", "CLASSPATH", "DISPLAY", "WAYLAND_DISPLAY")


def _environment(env):
    """The environment of a run: this one without the variables above and with a UTF-8 locale
    (how Java decodes arguments depends on it), then the case's own variables."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in _SCRUBBED and k != "LANG" and not k.startswith("LC_")}
    environment["LANG"] = "C.UTF-8"
    environment.update(env or {})
    return environment


TIMING = re.compile(r"(Load JVM Lib|Initialize JVM|LoadSplash) in :\d+")


def error_line(detail=None, generic=GENERIC):
    """The line the launcher prints for a failure."""
    return generic + "\n" if detail is None else generic + " " + detail + "\n"


def probe_output(args=(), shows=()):
    """What demo.app.Probe prints for the given arguments and PROBE_SHOW values."""
    lines = ["args=%d" % len(args)]
    for i, arg in enumerate(args):
        lines.append("arg[%d]=%s" % (i, arg))
        if any(ord(c) >= 0x80 for c in arg):
            lines.append("arg[%d].codepoints=%s" % (i, ",".join("U+%04X" % ord(c) for c in arg)))
    lines += ["%s=%s" % (name, value) for name, value in shows]
    return "".join(line + "\n" for line in lines)


def jvm_info_text(jvm_path, java_home):
    return ("m_jvmPath=%s,m_javaBundle=,m_binJvmDir=,m_comparableVersion=,m_javaHomePath=%s,"
            "m_version=,m_jrePath=,m_acceptable=true" % (jvm_path, java_home))


class Result:
    def __init__(self, status, stdout, stderr, pid, debug):
        self.status, self.stdout, self.stderr, self.pid, self.debug = \
            status, stdout, stderr, pid, debug

    def __repr__(self):
        return ("status=%r\n--- stdout\n%s\n--- stderr\n%s\n--- debug\n%s" %
                (self.status, self.stdout[-4000:], self.stderr[-4000:],
                 "\n".join(self.debug or [])[-4000:]))


class App:
    """One fresh application folder: ROOT/app/launcher (a copy) and ROOT/app/launcher.lap."""

    def __init__(self, test, exe_name="launcher"):
        self.test = test
        self.root = os.path.realpath(tempfile.mkdtemp(prefix="e2e-"))
        test.addCleanup(_remove_tree, self.root)
        self.dir = os.path.join(self.root, "app")
        os.mkdir(self.dir)
        self.exe = os.path.join(self.dir, exe_name)
        shutil.copy2(LAUNCHER, self.exe)
        stem = self.exe[:-4] if self.exe.endswith((".exe", ".EXE")) else self.exe
        self.config = stem + ".lap"
        self.debug_file = os.path.join(self.root, "debug.txt")
        self.runtime = os.path.join(self.dir, RUNTIME_DIR_NAME)

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def mkdir(self, rel):
        full = self.path(rel)
        os.makedirs(full, exist_ok=True)
        return full

    def write(self, rel, data=b""):
        full = self.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data.encode() if isinstance(data, str) else data)
        return full

    def symlink(self, target, rel):
        full = self.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        os.symlink(target, full)
        return full

    def use_runtime(self, home=None):
        """Makes the runtime folder beside the executable a link to a Java home."""
        return self.symlink(home or PRIMARY_JDK, RUNTIME_DIR_NAME)

    def fake_home(self, rel, library, kind="server"):
        """A Java home folder whose lib/<kind>/libjvm.so is a link to the given library."""
        self.symlink(library, os.path.join(rel, "lib", kind, "libjvm.so"))
        return self.path(rel)

    def add_jar(self, rel="lib/probe.jar"):
        full = self.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        shutil.copyfile(PROBE_JAR, full)
        return full

    def configure(self, *lines, debug=False, newline="\n"):
        """Writes the configuration file; with debug, a last line names the debug file."""
        lines = list(lines) + (["kavri.debug.file=" + self.debug_file] if debug else [])
        self.write_config("".join(line + newline for line in lines))

    def write_config(self, data, path=None, emulator_lines_first=True):
        """Writes a configuration file (by default the launcher's), EMULATOR_LINES first, or
        last for a case whose first bytes matter."""
        emulator_text = "".join(line + "\n" for line in EMULATOR_LINES).encode()
        data = data.encode() if isinstance(data, str) else data
        with open(path or self.config, "wb") as f:
            f.write(emulator_text + data if emulator_lines_first else data + emulator_text)

    def run(self, *args, cwd=None, env=None, argv0=None, executable=None, prefix=(),
            timeout=TIMEOUT, stdout=subprocess.PIPE, stack_limit=None):
        """Starts the launcher with the first word argv0 (default: its path). With executable,
        that file is started and argv0 is only the first word it sees (under an emulator
        through its -0 option). `stdout` may name a descriptor to write to instead of the
        captured pipe, and the result's stdout is then empty. With stack_limit, the launcher
        starts under that soft stack limit in bytes."""
        environment = _environment(env)
        if executable is not None and RUNNER:
            command = list(prefix) + RUNNER + ["-0", argv0, executable] + list(args)
            executable = None
        else:
            command = list(prefix) + RUNNER + [self.exe if argv0 is None else argv0] + list(args)
        process = subprocess.Popen(command, executable=executable, cwd=cwd or self.root,
                                   env=environment,
                                   stdin=subprocess.DEVNULL, stdout=stdout,
                                   stderr=subprocess.PIPE, start_new_session=True,
                                   preexec_fn=_soft_stack_limit(stack_limit))
        try:
            out, err = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            out, err = process.communicate()
            self.test.fail("launcher did not finish within %ss: %r\nstdout: %r\nstderr: %r"
                           % (timeout, command, out[-2000:], err[-2000:]))
        return Result(process.returncode, _text(out or b""), _text(err), process.pid,
                      self.debug_lines())

    def run_java(self, *args, main="demo.app.Probe", env=None, jdk=None):
        """Runs a class of the probe jar under the JDK's own `java` (through the same runner,
        and there interpreted as the launcher's JVM), to compare what it sees with what the
        launcher hands over."""
        java = os.path.join(jdk or PRIMARY_JDK, "bin", "java")
        environment = _environment(env)
        command = RUNNER + [java] + EMULATOR_LINES + ["-cp", PROBE_JAR, main] + list(args)
        done = subprocess.run(command, cwd=self.root,
                              env=environment, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=TIMEOUT)
        return Result(done.returncode, _text(done.stdout), _text(done.stderr), None, None)

    def debug_lines(self, path=None):
        path = path or self.debug_file
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            data = _text(f.read())
        return data.split("\n")[:-1] if data.endswith("\n") else data.split("\n")


def broken_pipe():
    """The write end of a pipe whose reader has gone; the caller closes it."""
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


def _soft_stack_limit(size):
    """None, or what the child runs before it starts the launcher: its soft stack limit becomes
    `size` bytes, the hard limit stays."""
    return size and functools.partial(resource.setrlimit, resource.RLIMIT_STACK,
                                      (size, resource.getrlimit(resource.RLIMIT_STACK)[1]))


def _text(data):
    return data.decode("utf-8", "surrogateescape")


def _remove_tree(path):
    # Cases take permissions away from folders; give them back so the tree can go.
    for top, dirs, _ in os.walk(path):
        for d in dirs:
            full = os.path.join(top, d)
            if not os.path.islink(full):
                os.chmod(full, 0o755)
    shutil.rmtree(path, ignore_errors=True)


class LauncherTest(unittest.TestCase):
    maxDiff = None

    def app(self, exe_name="launcher"):
        return App(self, exe_name)

    def probe_app(self, *lines, main="demo.app.Probe", debug=False, runtime=True):
        """An app with the probe jar in lib/, the runtime linked, and the given extra lines,
        in which @ROOT@ and @APP@ stand for the root and the application folder."""
        app = self.app()
        app.add_jar()
        if runtime:
            app.use_runtime(runtime if isinstance(runtime, str) else None)
        head = ["kavri.main.class=" + main] if main is not None else []
        lines = [line.replace("@ROOT@", app.root).replace("@APP@", app.dir) for line in lines]
        app.configure(*(head + ["kavri.classpath.jars.dir=${SELF_HOME}/lib"] + lines),
                      debug=debug)
        return app

    def assertRun(self, result, status, stdout=None, stderr=None, stdout_start=None,
                  stderr_start=None):
        """Compares what was given; the whole run is shown when something differs."""
        self.assertEqual(status, result.status, result)
        if stdout is not None:
            self.assertEqual(stdout, result.stdout, result)
        if stdout_start is not None:
            self.assertTrue(result.stdout.startswith(stdout_start),
                            "stdout should begin with %r\n%r" % (stdout_start, result))
        if stderr is not None:
            self.assertEqual(stderr, result.stderr, result)
        if stderr_start is not None:
            self.assertTrue(result.stderr.startswith(stderr_start),
                            "stderr should begin with %r\n%r" % (stderr_start, result))

    def assertDebug(self, result, expected, skip=0):
        """Compares the debug file, from line `skip` on, line by line; the number of a timing
        line is written N in `expected`."""
        self.assertIsNotNone(result.debug, "no debug file written\n%r" % result)
        actual = [TIMING.fullmatch(line) and TIMING.sub(lambda m: m.group(1) + " in :N", line)
                  or line for line in result.debug]
        self.assertEqual(expected, actual[skip:], result)

    def requireJdk(self):
        if not PRIMARY_JDK:
            self.skipTest("no Java runtime with lib/server/libjvm.so found")
