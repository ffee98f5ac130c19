package guitest.app;

import java.nio.file.Path;
import java.nio.file.Paths;
import org.eclipse.swt.widgets.Display;

/**
 * An SWT program (built apart, against SWT's jar): main creates SWT's display, shows the shell
 * "SWT shell" until it has been painted ("shell painted" in the file named by the first
 * argument), disposes the display ("display disposed") and throws. A shutdown hook appends "hook
 * ran".
 */
public final class SwtDisplayThenThrow {
    private SwtDisplayThenThrow() {
    }

    public static void main(String[] args) {
        Path record = Paths.get(args[0]);
        Runtime.getRuntime().addShutdownHook(new Thread(() -> Record.append(record, "hook ran")));
        Display display = new Display();
        try {
            SwtShell.run(display, record, null);
        } finally {
            display.dispose();
            Record.append(record, "display disposed");
        }
        throw new IllegalStateException("thrown by guitest.app.SwtDisplayThenThrow");
    }
}
