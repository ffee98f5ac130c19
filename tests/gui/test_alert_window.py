"""The HTML alert of the windowed launcher on a virtual X server: the window, what it shows, and
how it ends the process."""

import os
import unittest

import guitest
from alert import AlertTest, centre, height, width


def missing_config_app(test, folder="app"):
    """An app without its configuration file: the launcher fails at once, before any JVM."""
    return test.app(folder)


def message_app(test, message):
    """An app whose only error text is `message`: no runtime folder, details off."""
    app = test.app()
    app.configure("kavri.error.default.text=" + message, "kavri.error.show.detail=false")
    return app


class AlertWindow(AlertTest):

    def test_alert_shows_the_message_and_waits_for_the_user(self):
        app = missing_config_app(self)
        process, window, geometry, layout = self.open_alert(app)
        x, y, w, h = geometry
        self.assertEqual(guitest.ALERT_SIZE, (w, h))
        picture = self.xvfb.screenshot()
        if guitest.ARTIFACT_DIR:
            picture.crop(x, y, w, h).save_png(os.path.join(guitest.ARTIFACT_DIR, "alert.png"))
        # The window is centred on the 1024x768 screen.
        self.assertLessEqual(abs(x - (1024 - w) // 2), 1, geometry)
        self.assertLessEqual(abs(y - (768 - h) // 2), 1, geometry)
        # The grey alert box of 685x162 inside the page margin.
        self.assertEqual((685, 162), (width(layout.box), height(layout.box)), layout)
        self.assertLessEqual(max(layout.box[0], layout.box[1]), 10, layout)
        # The information icon, 50x50, at the left of the box.
        self.assertLessEqual(abs(width(layout.icon) - 50), 3, layout)
        self.assertLessEqual(abs(height(layout.icon) - 50), 3, layout)
        self.assertLess(layout.icon[0] - layout.box[0], 60, layout)
        # Two buttons side by side under the text, each at least 117 wide and about 40 high.
        for button in (layout.primary, layout.secondary):
            self.assertGreaterEqual(width(button), 110, layout)
            self.assertLessEqual(abs(height(button) - 40), 6, layout)
        self.assertEqual(2, layout.buttons, layout)
        self.assertLess(layout.primary[2], layout.secondary[0], layout)
        # The primary button is filled with its blue gradient, the secondary one is white
        # inside its blue border.
        self.assertGreater(layout.primary_fill, 0.6, layout)
        self.assertGreater(layout.secondary_face, 0.5, layout)
        # The message, right of the icon: a line and a half of text.
        self.assertGreater(layout.text_pixels, 500, layout)
        self.assertGreater(width(layout.text), 300, layout)
        result = self.close_alert(app, process, window)
        self.assertEqual(1, result.status, result)
        self.assertEqual("", result.stdout, result)
        self.assertEqual("", result.stderr, result)

    def test_each_button_closes_the_alert(self):
        for button in ("primary", "secondary"):
            with self.subTest(button):
                app = missing_config_app(self)
                process, window, geometry, layout = self.open_alert(app)
                bx, by = centre(getattr(layout, button))
                self.assertIsNone(process.poll())
                self.xvfb.click(geometry[0] + bx, geometry[1] + by)
                result = app.finish(process)
                self.assertEqual(1, result.status, result)
                self.assertEqual("", result.stderr, result)
                self.assertEqual([], self.xvfb.windows(guitest.ALERT_TITLE))

    def test_empty_message_leaves_the_text_area_blank(self):
        app = message_app(self, "")
        process, window, _, layout = self.open_alert(app)
        self.assertEqual(0, layout.text_pixels, layout)
        result = self.close_alert(app, process, window)
        self.assertEqual(1, result.status, result)

    def message_width(self, message):
        app = message_app(self, message)
        process, window, _, layout = self.open_alert(app)
        result = self.close_alert(app, process, window)
        self.assertEqual(1, result.status, result)
        self.assertEqual("", result.stderr, result)
        return width(layout.text)

    def test_markup_in_the_message_is_shown_as_typed(self):
        # Rendered as markup, "<b>W</b>" would be one bold W; typed out it is eight characters.
        one = self.message_width("W")
        typed = self.message_width("<b>W</b>")
        self.assertGreater(one, 0)
        self.assertGreater(typed, 3 * one, (one, typed))

    def test_accented_letter_is_one_character(self):
        # Read as Latin-1, the two UTF-8 bytes of an e with acute accent would show as two
        # characters.
        plain = self.message_width("e")
        accented = self.message_width("\u00e9")
        self.assertGreater(plain, 0)
        self.assertLessEqual(accented, plain * 1.5, (plain, accented))

    def test_alert_opens_for_a_path_with_an_accent(self):
        app = missing_config_app(self, folder="caf\u00e9")
        process, window, _, layout = self.open_alert(app)
        self.assertGreater(layout.text_pixels, 500, layout)
        result = self.close_alert(app, process, window)
        self.assertEqual(1, result.status, result)
        self.assertEqual("", result.stderr, result)


if __name__ == "__main__":
    unittest.main()
