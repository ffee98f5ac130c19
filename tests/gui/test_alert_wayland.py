"""The alert on a Wayland desktop (a headless weston): GTK then draws the window's title bar and
shadow itself, and the page still gets its whole size, drawn as on X; GTK prefers Wayland when
DISPLAY is set too. When the compositor goes away (the session ends), the message goes to
standard error at once and the launcher ends as after a closed window, status 1, after the
program's other threads and its shutdown hooks."""

import os
import signal
import time
import unittest

import alert
import guitest
from alert import AlertTest
from test_alert_display_lost import ROADS, EndsWell, ServersOfTheirOwn


def compositor(test):
    """A compositor of the case's own, stopped when the case ends."""
    weston = guitest.Weston().start()
    test.addCleanup(weston.stop)
    return weston


class OnWayland(AlertTest):
    """Cases with compositors of their own; the class's X server serves the comparisons and the
    sessions that offer both."""

    def open_alert_on(self, app, weston, display=None, args=(), env=None):
        """Starts the launcher with `args` on the compositor (and the X server `display`, when
        given), with the variables `env` too, and waits until the alert's page is drawn.
        Returns (process, screenshot, layout)."""
        process = app.start(*args, display=display, env=dict(env or {}, **weston.env()))
        self.addCleanup(guitest._kill_group, process.pid)
        shot, layout = self.wait_until_drawn(app, process, weston.screenshot)
        return process, shot, layout


class PageShowsWhole(OnWayland):
    """The page of the alert on Wayland is the page on X, under each font set: 705 by 182 pixels
    with the same box, icon and buttons at the same places. Only what the font settings change
    may differ, as GTK takes them (hinting, anti-aliasing) from the desktop on Wayland and from
    the X server on X."""

    def test_same_page_as_on_x(self):
        for fonts, family in alert.FONT_RUNS:
            with self.subTest(fonts=fonts):
                env = alert.font_environment(self, family)
                app = self.app()
                process, window, geometry, on_x = self.open_alert(app, env=env)
                x_page = self.xvfb.screenshot().crop(*geometry)
                self.assertEqual(guitest.ALERT_SIZE, tuple(geometry[2:]))
                self.assertEqual(1, self.close_alert(app, process, window).status)
                suffix = "" if family is None else "-" + family.lower().replace(" ", "-")
                self.save(x_page, "alert-x%s.png" % suffix)
                for display in (None, self.xvfb.display):
                    with self.subTest(DISPLAY=display):
                        weston = compositor(self)
                        process, shot, layout = self.open_alert_on(app, weston, display, env=env)
                        # The page's corner, from where the grey box lies in it on X.
                        left, top = layout.box[0] - on_x.box[0], layout.box[1] - on_x.box[1]
                        page = shot.crop(left, top, *guitest.ALERT_SIZE)
                        self.save(page, "alert-wayland%s%s.png"
                                  % ("-and-x" if display else "", suffix))
                        self.assertEqual([], alert.page_differences(x_page, page))
                        # GTK took Wayland: nothing of the launcher's is on the X server.
                        self.assertEqual([], self.xvfb.windows(guitest.ALERT_TITLE))
                        weston.kill()
                        result = app.finish(process)
                        self.assertEqual(1, result.status, result)
                        # The page's process may tell of the lost compositor after the launcher.
                        self.assertIn(ROADS[0].message(app), result.stderr.split("\n"), result)

    def save(self, picture, name):
        if guitest.ARTIFACT_DIR:
            picture.save_png(os.path.join(guitest.ARTIFACT_DIR, name))


def fabricated_page(page_dx=0, icon_dy=0, primary_dx=0, secondary_dx=0, glyph_width=6,
                    line_end=514, without=(), clip=None, primary_rows=1):
    """A picture of the window drawn as the page is, with its parts where the page on X has
    them: the grey box, the icon, two lines of glyphs and the two buttons with their labels.
    Each argument changes it: the page moved right, the icon moved down, a button moved right,
    the glyphs' width and the first line's last column, parts left out ("icon", "text", "primary",
    "secondary"), everything from (width, height) on left blank, the primary button's face
    painted on every `primary_rows`-th row only."""
    width, height = guitest.ALERT_SIZE
    pixels = bytearray(bytes(alert.WHITE) * width * height)

    def fill(left, top, right, bottom, colour, dx=0):
        for y in range(top, bottom + 1):
            at = (y * width + left + dx + page_dx) * 3
            pixels[at:at + (right - left + 1) * 3] = bytes(colour) * (right - left + 1)

    fill(8, 8, 692, 169, alert.GREY)
    if "icon" not in without:
        for y in range(48, 98):
            half = int((25 * 25 - (y - 72.5) ** 2) ** 0.5)
            fill(80 - half, y + icon_dy, 81 + half, y + icon_dy, alert.ICON_BLUE)
        fill(79, 66 + icon_dy, 82, 84 + icon_dy, alert.WHITE)
    if "text" not in without:
        for top, end in ((56, line_end), (78, 300)):
            for x in range(129, end + 1, 8):
                fill(x, top, min(x + glyph_width - 1, end), top + 14, (0x44, 0x44, 0x44))
    if "primary" not in without:
        for y in range(109, 149, primary_rows):
            shade = (y - 109) / 39.0
            fill(222, y, 338, y, tuple(round(a + (b - a) * shade) for a, b in
                                       zip((0x14, 0x8F, 0xEE), (0x29, 0x71, 0xAE))), primary_dx)
        for x in range(245, 310, 9):
            fill(x, 122, x + 6, 134, alert.WHITE, primary_dx)
        fill(222, 149, 338, 150, (0x67, 0x67, 0x67), primary_dx)
    if "secondary" not in without:
        fill(363, 108, 479, 147, alert.ICON_BLUE, secondary_dx)
        fill(365, 110, 477, 145, alert.WHITE, secondary_dx)
        for x in range(390, 450, 8):
            fill(x, 121, x + 5, 131, alert.ICON_BLUE, secondary_dx)
        fill(363, 148, 479, 149, (0x67, 0x67, 0x67), secondary_dx)
    if clip is not None:
        for y in range(height):
            start = 0 if y >= clip[1] else clip[0]
            pixels[(y * width + start) * 3:(y + 1) * width * 3] = \
                bytes(alert.WHITE) * (width - start)
    return guitest.Image(width, height, bytes(pixels))


class PageComparison(unittest.TestCase):
    """The comparison of two pictures of the page lets through what font settings change by
    themselves and catches a page clipped, moved or missing a part."""

    # (what differs from the page, the arguments of fabricated_page that draw it, the same?)
    CASES = [
        ("nothing", {}, True),
        ("a label a pixel narrower: its button a pixel left", {"primary_dx": -1}, True),
        ("both labels' widths rounded otherwise", {"primary_dx": 2, "secondary_dx": -2}, True),
        ("another x-height: the icon a pixel lower", {"icon_dy": 1}, True),
        ("thinner glyphs, the first line 5 pixels shorter", {"glyph_width": 5, "line_end": 509},
         True),
        ("the page 3 pixels right", {"page_dx": 3}, False),
        ("the page a pixel right, which no font does", {"page_dx": 1}, False),
        ("a button 3 pixels left", {"primary_dx": -3}, False),
        ("the page clipped to 300x182", {"clip": (300, 182)}, False),
        ("the page clipped to 705x130", {"clip": (705, 130)}, False),
        ("the page's last rows clipped: 705x168", {"clip": (705, 168)}, False),
        ("no icon", {"without": ("icon",)}, False),
        ("the first line cut 20 pixels short", {"line_end": 494}, False),
        ("no message", {"without": ("text",)}, False),
        ("no secondary button", {"without": ("secondary",)}, False),
        ("half the primary button's face painted", {"primary_rows": 2}, False),
    ]

    def test_font_changes_pass_faults_do_not(self):
        page = fabricated_page()
        self.assertTrue(alert.Layout(page).complete(), alert.Layout(page))
        for what, change, same in self.CASES:
            with self.subTest(what):
                differences = alert.page_differences(page, fabricated_page(**change))
                self.assertEqual(same, not differences, "\n".join(differences))


class CompositorLost(EndsWell, ServersOfTheirOwn):
    """The compositor is killed at spread moments from the error on: while the toolkit connects
    and the page's process starts, and once the alert is up. Each run has a compositor of its own;
    with DISPLAY set too, the X server (an Xwayland's) goes away with it."""

    MOMENTS = (0.0, 0.1, 0.2, 0.3, 0.45, 0.6, 0.8, 1.1, 2.0)
    MOMENTS_WITH_X = (0.1, 0.3, 0.6, 2.0)

    def test_every_moment_ends_well(self):
        for road in ROADS:
            for with_x, moments in ((False, self.MOMENTS), (True, self.MOMENTS_WITH_X)):
                for moment in moments:
                    with self.subTest(road.name, with_x=with_x, moment=moment):
                        weston = compositor(self)
                        xvfb = self.server() if with_x else None
                        app = road.app(self)
                        record = os.path.join(app.root, "record.txt")
                        process = self.start(road, app, record, xvfb and xvfb.display,
                                             weston.env())
                        self.wait_for_mark(road, app, process)
                        time.sleep(moment)
                        weston.kill(signal.SIGKILL)
                        if xvfb is not None:
                            xvfb.kill(signal.SIGKILL)
                        self.assertEndedWell(road, app, record, app.finish(process))


if __name__ == "__main__":
    unittest.main()
