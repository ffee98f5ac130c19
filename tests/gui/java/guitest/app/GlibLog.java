package guitest.app;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * Ends main with an exception while a non-daemon thread waits until it is released: until the
 * file named by the third argument exists, or the JVM's shutdown has begun (the JVM names the
 * thread that destroys it "DestroyJavaVM"). A shutdown hook appends "hook ran" to the file
 * named by the second argument. The first argument says what the program does with GLib's log
 * (through its JNI library, see Natives):
 * <ul>
 * <li>"writer-first": takes GLib's log writer, recording to the second file, before main
 * throws; once released, the thread logs, in the domain "guitest", "logged once " and what
 * released it ("the release file appeared" or "the JVM's shutdown began");</li>
 * <li>"writer-when-released": once released, the thread takes the writer and logs that
 * line;</li>
 * <li>"gdk-line-when-released": once released, the thread logs the line GDK logs when it has
 * lost its display, then appends "logged" to the second file.</li>
 * </ul>
 */
public final class GlibLog {
    static final String GDK_LINE = "Error reading events from display: Broken pipe";

    private GlibLog() {
    }

    public static void main(String[] args) {
        String mode = args[0];
        Path record = Paths.get(args[1]);
        Path release = Paths.get(args[2]);
        Runtime.getRuntime().addShutdownHook(new Thread(() -> Record.append(record, "hook ran")));
        if (mode.equals("writer-first")) {
            Natives.takeLogWriter(record.toString());
        }
        Thread logger = new Thread(() -> {
            String line = "logged once " + waitForRelease(release);
            switch (mode) {
                case "writer-first":
                    Natives.log("guitest", line);
                    break;
                case "writer-when-released":
                    Natives.takeLogWriter(record.toString());
                    Natives.log("guitest", line);
                    break;
                case "gdk-line-when-released":
                    Natives.log("Gdk", GDK_LINE);
                    Record.append(record, "logged");
                    break;
                default:
                    throw new IllegalArgumentException(mode);
            }
        }, "glib-logger");
        logger.start();
        throw new IllegalStateException("thrown by guitest.app.GlibLog");
    }

    /** Waits until released; says by what. */
    static String waitForRelease(Path file) {
        while (true) {
            if (Files.exists(file)) {
                return "the release file appeared";
            }
            for (Thread thread : Thread.getAllStackTraces().keySet()) {
                if (thread.getName().equals("DestroyJavaVM")) {
                    return "the JVM's shutdown began";
                }
            }
            try {
                Thread.sleep(20);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                return "interrupted";
            }
        }
    }
}
