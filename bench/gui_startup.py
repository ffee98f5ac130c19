#!/usr/bin/env python3
"""Start-up of the windowed launcher next to the console launcher and the JDK's own `java`.

All three start the same Hello class from the same jar on the same JDK 17, each from its own
application folder (gui-launcher with launcher-alert beside it, as installed). The runs are
interleaved, the order turning each round (gui, console, java; console, java, gui; ...), so that
all three see the same machine state. Prints median, minimum and 90th percentile of the wall time
and the median and largest peak resident set of each, then the windowed launcher's figures
against the console launcher's and the targets: a successful windowed start within 3% of the
console launcher's wall time, and a peak resident set within 3 MiB of it.

Expects an existing build (build/bin/gui-launcher, build/bin/console-launcher,
build/bin/launcher-alert); it builds nothing itself.
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

HELLO = """public class Hello {
    public static void main(String[] args) {
        System.out.println("Hello");
    }
}
"""

TIME_TARGET = 0.03  # fraction of the console launcher's median wall time
RSS_TARGET_MIB = 3.0
BIN = os.path.join(common.REPO_ROOT, "build", "bin")


def make_app(folder, launcher, jar, jdk, beside=()):
    """An application folder: the launcher as hello, its configuration, the jar, the runtime."""
    os.makedirs(os.path.join(folder, "lib"))
    shutil.copy(jar, os.path.join(folder, "lib", "hello.jar"))
    exe = os.path.join(folder, "hello")
    shutil.copy(launcher, exe)
    for extra in beside:
        shutil.copy(extra, os.path.join(folder, os.path.basename(extra)))
    os.symlink(jdk, os.path.join(folder, "jre64"))
    with open(os.path.join(folder, "hello.lap"), "w") as f:
        f.write("kavri.main.class=Hello\nkavri.classpath.jars.dir=lib\n")
    return exe


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", "--runs", type=int, default=40, help="runs of each command (40)")
    parser.add_argument("--warmup", type=int, default=3, help="untimed runs of each first (3)")
    parser.add_argument("--gui", help="windowed launcher (build/bin/gui-launcher)")
    parser.add_argument("--alert", help="its alert program (launcher-alert beside --gui)")
    parser.add_argument("--console", help="console launcher (build/bin/console-launcher)")
    parser.add_argument("--jdk", help="JDK 17 home (the machine's JDK 17)")
    parser.add_argument("--check", action="store_true",
                        help="exit with status 1 when the windowed launcher misses a target")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()

    gui = common.find_launcher(args.gui or os.path.join(BIN, "gui-launcher"))
    console = common.find_launcher(args.console or os.path.join(BIN, "console-launcher"))
    alert = os.path.abspath(args.alert or os.path.join(os.path.dirname(gui), "launcher-alert"))
    if not os.path.exists(alert):
        sys.exit(f"alert program not found at {alert} (pass --alert PATH)")
    jdk = common.find_jdk(args.jdk)
    tmp = tempfile.mkdtemp(prefix="launcher-gui-startup-")
    try:
        common.build_runner(tmp)
        jar = common.compile_hello(jdk, tmp, HELLO)
        commands = {
            "gui": [make_app(os.path.join(tmp, "gui"), gui, jar, jdk, beside=[alert])],
            "console": [make_app(os.path.join(tmp, "console"), console, jar, jdk)],
            "java": [os.path.join(jdk, "bin", "java"), "-cp", jar, "Hello"],
        }
        for name, argv in commands.items():
            code, out, err = common.run_capture(argv)
            # The windowed launcher prints its timing lines before the program's output.
            if code != 0 or out.strip().split("\n")[-1] != "Hello":
                sys.exit(f"{name} did not print Hello (status {code}):\n{out}{err}")

        walls, rss = common.interleaved_runs(commands, args.runs, args.warmup)

        print(f"Start-up of a Hello class, JDK {jdk}, {args.runs} interleaved runs each")
        print(f"  gui:     {gui} (copied as {commands['gui'][0]}, with {os.path.basename(alert)})")
        print(f"  console: {console} (copied as {commands['console'][0]})")
        print(f"  java:    {' '.join(commands['java'])}")
        print()
        print(f"{'command':<9} {'median ms':>10} {'min ms':>8} {'p90 ms':>8}"
              f" {'RSS MiB median':>15} {'RSS MiB max':>12}")
        for name in commands:
            w = walls[name]
            print(f"{name:<9} {common.median(w):>10.1f} {min(w):>8.1f} {common.percentile(w, 0.9):>8.1f}"
                  f" {common.median(rss[name]):>15.1f} {max(rss[name]):>12.1f}")

        time_ratio = common.median(walls["gui"]) / common.median(walls["console"])
        rss_delta = common.median(rss["gui"]) - common.median(rss["console"])
        rss_peak_delta = max(rss["gui"]) - max(rss["console"])
        time_ok = time_ratio <= 1.0 + TIME_TARGET
        rss_ok = rss_delta <= RSS_TARGET_MIB and rss_peak_delta <= RSS_TARGET_MIB
        print()
        print(f"gui/console wall time (medians): {time_ratio:.3f}"
              f"  target <= {1.0 + TIME_TARGET:.2f}: {'met' if time_ok else 'MISSED'}")
        print(f"gui-console peak RSS: {rss_delta:+.1f} MiB (medians), {rss_peak_delta:+.1f} MiB (largest)"
              f"  target <= {RSS_TARGET_MIB:.0f} MiB: {'met' if rss_ok else 'MISSED'}")
        print(f"gui/java wall time (medians): "
              f"{common.median(walls['gui']) / common.median(walls['java']):.3f}")
        if args.check and not (time_ok and rss_ok):
            sys.exit(1)
    finally:
        if args.keep:
            print(f"kept {tmp}")
        else:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
