package guitest.app;

import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.SwingUtilities;

/**
 * Shows the Swing frame "Swing frame" (the default look-and-feel) on the display, prints
 * "frame shown" once it is up, then throws from main: the alert then opens beside the frame,
 * on the same display, while AWT's own thread keeps its connection to it.
 */
public final class SwingFrameThenThrow {
    private SwingFrameThenThrow() {
    }

    public static void main(String[] args) throws Exception {
        SwingUtilities.invokeAndWait(() -> {
            JFrame frame = new JFrame("Swing frame");
            frame.add(new JLabel("The program's own window"));
            frame.setBounds(0, 0, 240, 120);
            frame.setVisible(true);
        });
        System.out.println("frame shown");
        System.out.flush();
        throw new IllegalStateException("thrown by guitest.app.SwingFrameThenThrow");
    }
}
