package guitest.app;

import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * Ends main with an exception while the JVM is set to end by itself during the shutdown that
 * follows. The first argument names the record file, the second the way:
 * <ul>
 * <li>halt-in-hook: a shutdown hook appends "hook started" and halts the JVM with status 4;</li>
 * <li>exit-from-thread: a non-daemon thread calls System.exit(7) when the third argument says,
 * counted from the end of the main thread (main threw): a number of milliseconds later, or else
 * the name of a file, once that file exists; a shutdown hook appends "hook ran";</li>
 * <li>hook-waits: a shutdown hook appends "hook started", waits until the JVM has started a
 * handler thread for a signal sent to the process and appends "hook saw NAME" with its name.</li>
 * </ul>
 */
public final class ExitDuringEnd {
    private static final long POLL_MILLIS = 20;

    private ExitDuringEnd() {
    }

    public static void main(String[] args) {
        Path record = Paths.get(args[0]);
        switch (args[1]) {
            case "halt-in-hook":
                Runtime.getRuntime().addShutdownHook(new Thread(() -> {
                    Record.append(record, "hook started");
                    Runtime.getRuntime().halt(4);
                }));
                break;
            case "exit-from-thread":
                Runtime.getRuntime().addShutdownHook(
                        new Thread(() -> Record.append(record, "hook ran")));
                Thread main = Thread.currentThread();
                Thread exiter = new Thread(() -> {
                    // From the moment main has thrown: its thread has ended then.
                    joinQuietly(main);
                    Release.awaitMillisOrFile(args[2]);
                    System.exit(7);
                }, "exiter");
                exiter.setDaemon(false);
                exiter.start();
                break;
            case "hook-waits":
                Runtime.getRuntime().addShutdownHook(new Thread(() -> {
                    Record.append(record, "hook started");
                    Record.append(record, "hook saw " + signalHandlerThread());
                }));
                break;
            default:
                throw new IllegalArgumentException("no such way: " + args[1]);
        }
        System.out.println("ExitDuringEnd started");
        System.out.flush();
        throw new IllegalStateException("thrown by guitest.app.ExitDuringEnd");
    }

    private static void joinQuietly(Thread thread) {
        try {
            thread.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }


    /** The name of the thread the JVM starts to handle a signal ("SIGTERM handler"). */
    private static String signalHandlerThread() {
        while (true) {
            for (Thread thread : Thread.getAllStackTraces().keySet()) {
                if (thread.getName().startsWith("SIG") && thread.getName().endsWith(" handler")) {
                    return thread.getName();
                }
            }
            try {
                Thread.sleep(POLL_MILLIS);
            } catch (InterruptedException e) {
                return "an interrupt";
            }
        }
    }
}
