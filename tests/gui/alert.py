"""Finding the elements of the alert in a screenshot of its window, comparing two pictures of its
page, and the font sets the comparisons run under."""

import os
import shutil
import subprocess
import tempfile
import time

import guitest
from guitest import bounding_box, near

GREY = (0xF5, 0xF5, 0xF5)
ICON_BLUE = (0x14, 0x74, 0xBD)
WHITE = (0xFF, 0xFF, 0xFF)


class Layout:
    """Where the elements of the alert are in a picture of its window (window coordinates);
    each element is a bounding box (left, top, right, bottom), or None when it is not there."""

    def __init__(self, image):
        self.image = image
        self.box = bounding_box(image.points(lambda r, g, b: (r, g, b) == GREY))
        self.icon = self.primary = self.secondary = self.text = None
        self.text_pixels = self.buttons = 0
        # The blue pixels of the icon and of each button.
        self.icon_pixels = self.primary_pixels = self.secondary_pixels = 0
        self.primary_fill = self.secondary_face = 0.0
        if self.box is None:
            return
        left, top, right, bottom = self.box
        inside = image.crop(left + 1, top + 1, right - left - 1, bottom - top - 1)

        def moved(box):
            return None if box is None else (box[0] + left + 1, box[1] + top + 1,
                                             box[2] + left + 1, box[3] + top + 1)

        # The icon: the information circle at the left of the box.
        circle = [p for p in inside.points(lambda r, g, b: near((r, g, b), ICON_BLUE, 12))
                  if p[0] < 120]
        self.icon = moved(bounding_box(circle))
        self.icon_pixels = len(circle)
        if self.icon is None:
            return
        below = self.icon[3] + 2
        # The buttons: blue below the icon (the primary's gradient face, the secondary's
        # border and caption), in two groups of columns side by side.
        blue = [(x + left + 1, y + top + 1) for x, y in inside.points(
            lambda r, g, b: b > 140 and b > r + 80) if y + top + 1 > below]
        groups = _column_groups(blue)
        if len(groups) >= 1:
            self.primary = bounding_box(groups[0])
            self.primary_pixels = len(groups[0])
            self.primary_fill = len(groups[0]) / float(width(self.primary) * height(self.primary))
        if len(groups) >= 2:
            self.secondary = bounding_box(groups[1])
            self.secondary_pixels = len(groups[1])
            face = image.crop(self.secondary[0], self.secondary[1], width(self.secondary),
                              height(self.secondary))
            self.secondary_face = len(face.points(lambda r, g, b: (r, g, b) == WHITE)) \
                / float(width(self.secondary) * height(self.secondary))
        self.buttons = len(groups)
        if self.primary is None:
            return
        # The message: dark grey text right of the icon and above the buttons.
        dark = [p for p in inside.points(lambda r, g, b: max(r, g, b) < 160)
                if p[0] + left + 1 > self.icon[2] and p[1] + top + 1 < self.primary[1]]
        self.text_pixels = len(dark)
        self.text = moved(bounding_box(dark))

    def complete(self):
        return None not in (self.box, self.icon, self.primary, self.secondary)

    def __repr__(self):
        return ("box=%r icon=%r buttons=%d primary=%r (%.2f filled) secondary=%r (%.2f white) "
                "text=%r (%d pixels)"
                % (self.box, self.icon, self.buttons, self.primary, self.primary_fill,
                   self.secondary, self.secondary_face, self.text, self.text_pixels))


def _column_groups(points, gap=5):
    """Points split into groups of neighbouring columns, left to right; a group ends where
    `gap` columns in a row hold no point."""
    columns = {}
    for point in points:
        columns.setdefault(point[0], []).append(point)
    groups, current, last = [], [], None
    for x in sorted(columns):
        if last is not None and x - last > gap:
            groups.append(current)
            current = []
        current.extend(columns[x])
        last = x
    if current:
        groups.append(current)
    return groups


def grown(box, by):
    return (box[0] - by, box[1] - by, box[2] + by, box[3] + by)


def inside(point, box):
    return box[0] <= point[0] <= box[2] and box[1] <= point[1] <= box[3]


def differing_points(a, b):
    """(x, y) of the pixels that differ between two pictures of one size."""
    return [(i // 3 % a.width, i // 3 // a.width) for i in range(0, len(a.pixels), 3)
            if a.pixels[i:i + 3] != b.pixels[i:i + 3]]


# --- comparing two pictures of the page ----------------------------------------------------
# Two pictures of the page under one font set may still be drawn with other font settings (GTK
# takes hinting and anti-aliasing from the X server on X and from the desktop on Wayland): a
# label's width then rounds to the other pixel, which moves its button's edges by one, the
# icon sits on the text's line (its middle at half the font's x-height), and the glyphs are
# drawn otherwise. A page that is clipped, moved or missing a part differs by more.

# Pixels each edge of the icon and the buttons may move (the grey box depends on no font).
EDGE_SLACK = 2
# Pixels each edge of the message may move: the rounding of every glyph's width adds up.
TEXT_EDGE_SLACK = 6
# The least ratio between the two counts of the icon's or a button's blue pixels, and between
# those of the message's pixels.
BLUE_PIXELS_RATIO = 0.9
TEXT_PIXELS_RATIO = 0.75
# The buttons' shadow reaches this far beyond them.
SHADOW = 3


def _box_apart(name, expected, found, slack):
    """A description of how far the box `found` lies from `expected`; None within `slack`
    pixels per edge."""
    if expected is None or found is None:
        return None if expected == found else "%s at %r, expected at %r" % (name, found, expected)
    apart = max(abs(a - b) for a, b in zip(expected, found))
    if apart <= slack:
        return None
    return "%s at %r, expected at %r: %d pixels apart" % (name, found, expected, apart)


def _counts_apart(name, expected, found, ratio):
    if min(expected, found) >= ratio * max(expected, found):
        return None
    return "%d %s, expected %d" % (found, name, expected)


def page_differences(expected, found):
    """How the picture of the page `found` differs from `expected` (pictures of the window, of
    one size) beyond what font settings change by themselves: descriptions, none when they
    agree. The grey box lies where it lies in `expected`, the icon and the buttons within
    EDGE_SLACK pixels per edge with their blue pixels within BLUE_PIXELS_RATIO, the message
    about where it lies with about as many pixels, and every other pixel is the same."""
    if (found.width, found.height) != (expected.width, expected.height):
        return ["a picture of %dx%d, expected %dx%d"
                % (found.width, found.height, expected.width, expected.height)]
    was, now = Layout(expected), Layout(found)
    problems = [_box_apart("box", was.box, now.box, 0)]
    problems += [_box_apart(name, getattr(was, name), getattr(now, name), EDGE_SLACK)
                 for name in ("icon", "primary", "secondary")]
    problems += [_counts_apart("blue pixels of the " + name, getattr(was, name + "_pixels"),
                               getattr(now, name + "_pixels"), BLUE_PIXELS_RATIO)
                 for name in ("icon", "primary", "secondary")]
    problems += [_box_apart("text", was.text, now.text, TEXT_EDGE_SLACK),
                 _counts_apart("text pixels", was.text_pixels, now.text_pixels,
                               TEXT_PIXELS_RATIO)]
    # What the font may move: the icon, the buttons with their shadow, the message.
    movable = [grown(box, by) for box, by in ((was.icon, EDGE_SLACK),
                                              (was.primary, SHADOW + EDGE_SLACK),
                                              (was.secondary, SHADOW + EDGE_SLACK),
                                              (was.text, TEXT_EDGE_SLACK)) if box]
    elsewhere = [p for p in differing_points(expected, found)
                 if not any(inside(p, box) for box in movable)]
    if elsewhere:
        problems.append("%d pixels differ outside the icon, the message and the buttons, at "
                        "%r..." % (len(elsewhere), elsewhere[:10]))
    problems = [p for p in problems if p]
    return problems + ["expected %r" % was, "found    %r" % now] if problems else []


# --- the font sets the page comparisons run under -----------------------------------------
# Besides the machine's default fonts, each of these families picked for sans-serif: Noto Sans,
# the default of many desktops, and DejaVu Sans, the default where Noto is not installed. The
# page asks for no font of its own, so it is drawn in sans-serif.
PREFERRED_SANS = ("Noto Sans", "DejaVu Sans")
# (name of the run, the family it picks; None: the machine's default fonts)
FONT_RUNS = [("default fonts", None)] + [(family, family) for family in PREFERRED_SANS]

_PREFERRING = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">%s</include>
  <match target="pattern">
    <test name="family"><string>sans-serif</string></test>
    <edit name="family" mode="prepend_first" binding="strong"><string>%s</string></edit>
  </match>
</fontconfig>
"""


def _fc(*args, env=None):
    done = subprocess.run(list(args), env=env, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=120)
    if done.returncode != 0:
        raise RuntimeError("%s failed: %s" % (" ".join(args), done.stderr))
    return done.stdout


def sans_serif_family(env=None):
    """The family fontconfig takes for sans-serif in the environment `env` (this process's when
    None)."""
    return _fc("fc-match", "-f", "%{family[0]}", "sans-serif", env=env)


def font_environment(test, family):
    """The variables under which the alert draws its page with `family` for sans-serif: a
    fontconfig file of the case's own that reads the machine's configuration and then puts the
    family first. None: the machine's default fonts, no variable. Skips the case when the family
    is not installed, or when the machine's default fonts pick it already (that run covers it)."""
    if family is None:
        return {}
    if shutil.which("fc-match") is None:
        test.skipTest("fc-match is not installed, so the font cannot be picked")
    if not _fc("fc-list", family, "family").strip():
        test.skipTest("%s is not installed" % family)
    if sans_serif_family() == family:
        test.skipTest("the machine's default fonts pick %s for sans-serif already" % family)
    folder = tempfile.mkdtemp(prefix="fonts-")
    test.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    config = os.path.join(folder, "fonts.conf")
    with open(config, "w") as f:
        f.write(_PREFERRING % (os.environ.get("FONTCONFIG_FILE") or "/etc/fonts/fonts.conf",
                               family))
    env = {"FONTCONFIG_FILE": config}
    picked = sans_serif_family(dict(os.environ, **env))
    test.assertEqual(family, picked, "the fontconfig file of the case does not pick its family")
    return env


def centre(box):
    return ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2)


def width(box):
    return 0 if box is None else box[2] - box[0] + 1


def height(box):
    return 0 if box is None else box[3] - box[1] + 1


class AlertTest(guitest.GuiTest):
    """Cases that run the launcher on a virtual X server of the class's own."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.xvfb = guitest.Xvfb()
        cls.xvfb.start()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.stop()
        super().tearDownClass()

    def open_alert(self, app, *args, env=None, stack_limit=None):
        """Starts the launcher (under the soft stack limit given in bytes), waits for its alert
        and for the page to be drawn. Returns (process, window id, window geometry, layout)."""
        process = app.start(*args, display=self.xvfb.display, env=env, stack_limit=stack_limit)
        self.addCleanup(guitest._kill_group, process.pid)
        window = self.xvfb.wait_for_window(guitest.ALERT_TITLE, process)
        if window is None:
            self.fail("no alert window appeared: %r" % app.finish(process))
        geometry = self.xvfb.geometry(window)
        _, layout = self.wait_until_drawn(app, process,
                                          lambda: self.xvfb.screenshot().crop(*geometry))
        return process, window, geometry, layout

    def wait_until_drawn(self, app, process, picture):
        """Waits until the page in `picture()` is drawn: every element is found, and two
        pictures in a row agree. Returns (picture, layout); fails when the launcher ends first
        or the time is up."""
        deadline = time.monotonic() + guitest.TIMEOUT
        previous = None
        while True:
            image = picture()
            layout = Layout(image)
            if layout.complete() and repr(layout) == repr(previous):
                return image, layout
            if process.poll() is not None or time.monotonic() > deadline:
                guitest._kill_group(process.pid)
                self.fail("the alert page was not drawn: %r\n%r" % (layout, app.finish(process)))
            previous = layout
            time.sleep(0.2)

    def expect_message_on_standard_error(self, app, result):
        """The launcher of an app without its configuration ended with status 1 and its
        message on standard error."""
        self.assertEqual(1, result.status, result)
        self.assertEqual("", result.stdout, result)
        self.assertTrue(result.stderr.endswith(
            guitest.error_text("Could not open file " + app.config) + "\n"), result)

    def close_alert(self, app, process, window):
        """Closes the window as a window manager does and returns the launcher's Result."""
        self.assertIsNone(process.poll(), "the launcher ended while its alert was open")
        self.xvfb.close_window(window)
        return app.finish(process)

    def click_button(self, app, process, geometry, button):
        """Clicks the middle of a button of the alert (its box in the layout of the window at
        `geometry`) and returns the launcher's Result."""
        self.assertIsNone(process.poll(), "the launcher ended while its alert was open")
        x, y = centre(button)
        self.xvfb.click(geometry[0] + x, geometry[1] + y)
        return app.finish(process)
