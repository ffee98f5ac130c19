package guitest.app;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * Ends main with an exception while a non-daemon worker keeps the JVM busy with the faults it
 * takes on purpose: it allocates without pause (each collection stops the threads at their
 * safepoint polls, which fault) and dereferences null (compiled code turns that into a fault).
 * The worker runs until the file named by the second argument exists, then appends its count of
 * rounds to the file named by the first.
 */
public final class FaultingWorker {
    private static volatile Object sink;

    private FaultingWorker() {
    }

    public static void main(String[] args) {
        Path record = Paths.get(args[0]);
        Path release = Paths.get(args[1]);
        Thread worker = new Thread(() -> {
            long rounds = 0;
            long nulls = 0;
            while (rounds % 1024 != 0 || !Files.exists(release)) {
                sink = new byte[65536];
                try {
                    sink.getClass();
                    Object nothing = rounds % 2 == 0 ? null : sink;
                    nothing.hashCode();
                } catch (NullPointerException e) {
                    nulls++;
                }
                rounds++;
            }
            Record.append(record,
                    "worker finished, " + (nulls > 0 ? "nulls seen" : "no nulls seen"));
        }, "faulting-worker");
        worker.start();
        System.out.println("FaultingWorker started");
        throw new IllegalStateException("thrown by guitest.app.FaultingWorker");
    }
}
