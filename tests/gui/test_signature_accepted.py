"""Loaders whose detached signature holds: the launcher calls run with its five arguments."""

import os
import subprocess
import unittest

import guitest
from signing import SignedLoaderTest

ARGS = ("first", "sec ond")


class SignatureAccepted(SignedLoaderTest):

    def test_signatures_made_by_openssl_cms_and_smime(self):
        # Both commands, with and without signed attributes, with each digest the check knows.
        for tool in ("cms", "smime"):
            for attributes in (True, False):
                for md in ("sha256", "sha1", "md5"):
                    with self.subTest(tool=tool, attributes=attributes, md=md):
                        app = self.loader_app()
                        self.sign_loader(app, tool=tool, md=md, attributes=attributes)
                        self.assertLoaderRan(app.run(*ARGS), ARGS, app=app)

    def test_signers_the_check_accepts(self):
        pki = self.pki
        expired = pki.expired("expired", "/CN=Expired loader signer", self.ca)
        # The case is only worth something when the certificate really is past its end.
        self.assertNotEqual(0, subprocess.run(
            [guitest.OPENSSL, "x509", "-in", expired[0], "-noout", "-checkend", "0"],
            capture_output=True).returncode)
        # Named so that it sorts after the good signer in the DER set of signer infos.
        other_ca = pki.ca("other-ca", "/CN=Another certificate authority used by the tests")
        late_bad = pki.issued("late-bad", "/CN=Signer under the other CA", other_ca)
        cases = [
            ("signer issued by the CA", [self.signer], None),
            ("the CA's own key and certificate", [self.ca], None),
            ("expired signer issued by the CA", [expired], None),
            ("first signer good, second under another CA", [self.signer, late_bad],
             guitest.subject_of(self.ca[0])),
        ]
        for name, signers, first_issuer in cases:
            with self.subTest(name):
                app = self.loader_app()
                self.sign_loader(app, signers)
                if first_issuer is not None:
                    issuers = guitest.signer_issuers(app.loader + ".p7m")
                    self.assertEqual(len(signers), len(issuers))
                    self.assertEqual(first_issuer, issuers[0], "signer order: %r" % issuers)
                self.assertLoaderRan(app.run(*ARGS), ARGS, app=app)

    def test_main_class_reaches_run_in_dotted_form(self):
        for configured in ("guitest.app.Hello", "guitest/app/Hello"):
            with self.subTest(configured):
                app = self.loader_app(main=configured)
                self.sign_loader(app)
                self.assertLoaderRan(app.run(*ARGS), ARGS, main="guitest.app.Hello", app=app)

    def test_arguments_keep_their_order_and_text(self):
        for args in ((), ("only",), ("a", "", "b c", "caf\u00e9", "--flag=x")):
            with self.subTest(args=args):
                app = self.loader_app()
                self.sign_loader(app)
                # Empty words keep their places in the argument array.
                self.assertLoaderRan(app.run(*args), args, app=app)

    def test_loader_and_signature_behind_links(self):
        app = self.loader_app(loader_rel="loader/real.jar", configured=None)
        self.sign_loader(app)
        real = app.loader
        os.makedirs(app.path("linked"))
        os.symlink(real, app.path("linked", "helmgate.jar"))
        os.symlink(real + ".p7m", app.path("linked", "helmgate.jar.p7m"))
        with open(app.config, "rb") as f:
            text = f.read().replace(real.encode(), app.path("linked", "helmgate.jar").encode())
        with open(app.config, "wb") as f:
            f.write(text)
        self.assertLoaderRan(app.run(*ARGS), ARGS, classpath=app.path("linked", "helmgate.jar"),
                             app=app)

    def test_texts_that_are_no_utf8_reach_run_as_under_java(self):
        words = [b"abc\xe2\x82def", b"\xc0\x80", b"\xe9t\xe9", b"\xed\xa0\x80",
                 "caf\u00e9 \U0001F600".encode()]
        configured = b"cfg \xe2\x82 \xff"
        db = b"db \xe2\x82;\xe9"
        for locale in ("C.UTF-8", "C"):
            with self.subTest(locale=locale):
                app = self.loader_app()
                self.sign_loader(app)
                with open(app.config, "wb") as f:
                    f.write("".join(line + "\n" for line in guitest.EMULATOR_LINES).encode() +
                            b"kavri.main.class=guitest.app.Hello\n"
                            b"kavri.helmgateloader.path=" + app.loader.encode() + b"\n"
                            b"kavri.helmgateloader.db=" + db + b"\n"
                            b"kavri.main.argument=" + configured + b"\n")
                env = {"LC_ALL": locale}
                # The JDK's own java decodes the same bytes as its arguments.
                seen = self.java_arguments(app, words + [configured, db], env)
                self.assertIn("\\uFFFD", "".join(seen))
                result = app.run(*words, env=env)
                self.assertEqual(0, result.status, result)
                labels, rest = guitest.split_timing(result.stdout)
                self.assertEqual(guitest.SIGNED_TIMING, labels, result)
                expected = ["loader.db=" + seen[-1], "loader.key=" + guitest.KEY_TEXT,
                            "loader.text=" + guitest.FIXED_TEXT, "loader.main=guitest.app.Hello",
                            "loader.args=%d" % (len(seen) - 1)]
                expected += ["loader.arg[%d]=%s" % (i, v) for i, v in enumerate(seen[:-1])]
                expected.append("loader.classpath=" + guitest.java_text(app.loader))
                self.assertEqual("".join(line + "\n" for line in expected), rest, result)

    def java_arguments(self, app, args, env):
        """The arguments as guitest.app.Hello prints them when the JDK's java starts it."""
        done = subprocess.run(guitest.RUNNER + [os.path.join(guitest.JDK_HOME, "bin", "java"),
                                                "-cp", guitest.APP_JAR, "guitest.app.Hello"]
                              + list(args), env=app.environment(extra=env), capture_output=True,
                              timeout=guitest.TIMEOUT)
        self.assertEqual(0, done.returncode, done)
        lines = done.stdout.decode("ascii").split("\n")
        return [line.split("=", 1)[1] for line in lines if line.startswith("hello.arg[")]

    def test_relative_loader_path_is_taken_from_the_executable_folder(self):
        # Made absolute when read, so a working directory elsewhere does not lose it.
        relative = "loader/helmgate.jar"
        for name, extra in [("started elsewhere", []),
                            ("working directory elsewhere", ["kavri.working.dir=/"])]:
            with self.subTest(name):
                app = self.loader_app(*extra, loader_rel=relative, configured=relative)
                self.sign_loader(app)
                result = app.run(*ARGS, cwd="/")
                self.assertLoaderRan(result, ARGS, classpath=app.loader, app=app)


if __name__ == "__main__":
    unittest.main()
