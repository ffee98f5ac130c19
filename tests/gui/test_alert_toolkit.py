"""A Swing program on the GTK look-and-feel, which loads GTK into the program's process: GTK 2
on this JDK by its own choice, when asked for, and for the look-and-feel Swing names as the
system's on a GNOME desktop; GTK 3 when asked for. The alert is drawn by a process of its own,
whatever GTK the program's process holds: it is shown in each case, and closing it ends the
launcher with status 1 and nothing of the message on standard error. A frame on the GTK 3
look-and-feel that the program opens while the alert is up paints all the while."""

import unittest

import guitest
from test_alert_program_toolkit import ProgramToolkitTest, thrown_message

MAIN = "guitest.app.GtkLookAndFeelThenThrow"


class ToolkitInTheProcess(ProgramToolkitTest):

    def gtk_app(self, main, *options):
        return guitest.jar_app(self, main, *options, debug=True)

    def test_the_alert_is_shown_beside_the_gtk_look_and_feel(self):
        # (name, JVM options, program arguments, environment, whether GTK 2 is loaded)
        for name, options, args, env, gtk2 in [
                ("default GTK version", (), (), None, True),
                ("GTK 2 asked for", ("-Djdk.gtk.version=2",), (), None, True),
                # Swing takes the GTK look-and-feel for the system's on GNOME alone.
                ("system look-and-feel", (), ("system",), {"XDG_CURRENT_DESKTOP": "GNOME"}, True),
                ("GTK 3 asked for", ("-Djdk.gtk.version=3",), (), None, False)]:
            with self.subTest(name):
                app = self.gtk_app(MAIN, *options)
                process, window, _, layout = self.open_alert(app, *args, env=env)
                self.assertGreater(layout.text_pixels, 500, layout)
                result = self.close_alert(app, process, window)
                self.assertIn("gtk.laf=GTK\n", result.stdout, result)
                self.assertIn("gtk2.loaded=%s\n" % str(gtk2).lower(), result.stdout, result)
                self.assertEqual(1, result.status, result)
                self.assertNotIn(thrown_message(MAIN), result.stderr, result)
                fallbacks = [line for line in result.debug or [] if "standard error" in line]
                self.assertEqual([], fallbacks, result)

    def test_a_gtk3_frame_paints_while_the_alert_is_up(self):
        main = "guitest.app.GtkFrameAfterThrow"
        app = self.gtk_app(main, "-Djdk.gtk.version=3")
        self.assertEqual(["frame painted laf=GTK gtk=3", "frame disposed", "hook ran"],
                         self.check_started_beside_the_alert(
                             app, main, "frame painted laf=GTK gtk=3", "Swing GTK frame",
                             "primary"))


if __name__ == "__main__":
    unittest.main()
