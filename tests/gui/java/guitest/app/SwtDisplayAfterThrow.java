package guitest.app;

import org.eclipse.swt.widgets.Display;

/**
 * An SWT program (built apart, against SWT's jar) whose main starts a non-daemon thread and
 * throws at once. Once the file named by the second argument exists (the test makes it when the
 * alert is up), the thread creates SWT's display and shows the shell "SWT shell" ("shell
 * painted" in the file named by the first argument once it has been painted) until the file
 * named by the third argument exists; then it disposes the display and appends "display
 * disposed". What goes wrong on the way is appended as "failed: <exception>". A shutdown hook
 * appends "hook ran".
 */
public final class SwtDisplayAfterThrow {
    private SwtDisplayAfterThrow() {
    }

    public static void main(String[] args) {
        UnderTheAlert.start(args, "swt-thread", (record, end) -> {
            Display display = new Display();
            try {
                SwtShell.run(display, record, end);
            } finally {
                display.dispose();
            }
            Record.append(record, "display disposed");
        });
        throw new IllegalStateException("thrown by guitest.app.SwtDisplayAfterThrow");
    }
}
