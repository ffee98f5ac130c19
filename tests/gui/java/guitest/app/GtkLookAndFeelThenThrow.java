package guitest.app;

import javax.swing.UIManager;

/**
 * Test main class: selects Swing's GTK look-and-feel (which loads the toolkit into the process
 * without opening a window), or with the argument "system" the look-and-feel Swing names as the
 * system's, prints "gtk.laf=<look-and-feel id>" and "gtk2.loaded=<true|false>", then throws from
 * main.
 */
public final class GtkLookAndFeelThenThrow {
    private GtkLookAndFeelThenThrow() {
    }

    public static void main(String[] args) throws Exception {
        boolean system = args.length > 0 && args[0].equals("system");
        UIManager.setLookAndFeel(system ? UIManager.getSystemLookAndFeelClassName()
                : "com.sun.java.swing.plaf.gtk.GTKLookAndFeel");
        System.out.println("gtk.laf=" + UIManager.getLookAndFeel().getID());
        System.out.println("gtk2.loaded=" + LoadedGtk.mapped("libgtk-x11-2.0"));
        System.out.flush();
        throw new IllegalStateException("thrown after selecting the GTK look-and-feel");
    }
}
