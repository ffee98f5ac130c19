"""A Java program that has loaded a toolkit itself before it fails: Swing's GTK look-and-feel
loads GTK 2 on this JDK, beside which the alert's GTK 3 cannot start. The message must still
reach the user and the process end with status 1, never hang."""

import unittest

import guitest
from alert import AlertTest

MAIN = "guitest.app.GtkLookAndFeelThenThrow"
# Long enough for the JVM and the toolkit to start; a launcher that hangs is stopped here.
RUN_TIMEOUT = 90


def thrown_text():
    return guitest.error_text("Error occured while calling main method in Java class "
                              + MAIN.replace(".", "/"))


class ToolkitInTheProcess(AlertTest):

    def gtk_app(self, *options):
        app = self.app()
        app.use_runtime()
        app.copy(guitest.APP_JAR, "lib/app.jar")
        app.configure("kavri.main.class=" + MAIN, "kavri.classpath.jars.dir=lib", *options,
                      debug=True)
        return app

    def test_gtk2_in_the_process_sends_the_message_to_standard_error(self):
        # (name, JVM options): the JDK's own choice of GTK, and GTK 2 asked for.
        for name, options in [("default GTK version", ()),
                              ("GTK 2 asked for", ("-Djdk.gtk.version=2",))]:
            with self.subTest(name):
                app = self.gtk_app(*options)
                result = app.run(display=self.xvfb.display, timeout=RUN_TIMEOUT)
                self.assertIn("gtk.laf=GTK\n", result.stdout, result)
                self.assertIn("gtk2.loaded=true\n", result.stdout, result)
                self.assertEqual(1, result.status, result)
                self.assertIn("java.lang.IllegalStateException", result.stderr, result)
                self.assertTrue(result.stderr.endswith("\n" + thrown_text() + "\n"), result)
                self.assertIn("The alert window cannot be shown: GTK 2 (libgtk-x11-2.0.so.0) is "
                              "already loaded in the process; the message goes to standard error",
                              result.debug, result)
                self.assertEqual([], self.xvfb.windows(guitest.ALERT_TITLE))

    def test_gtk3_in_the_process_still_shows_the_alert(self):
        app = self.gtk_app("-Djdk.gtk.version=3")
        process, window, _, layout = self.open_alert(app)
        self.assertGreater(layout.text_pixels, 500, layout)
        result = self.close_alert(app, process, window)
        self.assertIn("gtk2.loaded=false\n", result.stdout, result)
        self.assertEqual(1, result.status, result)
        self.assertNotIn(thrown_text(), result.stderr, result)


if __name__ == "__main__":
    unittest.main()
