"""When the alert cannot be shown, the message goes to standard error and the status is 1."""

import os
import shutil
import unittest

import guitest
from guitest import MODULE_NAME


def unused_display():
    """A display name no X server answers to."""
    for number in range(4000, 4100):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) \
                and not os.path.exists("/tmp/.X%d-lock" % number):
            return ":%d" % number
    raise unittest.SkipTest("no unused display number found")


class AlertFallback(guitest.GuiTest):

    @classmethod
    def setUpClass(cls):
        cls.xvfb = guitest.Xvfb()
        cls.xvfb.start()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.stop()

    def test_message_goes_to_standard_error(self):
        # (name, display, what lies beside the executable in place of the module, app folder)
        cases = [
            ("no display", None, "module", "app"),
            ("display without a server", unused_display(), "module", "app"),
            ("display, module missing", "xvfb", None, "app"),
            ("display, module not loadable", "xvfb", b"not a shared object", "app"),
            ("display, module without the alert entry", "xvfb", "other library", "app"),
            ("no display, accented folder", None, "module", "caf\u00e9"),
        ]
        for name, display, module, folder in cases:
            with self.subTest(name):
                app = self.app(folder, module=module == "module")
                beside = app.path(MODULE_NAME)
                if isinstance(module, bytes):
                    with open(beside, "wb") as f:
                        f.write(module)
                elif module == "other library":
                    shutil.copyfile(guitest.MODULE_WITHOUT_ALERT, beside)
                if display == "xvfb":
                    display = self.xvfb.display
                result = app.run(display=display)
                self.assertEqual(1, result.status, result)
                self.assertEqual("", result.stdout, result)
                self.assertEqual(guitest.error_text("Could not open file " + app.config) + "\n",
                                 result.stderr)
                if display == self.xvfb.display:
                    self.assertEqual([], self.xvfb.windows(guitest.ALERT_TITLE))

    def test_markup_in_the_message_is_written_as_typed(self):
        app = self.app()
        app.configure("kavri.error.default.text=<b>bold</b> &amp; 'quoted' \"text\"",
                      "kavri.error.show.detail=false")
        result = app.run()
        self.assertEqual(1, result.status, result)
        self.assertEqual("<b>bold</b> &amp; 'quoted' \"text\"\n", result.stderr)


if __name__ == "__main__":
    unittest.main()
