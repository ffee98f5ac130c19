package guitest.app;

import java.awt.BorderLayout;
import java.awt.Graphics;
import java.nio.file.Path;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JProgressBar;
import javax.swing.SwingUtilities;
import javax.swing.Timer;
import javax.swing.UIManager;

/**
 * Selects Swing's GTK look-and-feel, starts a non-daemon thread and throws from main. Once the
 * file named by the second argument exists (the test makes it when the alert is up), the thread
 * shows the frame "Swing GTK frame", whose progress bar a Swing timer moves every 20 ms; after
 * 20 paints of the bar the frame appends "frame painted laf=<look-and-feel id>
 * gtk=<LoadedGtk.versions()>" to the file named by the first argument. Once the file named by
 * the third argument exists the thread stops the timer, disposes the frame and appends "frame
 * disposed". What goes wrong on the way is appended as "failed: <exception>". A shutdown hook
 * appends "hook ran".
 */
public final class GtkFrameAfterThrow {
    private static final int PAINTS = 20;
    private static final int TICK_MILLIS = 20;

    private GtkFrameAfterThrow() {
    }

    public static void main(String[] args) throws Exception {
        UIManager.setLookAndFeel("com.sun.java.swing.plaf.gtk.GTKLookAndFeel");
        UnderTheAlert.start(args, "frame-shower", (record, end) -> {
            JFrame[] frame = new JFrame[1];
            Timer[] timer = new Timer[1];
            SwingUtilities.invokeAndWait(() -> {
                CountingBar bar = new CountingBar(record);
                frame[0] = new JFrame("Swing GTK frame");
                frame[0].add(new JLabel("The program's own window"), BorderLayout.NORTH);
                frame[0].add(bar, BorderLayout.CENTER);
                frame[0].setBounds(0, 0, 240, 120);
                frame[0].setVisible(true);
                timer[0] = new Timer(TICK_MILLIS, e -> bar.setValue((bar.getValue() + 1) % 100));
                timer[0].start();
            });
            Release.await(end);
            SwingUtilities.invokeAndWait(() -> {
                timer[0].stop();
                frame[0].dispose();
            });
            Record.append(record, "frame disposed");
        });
        throw new IllegalStateException("thrown by guitest.app.GtkFrameAfterThrow");
    }

    /** A progress bar that tells the record once it has been painted often enough. */
    private static final class CountingBar extends JProgressBar {
        private static final long serialVersionUID = 1L;
        private final transient Path record;
        private int paints;

        CountingBar(Path record) {
            super(0, 100);
            this.record = record;
        }

        @Override
        protected void paintComponent(Graphics g) {
            super.paintComponent(g);
            if (++paints == PAINTS) {
                Record.append(record, "frame painted laf=" + UIManager.getLookAndFeel().getID()
                        + " gtk=" + LoadedGtk.versions());
            }
        }
    }
}
