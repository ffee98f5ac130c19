package guitest.app;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.concurrent.CountDownLatch;
import javafx.application.Platform;
import javafx.stage.Stage;

/**
 * A JavaFX program (built apart, against the JavaFX jars): starts the toolkit, whose thread runs
 * GTK's loop, shows the stage "JavaFX stage", appends "stage shown" to the file named by the
 * first argument, then throws from main. Its non-daemon thread closes the stage once the file
 * named by the second argument exists, appends "stage closed" and ends the toolkit; a shutdown
 * hook appends "hook ran".
 */
public final class FxStageThenThrow {
    private static final long POLL_MILLIS = 20;

    private FxStageThenThrow() {
    }

    public static void main(String[] args) throws InterruptedException {
        Path record = Paths.get(args[0]);
        Path release = Paths.get(args[1]);
        Runtime.getRuntime().addShutdownHook(new Thread(() -> Record.append(record, "hook ran")));
        CountDownLatch shown = new CountDownLatch(1);
        Stage[] stage = new Stage[1];
        Platform.startup(() -> {
            stage[0] = FxCornerStage.show();
            Record.append(record, "stage shown");
            shown.countDown();
        });
        shown.await();
        Thread closer = new Thread(() -> {
            try {
                while (!Files.exists(release)) {
                    Thread.sleep(POLL_MILLIS);
                }
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            Platform.runLater(() -> {
                stage[0].close();
                Record.append(record, "stage closed");
                Platform.exit();
            });
        }, "stage-closer");
        closer.setDaemon(false);
        closer.start();
        System.out.println("FxStageThenThrow started");
        System.out.flush();
        throw new IllegalStateException("thrown by guitest.app.FxStageThenThrow");
    }
}
