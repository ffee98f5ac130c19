#!/usr/bin/env python3
"""Cost of reading a large configuration and a large class-path folder, in the console launcher.

To time only the launcher's own work (reading the configuration, expanding variables, gathering jars,
building the JVM options), the configuration points kavri.jvm.path at a stand-in JVM library whose
JNI_CreateJavaVM returns -1: the launcher then stops right after building the options and exits
with status 1 ("Cannot create Java VM."), without starting any Java.

Cases, each against its empty baseline (the same two required lines and nothing else):
  configuration of N lines (a realistic mix of comments, program arguments, JVM options and settings
  with ${SELF_HOME}), for two sizes;
  class path from a folder of M empty *.jar files, for two sizes;
  class path from a recursive jar folder that is a chain of D folders, one inside the other, with a
  jar at its bottom, for two depths below the system's path limit (found) and two beyond it (the
  walk ends with "Error adding jars to classpath." at the path limit).
With --baseline (repeatable), the jar folder cases also run with other launchers (older builds, say),
so that all are measured in the same run. All cases are run interleaved, many times each; the figures are
medians. Linear growth shows as a cost per line (or per jar) that stays the same between the two
sizes.

Expects an existing build (build/bin/console-launcher); it builds nothing itself.
"""

import argparse
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

sys.path.insert(0, os.path.join(common.REPO_ROOT, "tests", "e2e"))
from folder_chain import flatten_chain, make_chain  # noqa: E402

STAND_IN_JVM = r"""
/* Stand-in JVM library: creating a JVM always fails. */
int JNI_CreateJavaVM(void** vm, void** env, void* args) {
    (void)vm; (void)env; (void)args;
    return -1;
}
"""

EXPECTED_ERROR = "Cannot create Java VM."
WALK_ERROR = "Error adding jars to classpath."


def config_line(i):
    """One line of the large configuration; the mix repeats every ten lines."""
    kind = i % 10
    if kind == 0:
        return f"# section {i}: settings of module {i}"
    if kind == 1:
        return f"kavri.main.argument=--option-{i}"
    if kind == 2:
        return f"-Dk{i}=v{i}"
    if kind == 3:
        return f"kavri.splash=${{SELF_HOME}}/images/splash-{i}.png"
    if kind == 4:
        return f"-Dmodule{i}.home=${{SELF_HOME}}/modules/m{i}"
    if kind == 5:
        return ""
    if kind == 6:
        return f"kavri.service.description=Module {i} of the benchmark application"
    if kind == 7:
        return f"kavri.main.argument=${{SELF_HOME}}/data/file-{i}.txt"
    if kind == 8:
        return f"   -Dlong.k{i}=a value with blanks and = signs = {i}   "
    return f"kavri.unknown.key.{i}=ignored"


def write_app(root, name, launcher, header, body_lines=(), jars=0):
    """Makes an application folder root/name holding the launcher, its configuration and jars/."""
    app = os.path.join(root, name)
    os.makedirs(os.path.join(app, "jars"))
    exe = os.path.join(app, "bench")
    shutil.copy(launcher, exe)
    with open(os.path.join(app, "bench.lap"), "w") as f:
        f.write(header)
        for line in body_lines:
            f.write(line)
            f.write("\n")
    jar_dir = os.path.join(app, "jars")
    for j in range(jars):
        open(os.path.join(jar_dir, f"library-{j:06d}.jar"), "w").close()
    return exe


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("-n", "--runs", type=int, default=20, help="runs of each case (20)")
    parser.add_argument("--lines", type=int, nargs=2, default=[50000, 100000],
                        metavar=("SMALL", "LARGE"), help="configuration sizes (50000 100000)")
    parser.add_argument("--jars", type=int, nargs=2, default=[25000, 50000],
                        metavar=("SMALL", "LARGE"), help="jar folder sizes (25000 50000)")
    parser.add_argument("--depths", type=int, nargs=4, default=[1000, 2000, 5000, 20000],
                        metavar=("SMALL", "LARGE", "BEYOND", "FAR"),
                        help="folder chain depths: two below the path limit, two beyond "
                             "(1000 2000 5000 20000)")
    parser.add_argument("--timeout", type=int, default=60, help="seconds before a run is killed (60)")
    parser.add_argument("--launcher", help="launcher executable (build/bin/console-launcher)")
    parser.add_argument("--baseline", action="append", default=[],
                        help="another launcher executable whose jar folder cases run in the same "
                             "run, for comparison; may be given more than once")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()

    launcher = common.find_launcher(args.launcher)
    baselines = [common.find_launcher(path) for path in args.baseline]
    # case label, folder suffix, launcher
    jar_runs = [("", "", launcher)] + [(f" (baseline {i})", f"-baseline{i}", path)
                                       for i, path in enumerate(baselines, 1)]
    tmp = tempfile.mkdtemp(prefix="launcher-scale-")
    try:
        common.build_runner(tmp)
        jvm_dir = os.path.join(tmp, "standin", "lib", "server")
        os.makedirs(jvm_dir)
        src = os.path.join(tmp, "standin.c")
        with open(src, "w") as f:
            f.write(STAND_IN_JVM)
        stand_in = os.path.join(jvm_dir, "libjvm.so")
        common.subprocess.run(["gcc", "-shared", "-fPIC", "-O2", "-o", stand_in, src], check=True)

        header = f"kavri.jvm.path={stand_in}\nkavri.main.class=Hello\n"
        cls_header = header + "kavri.classpath.jars.dir=jars\n"
        print("preparing application folders ...", flush=True)
        chain_header = header + "kavri.classpath.jars.dir.recursive=jars\n"
        cases = {}  # name -> (exe, baseline name, size, unit, expected error)
        cases["config: empty"] = (write_app(tmp, "config-0", launcher, header), None, 0, "line",
                                  EXPECTED_ERROR)
        for n in args.lines:
            exe = write_app(tmp, f"config-{n}", launcher, header, (config_line(i) for i in range(n)))
            cases[f"config: {n} lines"] = (exe, "config: empty", n, "line", EXPECTED_ERROR)
        for label, suffix, program in jar_runs:
            empty = "jars: empty folder" + label
            cases[empty] = (write_app(tmp, f"jars-0{suffix}", program, cls_header), None, 0, "jar",
                            EXPECTED_ERROR)
            for m in args.jars:
                exe = write_app(tmp, f"jars-{m}{suffix}", program, cls_header, jars=m)
                cases[f"jars: {m} files{label}"] = (exe, empty, m, "jar", EXPECTED_ERROR)
        cases["chain: empty folder"] = (write_app(tmp, "chain-0", launcher, chain_header), None, 0,
                                        "dir", EXPECTED_ERROR)
        chains = []
        for i, depth in enumerate(args.depths):
            exe = write_app(tmp, f"chain-{depth}", launcher, chain_header)
            top = os.path.join(os.path.dirname(exe), "jars")
            make_chain(top, depth)
            chains.append(top)
            cases[f"chain: {depth} deep"] = (exe, "chain: empty folder", depth, "dir",
                                             EXPECTED_ERROR if i < 2 else WALK_ERROR)

        for name, (exe, _, _, _, expected) in cases.items():
            code, out, err = common.run_capture([exe], timeout=max(args.timeout, 120))
            if code != 1 or expected not in out:
                sys.exit(f"case '{name}': expected status 1 and '{expected}', "
                         f"got status {code}:\n{out[:2000]}{err[:2000]}")

        walls = {name: [] for name in cases}
        rss = {name: [] for name in cases}
        for i in range(args.runs):
            names = list(cases) if i % 2 == 0 else list(reversed(list(cases)))
            for name in names:
                wall, peak, code = common.run_once([cases[name][0]], timeout=args.timeout)
                if code is None:
                    sys.exit(f"case '{name}' took longer than {args.timeout} s; stopped")
                walls[name].append(wall * 1000.0)
                rss[name].append(peak / 1024.0)

        print()
        print(f"Reading cost of the console launcher ({launcher}), {args.runs} interleaved runs each,")
        for i, path in enumerate(baselines, 1):
            print(f"the jar folder cases also with baseline {i} ({path}),")
        print("JVM creation made to fail at once by a stand-in library; medians.")
        print()
        print(f"{'case':<32} {'median ms':>10} {'min ms':>8} {'minus empty ms':>15} "
              f"{'per item':>14} {'peak RSS MiB':>13}")
        for name, (_, base, size, unit, _) in cases.items():
            med = common.median(walls[name])
            line = f"{name:<32} {med:>10.2f} {min(walls[name]):>8.2f}"
            if base is None:
                line += f" {'':>15} {'':>14}"
            else:
                extra = med - common.median(walls[base])
                line += f" {extra:>15.2f} {extra * 1000.0 / size:>6.3f} us/{unit:<4}"
            line += f" {common.median(rss[name]):>13.1f}"
            print(line)

        print()
        for label, sizes, base, key in (
                [("configuration lines", args.lines, "config: empty", "config: {} lines")]
                + [("jar files" + run, args.jars, "jars: empty folder" + run, "jars: {} files" + run)
                   for run, _, _ in jar_runs]
                + [("chained folders", args.depths[:2], "chain: empty folder", "chain: {} deep")]):
            small, large = sizes
            d_small = common.median(walls[key.format(small)]) - common.median(walls[base])
            d_large = common.median(walls[key.format(large)]) - common.median(walls[base])
            growth = d_large / d_small if d_small > 0 else float("nan")
            print(f"{label}: {large / small:.1f}x the items cost {growth:.2f}x the time "
                  f"({d_small:.2f} ms -> {d_large:.2f} ms above the empty baseline)")
        print("chains beyond the path limit end at the limit: "
              + ", ".join(f"{d} deep {common.median(walls[f'chain: {d} deep']):.2f} ms"
                          for d in args.depths[2:]))
    finally:
        for top in locals().get("chains", []):
            flatten_chain(top)
        if args.keep:
            print(f"kept {tmp}")
        else:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
