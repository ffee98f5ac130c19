"""Application folders with a signed test loader, shared by the signature and loader cases."""

import os
import shutil
import tempfile
import unittest

import guitest
from guitest import APP_JAR, CA_CERT, CA_KEY, LOADER_JAR, Pki

MAIN_CLASS = "guitest.app.Hello"
LOADER_DB = "jdbc:test;name=loader db;caf\u00e9"
CONFIG_ARGUMENT = "from config"
NO_CA_KEY = ("the key of the launcher's CA is not at hand (this build names its own CA), so no "
             "loader can be signed for it")


class SignedLoaderTest(guitest.GuiTest):
    """Makes the keys and certificates once per class: a signer issued by the launcher's CA, and
    the CAs and signers of the cases that must be rejected."""

    # Whether every case of the class signs loaders (the class skips as a whole without the
    # CA's key) or only some (those skip one by one).
    all_cases_sign = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.pki_dir = tempfile.mkdtemp(prefix="gui-pki-")
        cls.pki = None
        if not CA_KEY or not os.path.exists(CA_KEY):
            if cls.all_cases_sign:
                raise unittest.SkipTest(NO_CA_KEY)
            return
        cls.pki = Pki(cls.pki_dir)
        cls.ca = (CA_CERT, CA_KEY)
        cls.signer = cls.pki.issued("signer", "/CN=Loader signer", cls.ca)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.pki_dir, ignore_errors=True)
        super().tearDownClass()

    def loader_app(self, *extra_lines, loader_rel="loader/helmgate.jar", main=MAIN_CLASS,
                   configured=None, copy_loader=True, debug=False):
        """An app whose configuration names the loader at loader_rel (by its absolute path, or
        by the text `configured`), a jar folder holding app.jar, a database text and one
        configuration argument."""
        app = self.app()
        app.use_runtime()
        app.copy(APP_JAR, "lib/app.jar")
        app.loader = app.path(loader_rel)
        if copy_loader:
            app.copy(LOADER_JAR, loader_rel)
        app.configure("kavri.main.class=" + main,
                      "kavri.classpath.jars.dir=" + app.path("lib"),
                      "kavri.helmgateloader.path=" + (configured or app.loader),
                      "kavri.helmgateloader.db=" + LOADER_DB,
                      "kavri.main.argument=" + CONFIG_ARGUMENT,
                      *extra_lines, debug=debug)
        return app

    def sign_loader(self, app, signers=None, **options):
        if self.pki is None:
            self.skipTest(NO_CA_KEY)
        return guitest.sign(app.loader, app.loader + ".p7m", signers or [self.signer], **options)

    def assertLoaderRan(self, result, args=("first", "sec ond"), main=MAIN_CLASS, classpath=None,
                        app=None):
        """The signed-loader launch: five timing lines, then run's five arguments."""
        self.assertEqual(0, result.status, result)
        labels, rest = guitest.split_timing(result.stdout)
        self.assertEqual(guitest.SIGNED_TIMING, labels, result)
        expected = guitest.loader_output(LOADER_DB, main, list(args) + [CONFIG_ARGUMENT],
                                         classpath if classpath is not None else app.loader)
        self.assertEqual(expected, rest, result)
        self.assertEqual("", result.stderr, result)

    def assertRejected(self, result, detail, preface=None):
        """A launch that stops at the signature check: two timing lines, the message on
        standard error (no display is set), status 1."""
        self.assertEqual(1, result.status, result)
        self.assertEqual(["Load JVM Lib", "Initialize JVM"], guitest.split_timing(result.stdout)[0],
                         result)
        self.assertEqual(2, result.stdout.count("\n"), result)
        message = guitest.error_text(detail) + "\n"
        if preface is None:
            self.assertEqual(message, result.stderr, result)
        else:
            self.assertTrue(result.stderr.startswith(preface), result)
            self.assertTrue(result.stderr.endswith(message), result)
