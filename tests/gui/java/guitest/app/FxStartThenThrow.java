package guitest.app;

import java.nio.file.Path;
import java.nio.file.Paths;
import javafx.application.Platform;
import javafx.embed.swing.JFXPanel;

/**
 * A JavaFX program (built apart, against the JavaFX jars) that starts the toolkit and throws from
 * main at once, while the toolkit's thread is still on its way into GTK's loop. The third
 * argument says how it starts the toolkit: "startup" (Platform.startup) or "panel" (a JFXPanel,
 * as a Swing program that embeds JavaFX does). Once the toolkit runs, its thread appends
 * "toolkit running gtk=<LoadedGtk.versions()>" to the file named by the first argument. A
 * non-daemon thread ends the toolkit once the file named by the second argument exists and
 * appends "toolkit ended"; a shutdown hook appends "hook ran".
 */
public final class FxStartThenThrow {
    private FxStartThenThrow() {
    }

    public static void main(String[] args) {
        Path record = Paths.get(args[0]);
        Path release = Paths.get(args[1]);
        Runtime.getRuntime().addShutdownHook(new Thread(() -> Record.append(record, "hook ran")));
        Thread ender = new Thread(() -> {
            try {
                Release.await(release);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            Platform.exit();
            Record.append(record, "toolkit ended");
        }, "toolkit-ender");
        ender.setDaemon(false);
        ender.start();
        Runnable running = () -> Record.append(record,
                "toolkit running gtk=" + LoadedGtk.versions());
        if (args[2].equals("panel")) {
            new JFXPanel();
            Platform.runLater(running);
        } else {
            Platform.startup(running);
        }
        throw new IllegalStateException("thrown by guitest.app.FxStartThenThrow");
    }
}
