package guitest.app;

import java.io.File;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * Ends main with an exception after making the JVM's shutdown run a lot of Java code on the
 * thread that shuts it down: many shutdown hooks that allocate, a long delete-on-exit list, and
 * a daemon thread that allocates all the while (so collections, and their stops at the
 * safepoint polls, keep coming). One more hook waits for the others and appends
 * "hooks ran N" to the file named by the first argument.
 */
public final class BusyShutdown {
    private static final int HOOKS = 2000;
    private static final int DELETE_ON_EXIT_NAMES = 20000;
    private static volatile Object sink;

    private BusyShutdown() {
    }

    public static void main(String[] args) {
        Path record = Paths.get(args[0]);
        CountDownLatch ran = new CountDownLatch(HOOKS);
        for (int i = 0; i < HOOKS; i++) {
            Runtime.getRuntime().addShutdownHook(new Thread(() -> {
                List<String> garbage = new ArrayList<>();
                for (int n = 0; n < 200; n++) {
                    garbage.add("item " + n);
                }
                sink = garbage;
                ran.countDown();
            }));
        }
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            try {
                ran.await(120, TimeUnit.SECONDS);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            Record.append(record, "hooks ran " + (HOOKS - ran.getCount()));
        }));
        File folder = record.getParent().toFile();
        for (int i = 0; i < DELETE_ON_EXIT_NAMES; i++) {
            new File(folder, "never-made-" + i).deleteOnExit();
        }
        Thread allocator = new Thread(() -> {
            while (true) {
                sink = new byte[65536];
            }
        }, "allocator");
        allocator.setDaemon(true);
        allocator.start();
        System.out.println("BusyShutdown started");
        throw new IllegalStateException("thrown by guitest.app.BusyShutdown");
    }
}
