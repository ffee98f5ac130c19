package guitest.app;

import java.io.BufferedReader;
import java.io.FileReader;
import java.io.IOException;
import javax.swing.UIManager;

/**
 * Test main class: selects Swing's GTK look-and-feel (which loads the toolkit into the process
 * without opening a window), prints "gtk.laf=<look-and-feel id>" and "gtk2.loaded=<true|false>",
 * then throws from main.
 */
public final class GtkLookAndFeelThenThrow {
    private GtkLookAndFeelThenThrow() {
    }

    public static void main(String[] args) throws Exception {
        UIManager.setLookAndFeel("com.sun.java.swing.plaf.gtk.GTKLookAndFeel");
        System.out.println("gtk.laf=" + UIManager.getLookAndFeel().getID());
        System.out.println("gtk2.loaded=" + mapped("libgtk-x11-2.0"));
        System.out.flush();
        throw new IllegalStateException("thrown after selecting the GTK look-and-feel");
    }

    private static boolean mapped(String library) throws IOException {
        try (BufferedReader maps = new BufferedReader(new FileReader("/proc/self/maps"))) {
            for (String line = maps.readLine(); line != null; line = maps.readLine()) {
                if (line.contains(library)) {
                    return true;
                }
            }
        }
        return false;
    }
}
