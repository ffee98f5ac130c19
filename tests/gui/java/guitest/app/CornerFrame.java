package guitest.app;

import java.awt.Color;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import javax.swing.JFrame;
import javax.swing.SwingUtilities;
import javax.swing.WindowConstants;

/**
 * Test main class: waits until the file "show-frame" appears in the folder named by its first
 * argument, then shows the frame "Corner frame", 160x120 and green, in the top left corner of
 * the screen, and makes the file "frame-shown" there. Closing the frame ends the program.
 */
public final class CornerFrame {
    private CornerFrame() {
    }

    public static void main(String[] args) throws Exception {
        Path folder = Paths.get(args[0]);
        // The test looks at the screen before the first window appears.
        Path go = folder.resolve("show-frame");
        while (!Files.exists(go)) {
            Thread.sleep(50);
        }
        SwingUtilities.invokeAndWait(() -> {
            JFrame frame = new JFrame("Corner frame");
            frame.getContentPane().setBackground(new Color(0x20, 0xA0, 0x40));
            frame.setBounds(0, 0, 160, 120);
            frame.setDefaultCloseOperation(WindowConstants.EXIT_ON_CLOSE);
            frame.setVisible(true);
        });
        Files.createFile(folder.resolve("frame-shown"));
    }
}
