"""Loaders whose signature does not hold, or cannot be read: the launch stops after the JVM has
been created, the message goes to standard error (no display is set) and the status is 1."""

import os
import random
import socket
import unittest
import zipfile

import guitest
from guitest import openssl
from signing import SignedLoaderTest

CORRUPT = "Helmgate loader is corrupt"
NOT_VALID = "Helmgate loader Signature is not valid"
UNPARSABLE = "unable to load PKCS7 object\n"
# On a line of its own: the whole-file read leaves no library report to complete it.
UNREADABLE_CONTENT = "unable to open file\n"
# A sysfs attribute file: it reports a size of one page and holds a few bytes.
SHORT_FILE = "/sys/devices/system/cpu/online"


class SignatureRejected(SignedLoaderTest):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        pki = cls.pki
        cls.other_ca = pki.ca("other-ca", "/CN=Another certificate authority used by the tests")
        cls.under_other_ca = pki.issued("other-signer", "/CN=Signer under another CA", cls.other_ca)
        cls.self_signed = pki.self_signed("self", "/CN=Self-signed signer")
        cls.intermediate = pki.issued("intermediate", "/CN=Intermediate CA", cls.ca,
                                      intermediate=True)
        cls.under_intermediate = pki.issued("inter-signer", "/CN=Signer under the intermediate",
                                            cls.intermediate)
        # A short name, so that it sorts before the good signer in the DER set of signer infos.
        cls.early_bad = pki.self_signed("early-bad", "/CN=X")

    def test_signatures_that_do_not_hold(self):
        cases = [
            ("signer under another CA", [self.under_other_ca], {}),
            ("self-signed signer", [self.self_signed], {}),
            ("signer under an intermediate of the CA", [self.under_intermediate],
             {"extra_certs": [self.intermediate[0]]}),
            ("no certificates in the signature", [self.signer], {"certs": False}),
        ]
        for name, signers, options in cases:
            with self.subTest(name):
                app = self.loader_app()
                self.sign_loader(app, signers, **options)
                self.assertRejected(app.run(), CORRUPT)

    def test_only_the_first_signer_counts(self):
        app = self.loader_app()
        self.sign_loader(app, [self.signer, self.early_bad])
        issuers = guitest.signer_issuers(app.loader + ".p7m")
        self.assertEqual(["CN=X", guitest.subject_of(self.ca[0])], issuers,
                         "the bad signer must come first in the file")
        self.assertRejected(app.run(), CORRUPT)

    def test_content_changed_by_one_byte(self):
        for offset in (0, "middle", -1):
            with self.subTest(offset=offset):
                app = self.loader_app()
                self.sign_loader(app)
                with open(app.loader, "r+b") as f:
                    data = bytearray(f.read())
                    at = len(data) // 2 if offset == "middle" else offset
                    data[at] ^= 0x01
                    f.seek(0)
                    f.write(data)
                self.assertRejected(app.run(), CORRUPT)

    def test_signature_in_pem_form(self):
        app = self.loader_app()
        self.sign_loader(app, outform="PEM")
        self.assertRejected(app.run(), CORRUPT, preface=UNPARSABLE)

    def test_missing_signature_file(self):
        app = self.loader_app()
        self.assertFalse(os.path.exists(app.loader + ".p7m"))
        self.assertRejected(app.run(), NOT_VALID)

    def test_malformed_signature_files(self):
        # (name, writes the .p7m of the app, whether it is DER PKCS#7 at all)
        def empty(app):
            open(app.loader + ".p7m", "wb").close()

        def random_bytes(app):
            with open(app.loader + ".p7m", "wb") as f:
                # Fixed seed: the same bytes on every run, so a failure can be repeated.
                f.write(random.Random(2048).randbytes(2048))

        def truncated(cut):
            def write(app):
                self.sign_loader(app)
                with open(app.loader + ".p7m", "rb") as f:
                    data = f.read()
                with open(app.loader + ".p7m", "wb") as f:
                    f.write(data[:cut(len(data))])
            return write

        def openssl_output(*args):
            def write(app):
                openssl(*[a.replace("@IN@", app.loader).replace("@OUT@", app.loader + ".p7m")
                          for a in args])
            return write

        cases = [
            ("zero bytes", empty, False),
            ("random bytes", random_bytes, False),
            ("DER cut in half", truncated(lambda n: n // 2), False),
            ("DER without its last byte", truncated(lambda n: n - 1), False),
            ("DER header only", truncated(lambda n: 4), False),
            ("signed data without signers (crl2pkcs7)",
             openssl_output("crl2pkcs7", "-nocrl", "-certfile", guitest.CA_CERT,
                            "-outform", "DER", "-out", "@OUT@"), True),
            ("data content type",
             openssl_output("cms", "-data_create", "-binary", "-in", "@IN@", "-outform", "DER",
                            "-out", "@OUT@"), True),
            ("enveloped data",
             openssl_output("cms", "-encrypt", "-binary", "-aes256", "-in", "@IN@",
                            "-outform", "DER", "-out", "@OUT@", self.signer[0]), True),
            ("digested data",
             openssl_output("cms", "-digest_create", "-binary", "-in", "@IN@", "-outform", "DER",
                            "-out", "@OUT@"), True),
        ]
        for name, write, parsable in cases:
            with self.subTest(name):
                app = self.loader_app()
                write(app)
                self.assertRejected(app.run(), CORRUPT, preface=None if parsable else UNPARSABLE)

    def test_loader_or_signature_that_is_no_regular_file(self):
        def sign_bytes(app, data):
            """A signature over the given bytes, by the good signer, as the loader's .p7m."""
            signed = os.path.join(app.root, "signed-content")
            with open(signed, "wb") as f:
                f.write(data)
            guitest.sign(signed, app.loader + ".p7m", [self.signer])

        def unsigned_classes_folder(app):
            # The loader's classes unpacked: read as empty, an empty content's signature
            # would let them run unchecked.
            os.remove(app.loader)
            with zipfile.ZipFile(guitest.LOADER_JAR) as jar:
                jar.extractall(app.loader)
            sign_bytes(app, b"")

        def loader_replaced(make, data=b""):
            def write(app):
                os.remove(app.loader)
                make(app.loader)
                sign_bytes(app, data)
            return write

        def short_file_link(app):
            with open(SHORT_FILE, "rb") as f:
                data = f.read()
            loader_replaced(lambda path: os.symlink(SHORT_FILE, path), data)(app)

        def signature_replaced(make):
            def write(app):
                make(app.loader + ".p7m")
            return write

        def bound_socket(path):
            listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.addCleanup(listener.close)
            listener.bind(path)

        cases = [
            # name, prepares the app, detail, start of standard error
            ("loader is a folder of unsigned classes", unsigned_classes_folder, CORRUPT,
             UNREADABLE_CONTENT),
            ("loader is a FIFO", loader_replaced(os.mkfifo), CORRUPT, UNREADABLE_CONTENT),
            ("loader is a device", loader_replaced(lambda p: os.symlink("/dev/null", p)), CORRUPT,
             UNREADABLE_CONTENT),
            # Reading offset 0 of a process's own memory fails with an I/O error.
            ("loader cannot be read", loader_replaced(lambda p: os.symlink("/proc/self/mem", p)),
             CORRUPT, UNREADABLE_CONTENT),
            ("loader ends before its size", short_file_link, CORRUPT, UNREADABLE_CONTENT),
            ("signature is a folder", signature_replaced(os.mkdir), CORRUPT, UNPARSABLE),
            ("signature is a FIFO", signature_replaced(os.mkfifo), CORRUPT, UNPARSABLE),
            ("signature is a device", signature_replaced(lambda p: os.symlink("/dev/zero", p)),
             CORRUPT, UNPARSABLE),
            ("signature cannot be read",
             signature_replaced(lambda p: os.symlink("/proc/self/mem", p)), CORRUPT, UNPARSABLE),
            # A file that cannot be opened at all counts as missing.
            ("signature is a socket", signature_replaced(bound_socket), NOT_VALID, None),
        ]
        for name, prepare, detail, preface in cases:
            with self.subTest(name):
                if prepare is short_file_link and not os.path.isfile(SHORT_FILE):
                    self.skipTest(SHORT_FILE + " is missing")
                app = self.loader_app()
                prepare(app)
                self.assertRejected(app.run(), detail, preface=preface)


if __name__ == "__main__":
    unittest.main()
