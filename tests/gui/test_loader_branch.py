"""Which branch the launch takes with a loader configured, and the class path the JVM gets."""

import os
import unittest

import guitest
from signing import SignedLoaderTest, MAIN_CLASS


def hello_output(args, classpath):
    lines = ["hello.args=%d" % len(args)]
    lines += ["hello.arg[%d]=%s" % (i, guitest.java_text(a)) for i, a in enumerate(args)]
    lines.append("hello.classpath=" + guitest.java_text(classpath))
    return "".join(line + "\n" for line in lines)


class LoaderBranch(SignedLoaderTest):
    all_cases_sign = False

    def assertHelloRan(self, result, args, classpath):
        """The plain launch: three timing lines, then the main class's output."""
        self.assertEqual(0, result.status, result)
        labels, rest = guitest.split_timing(result.stdout)
        self.assertEqual(guitest.PLAIN_TIMING, labels, result)
        # The library path line depends on the JDK; everything before it is compared.
        self.assertTrue(rest.startswith(hello_output(args, classpath)), result)
        self.assertRegex(rest, r"\nhello\.librarypath=[^\n]*\n$")

    def test_absent_loader_runs_the_main_class_on_the_option_line_class_path(self):
        app = self.loader_app("-Djava.class.path=", copy_loader=False)
        self.assertFalse(os.path.exists(app.loader))
        result = app.run("one")
        self.assertHelloRan(result, ["one", "from config"], app.path("lib", "app.jar"))

    def test_absent_loader_alone_is_the_class_path(self):
        # No option line names the class path: the JVM's class path is the loader path, even
        # though the loader is absent, so the main class from the jar folder is not found.
        app = self.loader_app(copy_loader=False)
        result = app.run()
        self.assertEqual(1, result.status, result)
        self.assertEqual(guitest.PLAIN_TIMING, guitest.split_timing(result.stdout)[0], result)
        self.assertEqual(3, result.stdout.count("\n"), result)
        self.assertIn("java.lang.NoClassDefFoundError: guitest/app/Hello", result.stderr)
        self.assertTrue(result.stderr.endswith(guitest.error_text(
            "Error occurred while attempting to find Java class guitest/app/Hello") + "\n"),
            result)

    def test_loader_alone_is_the_class_path_of_a_signed_launch(self):
        # The jar folder holds app.jar; it stays off the class path.
        app = self.loader_app()
        self.sign_loader(app)
        self.assertLoaderRan(app.run(), (), classpath=app.loader, app=app)

    def test_option_line_naming_the_class_path_replaces_the_loader_path(self):
        cases = [
            # (name, option line, how run sees the class path, or None when the loader class
            # cannot be found on it)
            ("loader named on the option line",
             "-Djava.class.path=@LOADER@:", "@LOADER@:@JAR@"),
            ("option line without the loader", "-Djava.class.path=", None),
        ]
        for name, option, classpath in cases:
            with self.subTest(name):
                app = self.loader_app()
                line = option.replace("@LOADER@", app.loader)
                with open(app.config, "a") as f:
                    f.write(line + "\n")
                self.sign_loader(app)
                result = app.run()
                if classpath is not None:
                    expected = classpath.replace("@LOADER@", app.loader)\
                        .replace("@JAR@", app.path("lib", "app.jar"))
                    self.assertLoaderRan(result, (), classpath=expected, app=app)
                    continue
                self.assertEqual(1, result.status, result)
                # The loader class is looked up before the "Verify signature" line.
                self.assertEqual(["Load JVM Lib", "Initialize JVM"],
                                 guitest.split_timing(result.stdout)[0], result)
                self.assertIn("NoClassDefFoundError: dunmarsh/helmgateloader/HelmgateLauncher",
                              result.stderr)
                self.assertTrue(result.stderr.endswith(guitest.error_text(
                    "Error occurred while attempting to find Java class "
                    "dunmarsh.helmgateloader.HelmgateLauncher") + "\n"), result)

    def test_loader_path_naming_a_folder_takes_the_signed_branch(self):
        app = self.loader_app(loader_rel="loader-folder", copy_loader=False)
        os.makedirs(app.loader)
        self.assertRejected(app.run(), "Helmgate loader Signature is not valid")

    def test_no_loader_setting_runs_the_main_class_on_the_jar_list(self):
        app = self.app()
        app.use_runtime()
        app.copy(guitest.APP_JAR, "lib/app.jar")
        app.configure("kavri.main.class=" + MAIN_CLASS, "kavri.classpath.jars.dir=" + app.path("lib"))
        self.assertHelloRan(app.run("x"), ["x"], app.path("lib", "app.jar"))


if __name__ == "__main__":
    unittest.main()
