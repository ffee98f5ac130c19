package guitest.app;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/** The test programs' wait for a file the test makes when the program may go on. */
final class Release {
    private static final long POLL_MILLIS = 20;

    private Release() {
    }

    static void await(Path file) throws InterruptedException {
        while (!Files.exists(file)) {
            Thread.sleep(POLL_MILLIS);
        }
    }

    /**
     * Waits a number of milliseconds, or else until the file of that name exists; an interrupt
     * ends the wait and stays set on the thread.
     */
    static void awaitMillisOrFile(String when) {
        try {
            if (when.matches("[0-9]+")) {
                Thread.sleep(Long.parseLong(when));
            } else {
                await(Paths.get(when));
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
