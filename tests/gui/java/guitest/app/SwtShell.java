package guitest.app;

import java.nio.file.Files;
import java.nio.file.Path;
import org.eclipse.swt.SWT;
import org.eclipse.swt.layout.FillLayout;
import org.eclipse.swt.widgets.Canvas;
import org.eclipse.swt.widgets.Display;
import org.eclipse.swt.widgets.Shell;

/** The SWT programs' window: the shell "SWT shell", whose canvas is drawn again every 20 ms. */
final class SwtShell {
    private static final int PAINTS = 20;
    private static final int TICK_MILLIS = 20;

    private SwtShell() {
    }

    /**
     * Opens the shell on the display and runs SWT's loop on the calling thread; appends "shell
     * painted" to the record once the canvas has been painted 20 times, then goes on until the
     * file `until` exists (at once when it is null) and disposes the shell.
     */
    static void run(Display display, Path record, Path until) {
        Shell shell = new Shell(display);
        shell.setText("SWT shell");
        shell.setLayout(new FillLayout());
        Canvas canvas = new Canvas(shell, SWT.NONE);
        int[] paints = {0};
        canvas.addListener(SWT.Paint, e -> {
            e.gc.drawText("The program's own window " + paints[0], 10, 10);
            paints[0]++;
        });
        // In the corner, clear of the alert in the middle of the screen.
        shell.setBounds(0, 0, 240, 120);
        shell.open();
        Runnable tick = new Runnable() {
            @Override
            public void run() {
                if (!canvas.isDisposed()) {
                    canvas.redraw();
                    display.timerExec(TICK_MILLIS, this);
                }
            }
        };
        display.timerExec(TICK_MILLIS, tick);
        boolean painted = false;
        while (!painted || (until != null && !Files.exists(until))) {
            if (!painted && paints[0] >= PAINTS) {
                Record.append(record, "shell painted");
                painted = true;
            }
            if (!display.readAndDispatch()) {
                display.sleep();
            }
        }
        shell.dispose();
    }
}
