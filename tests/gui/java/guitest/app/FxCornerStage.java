package guitest.app;

import javafx.scene.Scene;
import javafx.scene.control.Label;
import javafx.stage.Stage;

/** The JavaFX programs' own window: the stage "JavaFX stage", on the toolkit's thread. */
final class FxCornerStage {
    private FxCornerStage() {
    }

    static Stage show() {
        Stage stage = new Stage();
        stage.setTitle("JavaFX stage");
        stage.setScene(new Scene(new Label("The program's own window"), 240, 120));
        // In the corner, clear of the alert in the middle of the screen.
        stage.setX(0);
        stage.setY(0);
        stage.show();
        return stage;
    }
}
