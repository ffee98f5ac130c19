package guitest.app;

import java.nio.file.Files;
import java.nio.file.Path;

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
}
