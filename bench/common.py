"""Helpers shared by the benchmarks: locating the launcher and the JDK, timing one process run."""

import math
import os
import shutil
import statistics
import subprocess
import sys

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_LAUNCHER = os.path.join(REPO_ROOT, "build", "bin", "console-launcher")


def find_launcher(path):
    """Returns the launcher's absolute path, or exits with a hint when it has not been built."""
    path = os.path.abspath(path or DEFAULT_LAUNCHER)
    if not os.access(path, os.X_OK):
        sys.exit(
            f"launcher not found at {path}\n"
            "build it first:  cmake -S . -B build && cmake --build build -j$(nproc)\n"
            "(or pass --launcher PATH)"
        )
    return path


def _is_jdk(home):
    return (
        os.access(os.path.join(home, "bin", "javac"), os.X_OK)
        and os.access(os.path.join(home, "bin", "java"), os.X_OK)
        and os.path.exists(os.path.join(home, "lib", "server", "libjvm.so"))
    )


def find_jdk(path=None):
    """Returns the home of the x86-64 JDK 17 to use."""
    candidates = [path] if path else ["/usr/lib/jvm/java-17-openjdk-amd64"]
    javac = shutil.which("javac")
    if javac and not path:
        candidates.append(os.path.dirname(os.path.dirname(os.path.realpath(javac))))
    for home in candidates:
        if home and _is_jdk(home):
            return os.path.abspath(home)
    sys.exit("no JDK 17 found (run scripts/install-deps.sh, or pass --jdk PATH)")


def compile_hello(jdk, folder, source, class_name="Hello"):
    """Compiles one Java source into folder/hello.jar and returns the jar's path."""
    classes = os.path.join(folder, "classes")
    os.makedirs(classes, exist_ok=True)
    src = os.path.join(folder, class_name + ".java")
    with open(src, "w") as f:
        f.write(source)
    subprocess.run([os.path.join(jdk, "bin", "javac"), "-d", classes, src], check=True)
    jar = os.path.join(folder, "hello.jar")
    subprocess.run([os.path.join(jdk, "bin", "jar"), "--create", "--file", jar, "-C", classes, "."],
                   check=True)
    return jar


# A tiny C program that starts one command and reports its wall time, peak resident set and exit
# status. Measuring from a small parent matters: a child's peak resident set includes what it held
# between fork and exec, so measured straight from Python every figure would be at least Python's size.
_RUNNER_SOURCE = r"""
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static pid_t child;
static void on_alarm(int sig) { (void)sig; if (child > 0) kill(child, SIGKILL); }

int main(int argc, char** argv) {
    /* usage: runner TIMEOUT_SECONDS PROGRAM [ARGS...]  (TIMEOUT 0: none) */
    if (argc < 3) return 2;
    unsigned timeout = (unsigned)strtoul(argv[1], NULL, 10);
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    child = fork();
    if (child < 0) return 2;
    if (child == 0) {
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0); dup2(devnull, 1); dup2(devnull, 2);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    signal(SIGALRM, on_alarm);
    if (timeout) alarm(timeout);
    int status; struct rusage ru;
    while (wait4(child, &status, 0, &ru) < 0) { if (errno != EINTR) return 2; }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    long long ns = (t1.tv_sec - t0.tv_sec) * 1000000000LL + (t1.tv_nsec - t0.tv_nsec);
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    printf("%lld %ld %d\n", ns, ru.ru_maxrss, code);
    return 0;
}
"""

_runner_path = None


def build_runner(folder):
    """Compiles the measuring helper into folder (once per benchmark run)."""
    global _runner_path
    src = os.path.join(folder, "runner.c")
    exe = os.path.join(folder, "runner")
    with open(src, "w") as f:
        f.write(_RUNNER_SOURCE)
    subprocess.run(["gcc", "-O2", "-o", exe, src], check=True)
    _runner_path = exe
    return exe


def run_once(argv, timeout=0):
    """Runs argv (argv[0] an absolute path) with its output discarded, through the helper.

    Returns (wall seconds, peak resident set in KiB, exit status); a run killed after timeout
    seconds (0: no limit) reports the status None.
    """
    out = subprocess.run([_runner_path, str(int(timeout))] + list(argv), check=True,
                         capture_output=True, text=True).stdout.split()
    ns, rss, code = int(out[0]), int(out[1]), int(out[2])
    return ns / 1e9, rss, (None if code < 0 else code)


def run_capture(argv, cwd=None, timeout=120):
    """Runs argv once and returns (exit status, standard output, standard error)."""
    done = subprocess.run(argv, cwd=cwd, capture_output=True, text=True, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def percentile(values, fraction):
    """Nearest-rank percentile."""
    ordered = sorted(values)
    rank = max(1, math.ceil(fraction * len(ordered)))
    return ordered[rank - 1]


def median(values):
    return statistics.median(values)


def interleaved_runs(commands, runs, warmup=0):
    """Runs every command of the {name: argv} map `runs` times, rotating their order from run
    to run so no command always comes first; returns wall times (ms) and peak RSS (MiB) per
    name. Any non-zero status ends the benchmark."""
    for _ in range(warmup):
        for argv in commands.values():
            run_once(argv)
    walls = {name: [] for name in commands}
    rss = {name: [] for name in commands}
    order = list(commands)
    for i in range(runs):
        turn = i % len(order)
        for name in order[turn:] + order[:turn]:
            wall, peak, code = run_once(commands[name])
            if code != 0:
                sys.exit(f"{name} ended with status {code} on run {i + 1}")
            walls[name].append(wall * 1000.0)
            rss[name].append(peak / 1024.0)
    return walls, rss
