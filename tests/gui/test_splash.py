"""The splash image of both launchers on a virtual X server: the runtime closes it when the
program's first window appears, as it does under `java -splash:`."""

import os
import time
import unittest

import guitest
from guitest import APP_JAR, JDK_HOME, near

MAIN_CLASS = "guitest.app.CornerFrame"
FRAME_TITLE = "Corner frame"
# The frame's colour and where it stands; the splash's colour and size. The screen is 1024x768.
FRAME_GREEN = (0x20, 0xA0, 0x40)
FRAME_INSIDE = (80, 60)
SPLASH_MAGENTA = (0xE0, 0x20, 0xA0)
SPLASH_SIZE = (240, 160)
# The square at the centre of the screen whose pixels are looked at.
CENTRE = (1024 // 2 - 20, 768 // 2 - 20, 40, 40)
# How long after the frame is up the runtime has had to close the splash.
SETTLE_SECONDS = 1.5


def splash_pixels(picture):
    """How many pixels of the centre square have the splash's colour."""
    return len(picture.crop(*CENTRE).points(lambda r, g, b: near((r, g, b), SPLASH_MAGENTA, 8)))


def write_splash(path):
    width, height = SPLASH_SIZE
    guitest.Image(width, height, bytes(SPLASH_MAGENTA) * (width * height)).save_png(path)


class SplashClosesAtTheFirstWindow(guitest.GuiTest):

    def setUp(self):
        # A headless JDK (the 32-bit one here) can show neither a splash nor a frame.
        missing = [name for name in ("libsplashscreen.so", "libawt_xawt.so")
                   if not os.path.exists(os.path.join(JDK_HOME, "lib", name))]
        if missing:
            self.skipTest("the runtime %s is headless: it lacks lib/%s"
                          % (JDK_HOME, " and lib/".join(missing)))

    @staticmethod
    def start_java(app, image, display):
        """`java -splash:` on the launchers' runtime: how the splash should behave."""
        java = os.path.join(JDK_HOME, "bin", "java")
        return app.start_program([java] + guitest.EMULATOR_LINES
                                 + ["-splash:" + image, "-cp", app.path("lib", "app.jar"),
                                    MAIN_CLASS, app.root], display=display)

    @staticmethod
    def start_launcher(app, image, display):
        app.use_runtime()
        app.configure("kavri.main.class=" + MAIN_CLASS, "kavri.classpath.jars.dir=lib",
                      "kavri.splash=" + os.path.basename(image))
        return app.start(app.root, display=display)

    def wait_until(self, condition, app, process, what):
        deadline = time.monotonic() + guitest.TIMEOUT
        while not condition():
            if process.poll() is not None:
                self.fail("the program ended before %s: %r" % (what, app.finish(process)))
            if time.monotonic() > deadline:
                self.fail("%ss passed and not yet %s" % (guitest.TIMEOUT, what))
            time.sleep(0.1)

    def test_splash_is_gone_once_the_frame_is_up(self):
        cases = [
            ("java -splash:", guitest.LAUNCHER, self.start_java),
            ("gui-launcher", guitest.LAUNCHER, self.start_launcher),
            ("console-launcher", guitest.CONSOLE_LAUNCHER, self.start_launcher),
        ]
        for name, launcher, start in cases:
            with self.subTest(name):
                xvfb = guitest.Xvfb()
                xvfb.start()
                self.addCleanup(xvfb.stop)
                app = self.app(launcher=launcher, alert=launcher == guitest.LAUNCHER)
                app.copy(APP_JAR, "lib/app.jar")
                image = app.path("splash.png")
                write_splash(image)
                process = start(app, image, xvfb.display)
                self.addCleanup(guitest._kill_group, process.pid)
                # The program waits for the file show-frame before it opens its frame.
                self.wait_until(lambda: splash_pixels(xvfb.screenshot()) == CENTRE[2] * CENTRE[3],
                                app, process, "the splash covered the centre of the screen")
                open(os.path.join(app.root, "show-frame"), "w").close()
                self.wait_until(lambda: os.path.exists(os.path.join(app.root, "frame-shown")),
                                app, process, "the frame was shown")
                window = xvfb.wait_for_window(FRAME_TITLE, process)
                self.assertIsNotNone(window, "the frame never became visible")
                time.sleep(SETTLE_SECONDS)
                picture = xvfb.screenshot()
                if guitest.ARTIFACT_DIR:
                    picture.save_png(os.path.join(guitest.ARTIFACT_DIR, "splash-%s.png"
                                                  % name.split()[0]))
                frame_pixel = picture.crop(*FRAME_INSIDE, 1, 1).pixels
                self.assertTrue(near(tuple(frame_pixel), FRAME_GREEN, 8), tuple(frame_pixel))
                self.assertEqual(0, splash_pixels(picture),
                                 "the splash still covers the centre of the screen")
                xvfb.close_window(window)
                result = app.finish(process)
                self.assertEqual(0, result.status, result)
                xvfb.stop()


if __name__ == "__main__":
    unittest.main()
