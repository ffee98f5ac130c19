#!/usr/bin/env python3
"""Start-up time of the console launcher next to the JDK's own `java` command.

Both start the same Hello class from the same jar on the same JDK 17; the runs are interleaved
(launcher, java, java, launcher, ...) so that both see the same machine state. Prints median, minimum
and 90th percentile of the wall time, the ratio launcher/java, and the median peak resident set.

Expects an existing build (build/bin/console-launcher); it builds nothing itself.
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", "--runs", type=int, default=30, help="runs of each command (30)")
    parser.add_argument("--warmup", type=int, default=3, help="untimed runs of each first (3)")
    parser.add_argument("--launcher", help="launcher executable (build/bin/console-launcher)")
    parser.add_argument("--jdk", help="JDK 17 home (the machine's JDK 17)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()

    launcher = common.find_launcher(args.launcher)
    jdk = common.find_jdk(args.jdk)
    tmp = tempfile.mkdtemp(prefix="launcher-startup-")
    try:
        common.build_runner(tmp)
        jar = common.compile_hello(jdk, tmp, HELLO)

        app = os.path.join(tmp, "app")
        os.makedirs(os.path.join(app, "lib"))
        shutil.copy(jar, os.path.join(app, "lib", "hello.jar"))
        exe = os.path.join(app, "hello")
        shutil.copy(launcher, exe)
        os.symlink(jdk, os.path.join(app, "jre64"))
        with open(os.path.join(app, "hello.lap"), "w") as f:
            f.write("kavri.main.class=Hello\nkavri.classpath.jars.dir=lib\n")

        commands = {
            "launcher": [exe],
            "java": [os.path.join(jdk, "bin", "java"), "-cp", jar, "Hello"],
        }
        for name, argv in commands.items():
            code, out, err = common.run_capture(argv)
            if code != 0 or out.strip() != "Hello":
                sys.exit(f"{name} did not print Hello (status {code}):\n{out}{err}")

        walls, rss = common.interleaved_runs(commands, args.runs, args.warmup)

        print(f"Start-up of a Hello class, JDK {jdk}, {args.runs} interleaved runs each")
        print(f"  launcher: {launcher} (copied as {exe})")
        print(f"  java:     {' '.join(commands['java'])}")
        print()
        print(f"{'command':<10} {'median ms':>10} {'min ms':>8} {'p90 ms':>8} {'peak RSS MiB (median)':>22}")
        for name in commands:
            w = walls[name]
            print(f"{name:<10} {common.median(w):>10.1f} {min(w):>8.1f} {common.percentile(w, 0.9):>8.1f}"
                  f" {common.median(rss[name]):>22.1f}")
        ratio = common.median(walls["launcher"]) / common.median(walls["java"])
        print()
        print(f"ratio launcher/java (medians of wall time): {ratio:.3f}")
        rss_ratio = common.median(rss["launcher"]) / common.median(rss["java"])
        print(f"ratio launcher/java (medians of peak RSS):  {rss_ratio:.3f}")
    finally:
        if args.keep:
            print(f"kept {tmp}")
        else:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
