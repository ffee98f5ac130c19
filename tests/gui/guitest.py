"""Runs the windowed launcher in throw-away application folders, signs loaders with the real
openssl command, and drives the alert window on a virtual X server of its own.

Settings come from the environment (the CMake file of this folder sets them):

  GUI_LAUNCHER        the gui-launcher executable
  CONSOLE_LAUNCHER    the console-launcher executable of the same build
  ALERT_PROGRAM       the alert program (launcher-alert, launcher-alert32 in the i386 build),
                      copied beside every copy of the launcher
  JDK_HOME            the Java home the application folders run on
  JDK_HOMES           ":"-separated Java homes of the launcher's word size, for the cases that
                      run on each of them (default: JDK_HOME alone)
  GUI_JAVA_DIR        folder holding loader.jar (dunmarsh.helmgateloader.HelmgateLauncher)
                      and app.jar (the main classes guitest.app.*)
  PROBE_JAR           the console launcher's test classes (demo.app.*), for the program ends
                      both launchers share
  CA_CERT, CA_KEY     the CA certificate built into the launcher and its key (the key may be
                      missing in a build that names its own CA; cases that need it then skip)
  LOADER_KEY_TEXT     the 64-digit key text built into the launcher
  LOADER_FIXED_TEXT   the 25-character text built into the launcher
  ARTIFACT_DIR        where the alert screenshot is kept
  GUI_TIMEOUT         seconds one launcher run may take (default 180)
  LAUNCHER_RUNNER     command put in front of the launcher, e.g. "qemu-i386 -L /" (default none);
                      when set, every configuration starts with the lines of EMULATOR_LINES
  RUNTIME_DIR_NAME    name of the runtime folder beside the executable (default "jre64")
"""

import contextlib
import ctypes
import ctypes.util
import functools
import glob
import os
import random
import re
import resource
import shlex
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest
import zlib


def _required(name):
    value = os.environ.get(name, "")
    if not value:
        raise RuntimeError("environment variable %s must be set" % name)
    return value


LAUNCHER = _required("GUI_LAUNCHER")
CONSOLE_LAUNCHER = _required("CONSOLE_LAUNCHER")
ALERT_PROGRAM = _required("ALERT_PROGRAM")
JDK_HOME = _required("JDK_HOME")
JDKS = [h for h in os.environ.get("JDK_HOMES", "").split(":") if h] or [JDK_HOME]
JAVA_DIR = _required("GUI_JAVA_DIR")
LOADER_JAR = os.path.join(JAVA_DIR, "loader.jar")
APP_JAR = os.path.join(JAVA_DIR, "app.jar")
PROBE_JAR = _required("PROBE_JAR")
CA_CERT = _required("CA_CERT")
CA_KEY = os.environ.get("CA_KEY", "")
KEY_TEXT = _required("LOADER_KEY_TEXT")
FIXED_TEXT = _required("LOADER_FIXED_TEXT")
ARTIFACT_DIR = os.environ.get("ARTIFACT_DIR", "")
TIMEOUT = float(os.environ.get("GUI_TIMEOUT", "180"))
OPENSSL = os.environ.get("OPENSSL", "") or shutil.which("openssl") or "openssl"
RUNNER = shlex.split(os.environ.get("LAUNCHER_RUNNER", ""))
RUNTIME_DIR_NAME = os.environ.get("RUNTIME_DIR_NAME", "jre64")
# Under the emulator the 32-bit JVM's JIT compiler crashes at random (the emulator's fault, not
# the launcher's), so every configuration starts with these option lines there.
EMULATOR_LINES = ["-Xint"] if RUNNER else []

GENERIC = "Error in Java launcher."


def _word_size(path):
    """32 or 64, from the ELF class of a program or library."""
    with open(path, "rb") as f:
        return {1: 32, 2: 64}[f.read(5)[4]]


# The alert program's name for the launcher's word size.
ALERT_PROGRAM_NAME = "launcher-alert32" if _word_size(LAUNCHER) == 32 else "launcher-alert"
# How long an alert program may go on after its launcher's process ended (it then writes the
# message and ends): a page still starting, under a sanitizer on a busy machine, answers late.
ALERT_PROGRAM_ENDS = 15
ALERT_TITLE = "Minimal example"
# The alert's web process as /proc names it (cut to 15 characters).
WEB_PROCESS_NAME = "WebKitWebProces"
ALERT_SIZE = (705, 182)

# Variables that would change what the launcher, the JVM or the toolkit does.
_SCRUBBED = ("DISPLAY", "WAYLAND_DISPLAY", "JAVA_TOOL_OPTIONS", "_JAVA_OPTIONS",
             "JDK_JAVA_OPTIONS", "CLASSPATH", "GDK_BACKEND")


def _scrubbed_environment(*also):
    """This process's environment without the variables of _SCRUBBED nor those of `also`."""
    return {k: v for k, v in os.environ.items() if k not in _SCRUBBED and k not in also}

TIMING = re.compile(r"(Load JVM Lib|Initialize JVM|Verify signature|Init Loader|LoadSplash)"
                    r" in :-?\d+")
PLAIN_TIMING = ["Load JVM Lib", "Initialize JVM", "LoadSplash"]
SIGNED_TIMING = ["Load JVM Lib", "Initialize JVM", "Verify signature", "Init Loader", "LoadSplash"]


def error_text(detail):
    """What the user is told for a failure with the default error settings."""
    return GENERIC + " " + detail


def java_text(text):
    """A text as the test classes print it: ASCII as is, anything else as \\uXXXX."""
    out = []
    for c in text:
        code = ord(c)
        if 0x20 <= code < 0x7F and c != "\\":
            out.append(c)
        elif code > 0xFFFF:
            code -= 0x10000
            out.append("\\u%04X\\u%04X" % (0xD800 + (code >> 10), 0xDC00 + (code & 0x3FF)))
        else:
            out.append("\\u%04X" % code)
    return "".join(out)


def loader_output(db, main_class, args, classpath):
    """What the test loader prints when run receives these values."""
    lines = ["loader.db=" + java_text(db), "loader.key=" + KEY_TEXT,
             "loader.text=" + FIXED_TEXT, "loader.main=" + java_text(main_class),
             "loader.args=%d" % len(args)]
    lines += ["loader.arg[%d]=%s" % (i, java_text(a)) for i, a in enumerate(args)]
    lines.append("loader.classpath=" + java_text(classpath))
    return "".join(line + "\n" for line in lines)


def split_timing(stdout):
    """(labels of the leading timing lines, the rest of stdout)."""
    labels = []
    lines = stdout.split("\n")
    i = 0
    while i < len(lines):
        match = TIMING.fullmatch(lines[i])
        if not match:
            break
        labels.append(match.group(1))
        i += 1
    return labels, "\n".join(lines[i:])


def _soft_stack_limit(size):
    """None, or what the child runs before it starts the launcher: its soft stack limit becomes
    `size` bytes, the hard limit stays."""
    return size and functools.partial(resource.setrlimit, resource.RLIMIT_STACK,
                                      (size, resource.getrlimit(resource.RLIMIT_STACK)[1]))


def _text(data):
    return data.decode("utf-8", "surrogateescape")


def touch(path):
    """Makes an empty file: the release a test program waits for."""
    with open(path, "w"):
        pass


def _remove_tree(path):
    for top, dirs, _ in os.walk(path):
        for d in dirs:
            full = os.path.join(top, d)
            if not os.path.islink(full):
                os.chmod(full, 0o755)
    shutil.rmtree(path, ignore_errors=True)


class Result:
    def __init__(self, status, stdout, stderr, debug):
        self.status, self.stdout, self.stderr, self.debug = status, stdout, stderr, debug

    def __repr__(self):
        return ("status=%r\n--- stdout\n%s\n--- stderr\n%s\n--- debug\n%s" %
                (self.status, self.stdout[-4000:], self.stderr[-4000:],
                 "\n".join(self.debug or [])[-4000:]))


class App:
    """A fresh application folder ROOT/<folder>/launcher (a copy of `launcher`, the windowed
    launcher unless named) with the alert program beside it and the configuration file
    launcher.lap."""

    def __init__(self, test, folder="app", alert=True, launcher=LAUNCHER):
        self.test = test
        self.root = os.path.realpath(tempfile.mkdtemp(prefix="gui-"))
        test.addCleanup(_remove_tree, self.root)
        self.dir = os.path.join(self.root, folder)
        os.makedirs(self.dir)
        self.exe = os.path.join(self.dir, "launcher")
        shutil.copy2(launcher, self.exe)
        if alert:
            shutil.copy2(ALERT_PROGRAM, os.path.join(self.dir, ALERT_PROGRAM_NAME))
        self.config = self.exe + ".lap"
        self.debug_file = os.path.join(self.root, "debug.txt")

    def path(self, *names):
        return os.path.join(self.dir, *names)

    def copy(self, source, rel):
        full = self.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        shutil.copyfile(source, full)
        return full

    def use_runtime(self, home=None):
        os.symlink(home or JDK_HOME, self.path(RUNTIME_DIR_NAME))

    def configure(self, *lines, debug=False):
        lines = (EMULATOR_LINES + list(lines)
                 + (["kavri.debug.file=" + self.debug_file] if debug else []))
        with open(self.config, "wb") as f:
            f.write("".join(line + "\n" for line in lines).encode())

    def environment(self, display=None, extra=None):
        # A UTF-8 locale unless the case names one: how Java decodes the texts depends on it.
        env = {k: v for k, v in os.environ.items()
               if k not in _SCRUBBED and k != "LANG" and not k.startswith("LC_")}
        env["LANG"] = "C.UTF-8"
        if display:
            env["DISPLAY"] = display
        env.update(extra or {})
        return env

    def start(self, *args, display=None, env=None, cwd=None, stdout=None, stderr=None,
              stack_limit=None):
        """Starts the launcher and returns the process (output captured in files); `stdout` or
        `stderr` may name a descriptor to write to instead, whose captured text is then empty.
        With stack_limit, the launcher starts under that soft stack limit in bytes."""
        return self.start_program([self.exe] + list(args), display=display, env=env, cwd=cwd,
                                  stdout=stdout, stderr=stderr, stack_limit=stack_limit)

    def start_program(self, command, display=None, env=None, cwd=None, stdout=None,
                      stderr=None, stack_limit=None):
        """start() for another program of the launcher's word size, e.g. the JDK's java."""
        self._out = tempfile.TemporaryFile()
        self._err = tempfile.TemporaryFile()
        return subprocess.Popen(RUNNER + command, cwd=cwd or self.root,
                                env=self.environment(display, env), stdin=subprocess.DEVNULL,
                                stdout=self._out if stdout is None else stdout,
                                stderr=self._err if stderr is None else stderr,
                                start_new_session=True,
                                preexec_fn=_soft_stack_limit(stack_limit))

    def finish(self, process, timeout=TIMEOUT):
        """Waits for a process of start() and returns its Result."""
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            stacks = _thread_stacks(process.pid)
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            self.test.fail("launcher did not finish within %ss\n--- stdout\n%s\n--- stderr\n%s\n%s"
                           % (timeout, self.stdout_so_far()[-3000:], self.stderr_so_far()[-3000:],
                              stacks))
        else:
            # An alert program whose launcher ended under it writes the message after that end:
            # killing it at once would lose what it was about to write.
            _wait_for_alert_programs(process.pid, ALERT_PROGRAM_ENDS)
        finally:
            _kill_group(process.pid)
        outputs = []
        for stream in (self._out, self._err):
            stream.seek(0)
            outputs.append(_text(stream.read()))
            stream.close()
        return Result(process.returncode, outputs[0], outputs[1], self.debug_lines())

    def run(self, *args, display=None, env=None, cwd=None, timeout=TIMEOUT, stdout=None,
            stderr=None, stack_limit=None):
        return self.finish(self.start(*args, display=display, env=env, cwd=cwd, stdout=stdout,
                                      stderr=stderr, stack_limit=stack_limit), timeout)

    def stdout_so_far(self):
        """What a process of start() has written to standard output up to now."""
        return _so_far(self._out)

    def stderr_so_far(self):
        """What a process of start() has written to standard error up to now."""
        return _so_far(self._err)

    def debug_lines(self):
        if not os.path.exists(self.debug_file):
            return None
        with open(self.debug_file, "rb") as f:
            data = _text(f.read())
        return data.split("\n")[:-1] if data.endswith("\n") else data.split("\n")


def _so_far(stream):
    fd = stream.fileno()
    return _text(os.pread(fd, os.fstat(fd).st_size, 0))


def processes():
    """(pid, command name, state, parent pid, session) of every process, as /proc tells them."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue  # ended meanwhile
        # The command name may hold blanks and parentheses: the fields after it are plain.
        fields = stat[stat.rindex(")") + 2:].split()
        found.append((int(entry), stat[stat.index("(") + 1:stat.rindex(")")], fields[0],
                      int(fields[1]), int(fields[3])))
    return found


def alert_programs(session=None, parent=None):
    """The pids of the alert programs that still run (an orphan nobody reaps stays a zombie,
    which runs no more) in a session, such as a launcher started by start() and what it
    started, or started by the process `parent`."""
    # /proc cuts command names to 15 characters.
    name = ALERT_PROGRAM_NAME[:15]
    return [pid for pid, command, state, ppid, sid in processes()
            if command == name and state != "Z"
            and (session is None or sid == session) and (parent is None or ppid == parent)]


def _wait_for_alert_programs(session, within):
    """Waits up to `within` seconds until no alert program of `session` runs."""
    deadline = time.monotonic() + within
    while alert_programs(session=session) and time.monotonic() < deadline:
        time.sleep(0.02)


def session_stack_limits(session):
    """(command name, soft stack limit in bytes or "unlimited") of each process of a session,
    such as a launcher started by start() and the processes it started, sorted."""
    found = []
    for pid, name, _, _, sid in processes():
        if sid != session:
            continue
        try:
            with open("/proc/%d/limits" % pid) as f:
                limits = f.read()
        except OSError:
            continue  # ended meanwhile
        soft = re.search(r"^Max stack size\s+(\S+)", limits, re.MULTILINE).group(1)
        found.append((name, int(soft) if soft.isdigit() else soft))
    return sorted(found)


def _thread_stacks(pid):
    """Where each thread of a launcher that hangs is, and each thread of the alert programs of
    its session, when gdb is at hand to say it."""
    if shutil.which("gdb") is None:
        return "(no gdb to show the threads' stacks)"
    told = []
    for who, each in [("launcher", pid)] + [("alert program", alert)
                                            for alert in alert_programs(session=pid)]:
        try:
            done = subprocess.run(["gdb", "-batch", "-nx", "-p", str(each), "-ex",
                                   "thread apply all bt 40"],
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        except subprocess.TimeoutExpired:
            told.append("--- threads of the %s %d: gdb did not finish" % (who, each))
            continue
        lines = [line for line in _text(done.stdout).split("\n")
                 if line.startswith(("Thread ", "#"))]
        told.append("--- threads of the %s %d\n" % (who, each) + "\n".join(lines)[-12000:])
    return "\n".join(told)


def _kill_group(pid):
    # The web view's helper processes belong to the launcher's session.
    try:
        os.killpg(pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


def jar_app(test, main, *lines, jar=APP_JAR, home=None, debug=False):
    """An app of `test` that runs `main` from `jar` (lib/app.jar, in the jar folder) on the
    runtime at `home` (the default JDK unless named), with these further configuration lines."""
    app = test.app()
    app.use_runtime(home)
    app.copy(jar, "lib/app.jar")
    app.configure("kavri.main.class=" + main, "kavri.classpath.jars.dir=lib", *lines, debug=debug)
    return app


class GuiTest(unittest.TestCase):
    maxDiff = None

    def app(self, folder="app", alert=True, launcher=LAUNCHER):
        return App(self, folder, alert, launcher)



# --- certificates and signatures -------------------------------------------------------------

def openssl(*args, cwd=None, stdin=None):
    done = subprocess.run([OPENSSL] + list(args), cwd=cwd, input=stdin, capture_output=True)
    if done.returncode != 0:
        raise RuntimeError("openssl %s failed:\n%s" % (" ".join(args), _text(done.stderr)))
    return _text(done.stdout)


class Pki:
    """Keys and certificates made in a temporary folder: signers under the launcher's CA, under
    other CAs, self-signed, under an intermediate, expired."""

    def __init__(self, folder):
        self.dir = folder
        self._serial = 4096

    def path(self, name):
        return os.path.join(self.dir, name)

    def next_serial(self):
        self._serial += 1
        return str(self._serial)

    def ca(self, name, subject):
        """A new self-signed CA: (certificate, key)."""
        cert, key = self.path(name + ".pem"), self.path(name + ".key")
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-sha256",
                "-subj", subject, "-set_serial", self.next_serial(), "-keyout", key, "-out", cert,
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        return cert, key

    def self_signed(self, name, subject):
        cert, key = self.path(name + ".pem"), self.path(name + ".key")
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-sha256",
                "-subj", subject, "-set_serial", self.next_serial(), "-keyout", key, "-out", cert)
        return cert, key

    def _request(self, name, subject):
        key, csr = self.path(name + ".key"), self.path(name + ".csr")
        openssl("req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", subject,
                "-keyout", key, "-out", csr)
        return key, csr

    def issued(self, name, subject, issuer, intermediate=False):
        """A certificate issued by issuer, itself a (certificate, key) pair: (certificate, key)."""
        key, csr = self._request(name, subject)
        cert = self.path(name + ".pem")
        extensions = []
        if intermediate:
            ext = self.path(name + ".ext")
            with open(ext, "w") as f:
                f.write("basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n")
            extensions = ["-extfile", ext]
        openssl("x509", "-req", "-in", csr, "-CA", issuer[0], "-CAkey", issuer[1], "-sha256",
                "-set_serial", self.next_serial(), "-days", "30", "-out", cert, *extensions)
        return cert, key

    def expired(self, name, subject, issuer):
        """A certificate issued by issuer whose validity ended in 2020, made with `openssl ca`,
        which takes a start and an end date."""
        key, csr = self._request(name, subject)
        cert = self.path(name + ".pem")
        db = self.path(name + "-ca")
        os.makedirs(db)
        open(os.path.join(db, "index.txt"), "w").close()
        with open(os.path.join(db, "serial"), "w") as f:
            f.write(self.next_serial() + "\n")
        config = os.path.join(db, "ca.cnf")
        with open(config, "w") as f:
            f.write("[ca]\ndefault_ca = test_ca\n[test_ca]\n"
                    "database = %s/index.txt\nserial = %s/serial\nnew_certs_dir = %s\n"
                    "default_md = sha256\npolicy = any_name\nunique_subject = no\n"
                    "[any_name]\ncommonName = supplied\n" % (db, db, db))
        openssl("ca", "-batch", "-config", config, "-cert", issuer[0], "-keyfile", issuer[1],
                "-in", csr, "-out", cert, "-notext",
                "-startdate", "20200101000000Z", "-enddate", "20200201000000Z")
        return cert, key


def sign(content, signature, signers, tool="cms", md="sha256", attributes=True,
         certs=True, outform="DER", extra_certs=()):
    """Writes a detached signature of content made by `openssl <tool> -sign -binary`."""
    args = [tool, "-sign", "-binary", "-in", content, "-outform", outform, "-out", signature,
            "-md", md]
    for cert, key in signers:
        args += ["-signer", cert, "-inkey", key]
    if not attributes:
        args.append("-noattr")
    if not certs:
        args.append("-nocerts")
    for extra in extra_certs:
        args += ["-certfile", extra]
    openssl(*args)
    return signature


def signer_issuers(signature):
    """Issuer names of the signer infos of a DER PKCS#7 file, in file order."""
    text = openssl("pkcs7", "-inform", "DER", "-in", signature, "-print", "-noout")
    issuers, in_signers, in_serial = [], False, False
    for line in text.split("\n"):
        stripped = line.strip()
        if stripped.startswith("signer_info:"):
            in_signers = True
        elif in_signers and stripped == "issuer_and_serial:":
            in_serial = True
        elif in_signers and in_serial and stripped.startswith("issuer:"):
            issuers.append(stripped[len("issuer:"):].strip())
            in_serial = False
    return issuers


def subject_of(cert):
    return openssl("x509", "-in", cert, "-noout", "-subject", "-nameopt", "RFC2253")\
        .strip()[len("subject="):].strip()


# --- display servers -------------------------------------------------------------------------

def _stop_server(process):
    """Asks a server process to end, and kills it when it does not."""
    if process is not None:
        process.terminate()
        try:
            process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def _kill_server(process, sig):
    if process is not None:
        process.send_signal(sig)
        process.wait()


# --- the virtual X server --------------------------------------------------------------------

class Xvfb:
    """A virtual X server on a display number of its own."""

    def __init__(self, width=1024, height=768):
        self.size = (width, height)
        self.process = None
        self.display = None

    def start(self):
        if shutil.which("Xvfb") is None:
            raise unittest.SkipTest("Xvfb is not installed")
        # A display number of its own, drawn from a wide range: a server killed by a case frees
        # its number at once, and the lowest free number (-displayfd alone) would go to the next
        # server started meanwhile, where a launcher still on its way to the killed one would
        # then open its alert.
        for _ in range(20):
            if self._start_on(random.randrange(100, 30000)):
                return self.display
        raise unittest.SkipTest("Xvfb did not start")

    def _start_on(self, number):
        """Starts the server on display `number`; False when it does not come up there."""
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", ":%d" % number, "-displayfd", str(write_end), "-screen", "0",
             "%dx%dx24" % self.size, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        written = b""
        with os.fdopen(read_end, "rb") as reader:
            while not written.endswith(b"\n"):
                chunk = reader.read(1)
                if not chunk:
                    break
                written += chunk
        if written.strip() != str(number).encode():
            self.stop()
            return False
        self.display = ":%d" % number
        return True

    def stop(self):
        _stop_server(self.process)
        self.process = None

    def kill(self, sig=signal.SIGKILL):
        """Ends the server at once, as when the session ends or a forwarded connection drops
        (SIGKILL), or as when it is asked to end (SIGTERM)."""
        _kill_server(self.process, sig)
        self.process = None

    def env(self):
        return dict(_scrubbed_environment(), DISPLAY=self.display)

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env(), capture_output=True,
                              text=True, timeout=60)

    def windows(self, title):
        done = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % re.escape(title))
        return [int(w) for w in done.stdout.split()]

    def wait_for_window(self, title, process, timeout=TIMEOUT):
        """The id of the visible window with this title; None when the process ended first."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.windows(title)
            if found:
                return found[0]
            if process.poll() is not None:
                return None
            time.sleep(0.1)
        return None

    def geometry(self, window):
        """(x, y, width, height) of a window on the screen."""
        out = self.xdotool("getwindowgeometry", str(window)).stdout
        position = re.search(r"Position: (-?\d+),(-?\d+)", out)
        size = re.search(r"Geometry: (\d+)x(\d+)", out)
        if not position or not size:
            raise RuntimeError("no geometry for window %d: %r" % (window, out))
        return tuple(int(v) for v in position.groups() + size.groups())

    def click(self, x, y):
        # xdotool's --sync waits for the pointer to move, some 15 s in vain when it is there
        # already (an earlier case on this server clicked the same button).
        if not self.xdotool("getmouselocation").stdout.startswith("x:%d y:%d " % (x, y)):
            self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", "1")

    def screenshot(self):
        done = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=self.env(),
                              capture_output=True, timeout=120)
        if done.returncode != 0:
            raise RuntimeError("import failed: " + _text(done.stderr))
        return Image.from_ppm(done.stdout)

    def has_atom(self, name):
        """True once some client has made the atom `name` on this server (they outlive their
        clients here, as the server never resets)."""
        return _has_atom(self.display, name)

    def close_window(self, window):
        """Asks the window to close as a window manager does (WM_DELETE_WINDOW)."""
        _send_delete(self.display, window)


# --- the headless Wayland compositor ---------------------------------------------------------

# A plain desktop: no panel (its clock would change the pictures), a flat background, nothing
# that locks or fades the screen.
_WESTON_CONFIG = """[core]
idle-time=0
[shell]
panel-position=none
background-image=
background-color=0xff3c3c3c
locking=false
animation=none
startup-animation=none
"""


class Weston:
    """A headless Wayland compositor (weston, drawing with pixman) on a socket in a runtime folder
    of its own, as a Wayland desktop session offers one to its programs."""

    SOCKET = "wayland-test"

    def __init__(self, width=1024, height=768):
        self.size = (width, height)
        self.process = None
        self.runtime_dir = None

    def start(self):
        if shutil.which("weston") is None or shutil.which("weston-screenshooter") is None:
            raise unittest.SkipTest("weston is not installed")
        self.runtime_dir = tempfile.mkdtemp(prefix="wayland-")
        os.chmod(self.runtime_dir, 0o700)
        config = os.path.join(self.runtime_dir, "weston.ini")
        with open(config, "w") as f:
            f.write(_WESTON_CONFIG)
        # --debug offers the screenshot protocol.
        self.process = subprocess.Popen(
            ["weston", "--backend=headless-backend.so", "--socket=" + self.SOCKET,
             "--use-pixman", "--debug", "--width=%d" % self.size[0],
             "--height=%d" % self.size[1], "--config=" + config],
            env=dict(_scrubbed_environment(), XDG_RUNTIME_DIR=self.runtime_dir),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        # Up once it answers a screenshot: its shell has then drawn the desktop.
        deadline = time.monotonic() + 60
        while True:
            try:
                self.screenshot()
                return self
            except RuntimeError:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    self.stop()
                    raise unittest.SkipTest("weston did not start")
                time.sleep(0.05)

    def stop(self):
        _stop_server(self.process)
        self.process = None
        if self.runtime_dir is not None:
            shutil.rmtree(self.runtime_dir, ignore_errors=True)
            self.runtime_dir = None

    def kill(self, sig=signal.SIGKILL):
        """Ends the compositor at once, as when the session ends (SIGKILL), or as when it is
        asked to end (SIGTERM)."""
        _kill_server(self.process, sig)
        self.process = None

    def env(self):
        """The variables that lead a program to this compositor."""
        return {"WAYLAND_DISPLAY": self.SOCKET, "XDG_RUNTIME_DIR": self.runtime_dir}

    def screenshot(self):
        """A picture of the whole output."""
        with tempfile.TemporaryDirectory(prefix="shot-") as folder:
            try:
                done = subprocess.run(["weston-screenshooter"], cwd=folder,
                                      env=dict(_scrubbed_environment(), **self.env()),
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
            except subprocess.TimeoutExpired:
                raise RuntimeError("weston-screenshooter did not finish")
            shots = glob.glob(os.path.join(folder, "wayland-screenshot-*.png"))
            if done.returncode != 0 or len(shots) != 1:
                raise RuntimeError("weston-screenshooter failed: " + _text(done.stderr))
            converted = subprocess.run(["convert", shots[0], "-depth", "8", "ppm:-"],
                                       capture_output=True, timeout=60)
            if converted.returncode != 0:
                raise RuntimeError("convert failed: " + _text(converted.stderr))
        return Image.from_ppm(converted.stdout)


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def _x11():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


@contextlib.contextmanager
def _x_connection(display):
    x11 = _x11()
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise RuntimeError("cannot open display " + display)
    try:
        yield x11, connection
    finally:
        x11.XCloseDisplay(connection)


def _send_delete(display, window):
    with _x_connection(display) as (x11, connection):
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
        x11.XFlush(connection)


def _has_atom(display, name):
    with _x_connection(display) as (x11, connection):
        return x11.XInternAtom(connection, name.encode(), 1) != 0


class Image:
    """An RGB picture: width, height and rows of bytes."""

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    @classmethod
    def from_ppm(cls, data):
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at) + 1
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        at += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, data[at:at + width * height * 3])

    def crop(self, x, y, width, height):
        rows = [self.pixels[((y + r) * self.width + x) * 3:((y + r) * self.width + x + width) * 3]
                for r in range(height)]
        return Image(width, height, b"".join(rows))

    def points(self, test):
        """(x, y) of every pixel whose colour passes test."""
        # A page holds few colours: test each once.
        passes = {}
        found = []
        pixels = self.pixels
        for y in range(self.height):
            row = y * self.width * 3
            for x in range(self.width):
                at = row + x * 3
                colour = pixels[at:at + 3]
                verdict = passes.get(colour)
                if verdict is None:
                    verdict = passes[colour] = bool(test(*colour))
                if verdict:
                    found.append((x, y))
        return found

    def save_png(self, path):
        raw = b"".join(b"\x00" + self.pixels[y * self.width * 3:(y + 1) * self.width * 3]
                       for y in range(self.height))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)


def bounding_box(points):
    """(left, top, right, bottom) of points, both ends included; None for no point."""
    if not points:
        return None
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def near(colour, target, tolerance):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, target))
