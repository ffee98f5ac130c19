"""The alert on a Wayland desktop (a headless weston): GTK then draws the window's title bar and
shadow itself, and the page still gets its whole size, drawn as on X; GTK prefers Wayland when
DISPLAY is set too. When the compositor goes away (the session ends), the message goes to
standard error at once and the launcher ends as after a closed window, status 1, after the
program's other threads and its shutdown hooks."""

import os
import signal
import time
import unittest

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

    def open_alert_on(self, app, weston, display=None, args=()):
        """Starts the launcher with `args` on the compositor (and the X server `display`, when
        given) and waits until the alert's page is drawn. Returns (process, screenshot,
        layout)."""
        process = app.start(*args, display=display, env=weston.env())
        self.addCleanup(guitest._kill_group, process.pid)
        shot, layout = self.wait_until_drawn(app, process, weston.screenshot)
        return process, shot, layout


def moved(box, dx, dy):
    return None if box is None else (box[0] - dx, box[1] - dy, box[2] - dx, box[3] - dy)


def grown(box, by):
    return (box[0] - by, box[1] - by, box[2] + by, box[3] + by)


def inside(point, box):
    return box[0] <= point[0] <= box[2] and box[1] <= point[1] <= box[3]


def differing_points(a, b):
    """(x, y) of the pixels that differ between two pictures of one size."""
    return [(i // 3 % a.width, i // 3 // a.width) for i in range(0, len(a.pixels), 3)
            if a.pixels[i:i + 3] != b.pixels[i:i + 3]]


class PageShowsWhole(OnWayland):
    """The page of the alert on Wayland is the page on X: 705 by 182 pixels with the same box,
    icon and buttons at the same places. Only the glyphs may differ, as GTK takes its font
    settings (hinting, anti-aliasing) from the desktop on Wayland and from the X server on X."""

    def test_same_page_as_on_x(self):
        app = self.app()
        process, window, geometry, on_x = self.open_alert(app)
        x_page = self.xvfb.screenshot().crop(*geometry)
        self.assertEqual(guitest.ALERT_SIZE, tuple(geometry[2:]))
        self.assertEqual(1, self.close_alert(app, process, window).status)
        glyphs = [grown(on_x.text, 3), grown(on_x.primary, 3), grown(on_x.secondary, 3)]
        for display in (None, self.xvfb.display):
            with self.subTest(DISPLAY=display):
                weston = compositor(self)
                process, shot, layout = self.open_alert_on(app, weston, display)
                # The page's corner, from where the grey box lies in it on X.
                left, top = layout.box[0] - on_x.box[0], layout.box[1] - on_x.box[1]
                for name in ("box", "icon", "primary", "secondary"):
                    self.assertEqual(getattr(on_x, name),
                                     moved(getattr(layout, name), left, top), name)
                text = moved(layout.text, left, top)
                self.assertTrue(inside(text[:2], glyphs[0]) and inside(text[2:], glyphs[0]),
                                "text at %r, on X at %r" % (text, on_x.text))
                page = shot.crop(left, top, *guitest.ALERT_SIZE)
                if guitest.ARTIFACT_DIR:
                    name = "alert-wayland%s.png" % ("-and-x" if display else "")
                    page.save_png(os.path.join(guitest.ARTIFACT_DIR, name))
                elsewhere = [p for p in differing_points(x_page, page)
                             if not any(inside(p, box) for box in glyphs)]
                self.assertEqual([], elsewhere[:20], "pixels that differ from the page on X "
                                 "outside the text and the buttons")
                # GTK took Wayland: nothing of the launcher's is on the X server.
                self.assertEqual([], self.xvfb.windows(guitest.ALERT_TITLE))
                weston.kill()
                result = app.finish(process)
                self.assertEqual(1, result.status, result)
                # The page's process may tell of the lost compositor after the launcher.
                self.assertIn(ROADS[0].message(app), result.stderr.split("\n"), result)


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
