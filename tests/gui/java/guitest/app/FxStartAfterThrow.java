package guitest.app;

import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.concurrent.CountDownLatch;
import javafx.animation.AnimationTimer;
import javafx.application.Platform;
import javafx.stage.Stage;

/**
 * A JavaFX program (built apart, against the JavaFX jars) whose main starts a non-daemon thread
 * and throws at once. Once the file named by the second argument exists (the test makes it when
 * the alert is up), the thread starts the toolkit and shows the stage "JavaFX stage"; once the
 * toolkit has run 30 pulses (frames) with the stage up, the thread appends "stage shown
 * gtk=<LoadedGtk.versions()>" to the file named by the first argument. Once the file named by the
 * third argument exists it closes the stage, ends the toolkit and appends "toolkit ended". What
 * goes wrong on the way is appended as "failed: <exception>". A shutdown hook appends "hook ran".
 */
public final class FxStartAfterThrow {
    private static final int PULSES = 30;

    private FxStartAfterThrow() {
    }

    public static void main(String[] args) {
        Path record = Paths.get(args[0]);
        Path alertUp = Paths.get(args[1]);
        Path end = Paths.get(args[2]);
        Runtime.getRuntime().addShutdownHook(new Thread(() -> Record.append(record, "hook ran")));
        Thread starter = new Thread(() -> {
            try {
                Release.await(alertUp);
                CountDownLatch pulsed = new CountDownLatch(1);
                Stage[] stage = new Stage[1];
                Platform.startup(() -> {
                    stage[0] = FxCornerStage.show();
                    new AnimationTimer() {
                        private int pulses;

                        @Override
                        public void handle(long now) {
                            if (++pulses == PULSES) {
                                stop();
                                pulsed.countDown();
                            }
                        }
                    }.start();
                });
                pulsed.await();
                Record.append(record, "stage shown gtk=" + LoadedGtk.versions());
                Release.await(end);
                CountDownLatch ended = new CountDownLatch(1);
                Platform.runLater(() -> {
                    stage[0].close();
                    Platform.exit();
                    ended.countDown();
                });
                ended.await();
                Record.append(record, "toolkit ended");
            } catch (Throwable e) {
                Record.append(record, "failed: " + e);
            }
        }, "toolkit-starter");
        starter.setDaemon(false);
        starter.start();
        throw new IllegalStateException("thrown by guitest.app.FxStartAfterThrow");
    }
}
