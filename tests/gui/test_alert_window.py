"""The HTML alert of the windowed launcher on a virtual X server: the window, what it shows, and
how it ends the process."""

import os
import time
import unittest

import guitest
import alert
from alert import AlertTest, height, width
from guitest import bounding_box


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
                result = self.click_button(app, process, geometry, getattr(layout, button))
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


def dark(r, g, b):
    """A pixel of the message text (#444444 and its anti-aliased edges)."""
    return max(r, g, b) < 160


def text_rows(points):
    """Number of bands of rows holding text pixels, split by rows without any."""
    rows = sorted({p[1] for p in points})
    return sum(1 for i, y in enumerate(rows) if i == 0 or y - rows[i - 1] > 1)


LONG_MESSAGES = [
    ("3-line", "\n".join("Line %d of three" % n for n in range(1, 4))),
    ("20-line", "\n".join("Line %02d of twenty: the launcher could not go on" % n
                           for n in range(1, 21))),
    ("400-char-path", "Could not open file /" + "".join(
        "Folder%03dWithoutAnyBreak" % n for n in range(17))[:380] + ".lap"),
]


class LongMessages(AlertTest):
    """Messages longer than the text box: it scrolls inside its own area, wraps words that do
    not fit and keeps line breaks; nothing of it is drawn over the buttons or outside the box."""

    def text_inside_its_area(self, image, layout, shot):
        """Checks that every text pixel of the picture lies right of the icon, inside the grey
        box and above the buttons; returns those pixels."""
        buttons_top = min(layout.primary[1], layout.secondary[1])

        def in_text_area(p):
            return layout.icon[2] < p[0] < layout.box[2] and layout.box[1] < p[1] < buttons_top

        def in_button_shadow(p):
            # The buttons' own shadow is dark too: it lies within 3 pixels below them.
            return any(b[0] - 1 <= p[0] <= b[2] + 1 and b[1] <= p[1] <= b[3] + 3
                       for b in (layout.primary, layout.secondary))
        points = image.points(dark)
        outside = [p for p in points if not in_text_area(p) and not in_button_shadow(p)]
        self.assertEqual([], outside[:10], "%d text pixels outside their area in %s: %r"
                         % (len(outside), shot, layout))
        return [p for p in points if in_text_area(p)]

    def test_long_message_scrolls_in_its_box(self):
        for name, message in LONG_MESSAGES:
            with self.subTest(name):
                self.assertTrue(len(message) >= 400 or "\n" in message)
                app = self.app()
                app.configure("kavri.error.default.text=${env.ALERT_TEXT}",
                              "kavri.error.show.detail=false")
                process, window, geometry, layout = self.open_alert(
                    app, env={"ALERT_TEXT": message})
                try:
                    self.check_scrolling(name, geometry, layout)
                finally:
                    # A failed case must not leave its window over the next one.
                    result = self.close_alert(app, process, window)
                self.assertEqual(1, result.status, result)
                self.assertEqual("", result.stderr, result)

    def check_scrolling(self, name, geometry, layout):
        x, y, w, h = geometry
        self.assertEqual(guitest.ALERT_SIZE, (w, h))
        self.assertEqual((685, 162), (width(layout.box), height(layout.box)), layout)
        self.assertEqual(2, layout.buttons, layout)
        top = self.xvfb.screenshot().crop(x, y, w, h)
        if guitest.ARTIFACT_DIR:
            top.save_png(os.path.join(guitest.ARTIFACT_DIR, "alert-%s-top.png" % name))
        first = self.text_inside_its_area(top, layout, "the first picture")
        # Each message fills more than one line of the box from its start.
        self.assertGreaterEqual(text_rows(first), 2, layout)
        # The mouse wheel over the text scrolls the box to its end.
        text_box = bounding_box(first)
        # The page must see the pointer arrive over the text before the wheel turns.
        for at in ((w // 2, h - 5), ((text_box[0] + text_box[2]) // 2, (text_box[1] + text_box[3]) // 2)):
            self.xvfb.xdotool("mousemove", "--sync", str(x + at[0]), str(y + at[1]))
            time.sleep(0.3)
        self.xvfb.xdotool("click", "--repeat", "40", "--delay", "30", "5")
        time.sleep(0.5)
        end = self.xvfb.screenshot().crop(x, y, w, h)
        if guitest.ARTIFACT_DIR:
            end.save_png(os.path.join(guitest.ARTIFACT_DIR, "alert-%s-end.png" % name))
        last = self.text_inside_its_area(end, layout, "the picture scrolled to the end")
        # The lines' beginnings, apart from the scroll bar, show where the box stands.
        starts = text_box[0] + 100
        self.assertNotEqual([p for p in sorted(first) if p[0] < starts][:5000],
                            [p for p in sorted(last) if p[0] < starts][:5000],
                            "the text did not scroll: %r" % layout)
        self.assertGreaterEqual(text_rows(last), 2, layout)
        self.assertEqual(repr(layout.primary), repr(alert.Layout(end).primary))

if __name__ == "__main__":
    unittest.main()
