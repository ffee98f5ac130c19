package demo.app;

import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardOpenOption;

/**
 * Ends main with an exception while a non-daemon worker still runs and a shutdown hook is
 * registered. The worker and the hook each append one line to the file named by the first
 * argument, so the file shows whether the worker was waited for and whether the hook ran after
 * it. With the system property hookthrower.release set, the worker ends only once the file it
 * names exists, so the caller decides when.
 */
public final class HookThrower {
    private static final long WORKER_MILLIS = 300;
    private static final long RELEASE_POLL_MILLIS = 20;

    private HookThrower() {
    }

    public static void main(String[] args) {
        Path file = Paths.get(args[0]);
        Runtime.getRuntime().addShutdownHook(new Thread(() -> append(file, "hook ran")));
        String releaseName = System.getProperty("hookthrower.release");
        Path release = releaseName == null ? null : Paths.get(releaseName);
        Thread worker = new Thread(() -> {
            try {
                if (release == null) {
                    Thread.sleep(WORKER_MILLIS);
                } else {
                    while (!Files.exists(release)) {
                        Thread.sleep(RELEASE_POLL_MILLIS);
                    }
                }
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            append(file, "worker finished");
        }, "lingering-worker");
        worker.setDaemon(false);
        worker.start();
        System.out.println("HookThrower started");
        throw new IllegalStateException("thrown by demo.app.HookThrower");
    }

    private static void append(Path file, String line) {
        try {
            Files.write(file, (line + "\n").getBytes(StandardCharsets.UTF_8),
                    StandardOpenOption.CREATE, StandardOpenOption.APPEND);
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
    }
}
