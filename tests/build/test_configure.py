"""The configure step's treatment of the build settings, on throw-away trees of this source:
the CA that gui-launcher trusts is always an explicit choice and a configure dependency, the
console launcher configures without the windowed toolkit, and -Werror is the builder's choice."""

import glob
import os
import shutil
import subprocess
import tempfile
import unittest

CMAKE = os.environ["CMAKE_COMMAND"]
SOURCE_DIR = os.environ["SOURCE_DIR"]
OPENSSL = os.environ.get("OPENSSL") or shutil.which("openssl") or "openssl"


class Configure(unittest.TestCase):
    def tree(self):
        path = tempfile.mkdtemp(prefix="configure-")
        self.addCleanup(shutil.rmtree, path, ignore_errors=True)
        return path

    def configure(self, tree, *settings, env=None):
        environment = dict(os.environ)
        environment.update(env or {})
        return subprocess.run([CMAKE, "-S", SOURCE_DIR, "-B", os.path.join(tree, "build"),
                               "-DLAUNCHER_TESTS=OFF"] + list(settings),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              universal_newlines=True, env=environment)

    def make_ca(self, path, name):
        subprocess.run([OPENSSL, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=" + name, "-keyout", path + ".key", "-out", path],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(path) as f:
            return f.read().split("\n")[1]

    def compile_flags(self, tree):
        text = ""
        for name in glob.glob(os.path.join(tree, "build", "core", "CMakeFiles", "*", "flags.make")):
            with open(name) as f:
                text += f.read()
        self.assertIn("-Wall", text)
        return text

    def test_the_trusted_ca_must_be_chosen(self):
        tree = self.tree()
        own_ca = os.path.join(tree, "ca.pem")
        self.make_ca(own_ca, "Own CA")
        cases = [
            # name, settings, configured
            ("neither setting", [], False),
            ("both settings", ["-DLAUNCHER_CA_CERT_PEM=" + own_ca, "-DLAUNCHER_DEV_CA=ON"], False),
            ("a missing certificate file", ["-DLAUNCHER_CA_CERT_PEM=" + own_ca + ".missing"], False),
            ("the development CA", ["-DLAUNCHER_DEV_CA=ON"], True),
        ]
        for name, settings, configured in cases:
            with self.subTest(name):
                done = self.configure(self.tree(), *settings)
                self.assertEqual(configured, done.returncode == 0, done.stdout)
                if not settings:
                    self.assertEqual(1, done.stdout.count("CMake Error"), done.stdout)
                    message = done.stdout[done.stdout.index("CMake Error"):]
                    self.assertIn("LAUNCHER_CA_CERT_PEM", message)
                    self.assertIn("LAUNCHER_DEV_CA=ON", message)

    def test_changed_ca_file_reconfigures(self):
        tree = self.tree()
        ca = os.path.join(tree, "ca.pem")
        first = self.make_ca(ca, "First CA")
        done = self.configure(tree, "-DLAUNCHER_CA_CERT_PEM=" + ca)
        self.assertEqual(0, done.returncode, done.stdout)
        header = os.path.join(tree, "build", "windowed", "generated", "LauncherBuildSettings.h")
        with open(header) as f:
            self.assertIn(first, f.read())
        self.assertNotIn("-Werror", self.compile_flags(tree))

        second = self.make_ca(ca, "Second CA")
        # Every build first checks whether the configuration is out of date.
        check = subprocess.run(["make", "-C", os.path.join(tree, "build"),
                                "cmake_check_build_system"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               universal_newlines=True)
        self.assertEqual(0, check.returncode, check.stdout)
        with open(header) as f:
            text = f.read()
        self.assertIn(second, text)
        self.assertNotIn(first, text)

    def test_console_only_without_the_toolkit(self):
        hidden = {"PKG_CONFIG_LIBDIR": "", "PKG_CONFIG_PATH": ""}
        # With the pkg-config files out of reach the windowed launcher cannot configure...
        done = self.configure(self.tree(), "-DLAUNCHER_DEV_CA=ON", env=hidden)
        self.assertNotEqual(0, done.returncode, done.stdout)
        # ...and the console launcher alone needs none of them (nor a CA).
        tree = self.tree()
        done = self.configure(tree, "-DLAUNCHER_WINDOWED=OFF", "-DLAUNCHER_WERROR=ON", env=hidden)
        self.assertEqual(0, done.returncode, done.stdout)
        targets = subprocess.run([CMAKE, "--build", os.path.join(tree, "build"), "--target", "help"],
                                 stdout=subprocess.PIPE, universal_newlines=True).stdout
        self.assertIn("console-launcher", targets)
        self.assertNotIn("gui-launcher", targets)
        self.assertNotIn("webview", targets)
        self.assertIn("-Werror", self.compile_flags(tree))


if __name__ == "__main__":
    unittest.main()
