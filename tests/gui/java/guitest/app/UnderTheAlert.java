package guitest.app;

import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * The start of the programs whose main throws at once while a thread of theirs runs a toolkit
 * under the alert. The first argument names the record file, the second the file the test makes
 * once the alert is up, the third the file it makes when the work may end. A shutdown hook
 * appends "hook ran" to the record; the non-daemon thread waits until the alert is up, then does
 * the work, and appends what goes wrong on the way as "failed: <exception>".
 */
final class UnderTheAlert {
    /** A toolkit's work on the thread, with the record file and the file that ends it. */
    interface Work {
        void run(Path record, Path end) throws Exception;
    }

    private UnderTheAlert() {
    }

    static void start(String[] args, String threadName, Work work) {
        Path record = Paths.get(args[0]);
        Path alertUp = Paths.get(args[1]);
        Path end = Paths.get(args[2]);
        Runtime.getRuntime().addShutdownHook(new Thread(() -> Record.append(record, "hook ran")));
        Thread thread = new Thread(() -> {
            try {
                Release.await(alertUp);
                work.run(record, end);
            } catch (Throwable e) {
                Record.append(record, "failed: " + e);
            }
        }, threadName);
        thread.setDaemon(false);
        thread.start();
    }
}
