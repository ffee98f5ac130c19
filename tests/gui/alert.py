"""Finding the elements of the alert in a screenshot of its window."""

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
        self.primary_fill = self.secondary_face = 0.0
        if self.box is None:
            return
        left, top, right, bottom = self.box
        inside = image.crop(left + 1, top + 1, right - left - 1, bottom - top - 1)

        def moved(box):
            return None if box is None else (box[0] + left + 1, box[1] + top + 1,
                                             box[2] + left + 1, box[3] + top + 1)

        # The icon: the information circle at the left of the box.
        self.icon = moved(bounding_box([p for p in inside.points(
            lambda r, g, b: near((r, g, b), ICON_BLUE, 12)) if p[0] < 120]))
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
            self.primary_fill = len(groups[0]) / float(width(self.primary) * height(self.primary))
        if len(groups) >= 2:
            self.secondary = bounding_box(groups[1])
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
