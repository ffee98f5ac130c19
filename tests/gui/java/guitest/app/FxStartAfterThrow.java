package guitest.app;

import java.util.concurrent.CountDownLatch;
import javafx.animation.AnimationTimer;
import javafx.application.Platform;
import javafx.stage.Stage;

/**
 * A JavaFX program (built apart, against the JavaFX jars) whose main throws at once, started as
 * UnderTheAlert says. Once the alert is up, its thread starts the toolkit and shows the stage
 * "JavaFX stage"; once the toolkit has run 30 pulses (frames) with the stage up, the thread
 * appends "stage shown gtk=<LoadedGtk.versions()>" to the record. Once the work may end it
 * closes the stage, ends the toolkit and appends "toolkit ended".
 */
public final class FxStartAfterThrow {
    private static final int PULSES = 30;

    private FxStartAfterThrow() {
    }

    public static void main(String[] args) {
        UnderTheAlert.start(args, "toolkit-starter", (record, end) -> {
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
        });
        throw new IllegalStateException("thrown by guitest.app.FxStartAfterThrow");
    }
}
