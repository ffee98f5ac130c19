"""`cmake --install` puts the tree's deliverables into <prefix>/bin as a user would copy them
into an application folder: the launcher executables and the windowed launcher's alert program."""

import os
import shlex
import shutil
import subprocess
import tempfile
import unittest

CMAKE = os.environ["CMAKE_COMMAND"]
BUILD_DIR = os.environ["BUILD_DIR"]
# name=path of the build's files that the install copies, separated by "|".
BUILT = [entry.split("=", 1)[1] for entry in os.environ["INSTALLED"].split("|")]
RUNNER = shlex.split(os.environ.get("LAUNCHER_RUNNER", ""))


class Install(unittest.TestCase):
    def install(self):
        prefix = tempfile.mkdtemp(prefix="install-")
        self.addCleanup(shutil.rmtree, prefix, ignore_errors=True)
        done = subprocess.run([CMAKE, "--install", BUILD_DIR, "--prefix", prefix],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              universal_newlines=True)
        self.assertEqual(0, done.returncode, done.stdout)
        return prefix

    def test_deliverables_side_by_side_in_bin(self):
        prefix = self.install()
        self.assertEqual(["bin"], os.listdir(prefix))
        bin_dir = os.path.join(prefix, "bin")
        self.assertEqual(sorted(os.path.basename(p) for p in BUILT), sorted(os.listdir(bin_dir)))
        for built in BUILT:
            installed = os.path.join(bin_dir, os.path.basename(built))
            with self.subTest(os.path.basename(built)):
                with open(built, "rb") as a, open(installed, "rb") as b:
                    self.assertTrue(a.read() == b.read(), "%s differs from %s" % (installed, built))
                if not built.endswith(".so"):
                    self.assertTrue(os.access(installed, os.X_OK), installed)

    def test_installed_console_launcher_runs(self):
        prefix = self.install()
        launcher = os.path.join(prefix, "bin", os.path.basename(BUILT[0]))
        done = subprocess.run(RUNNER + [launcher], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              universal_newlines=True, cwd=prefix)
        self.assertEqual((1, "Error in Java launcher. Could not open file %s.lap\n" % launcher, ""),
                         (done.returncode, done.stdout, done.stderr))


if __name__ == "__main__":
    unittest.main()
