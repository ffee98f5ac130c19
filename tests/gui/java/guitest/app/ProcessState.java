package guitest.app;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.HashSet;
import java.util.Set;

/**
 * Records what its process holds of its own, through its JNI library (see Natives), and ends
 * main with an exception. Before main throws, it makes its C locale "C", sets up what the
 * options (the arguments after the first two) name, and appends "before: STATE" to the file
 * named by the first argument; STATE is the process's signal dispositions ("SigIgn" and
 * "SigCgt" of /proc/self/status), the action of each signal that has one of its own, and the C
 * locale. A non-daemon thread then waits until the file named by the second argument exists,
 * appends "after: STATE" and "pipe: OUTPUT" (what
 * {@code bash -c 'yes | head -n1; echo status=${PIPESTATUS[0]}'} writes, its lines joined by
 * " | ": yes meets a pipe whose reader has gone), then does what the options say. A shutdown
 * hook appends "hook ran". The options:
 * <ul>
 * <li>x-handlers: before, opens a connection of its own to the display and makes Xlib's error
 * handlers its own; then the thread appends "x handlers: " and whose they are, and provokes a
 * protocol error on that connection, which its error handler records;</li>
 * <li>watch-x: the thread then waits for events on that connection (until the I/O error
 * handler has recorded the server's end and Xlib ends the process);</li>
 * <li>exit-handler: before, an atexit handler that appends "exit handler ran";</li>
 * <li>reap-children: before, a SIGCHLD handler that reaps every child; the thread then starts
 * no process (the JDK puts back SIGCHLD's default action when it first starts one), and the
 * shutdown hook appends what the handler did first;</li>
 * <li>kernel-reaps: with reap-children, the kernel reaps the children itself as they end
 * (SA_NOCLDWAIT);</li>
 * <li>ignore-sigxfsz: last, the thread makes the process ignore SIGXFSZ.</li>
 * </ul>
 */
public final class ProcessState {
    private static final long POLL_MILLIS = 20;
    private static final int SIGXFSZ = 25;

    private ProcessState() {
    }

    public static void main(String[] args) {
        Path record = Paths.get(args[0]);
        Path release = Paths.get(args[1]);
        Set<String> options = new HashSet<>(Arrays.asList(args).subList(2, args.length));
        Runtime.getRuntime().addShutdownHook(new Thread(() -> {
            if (options.contains("reap-children")) {
                Record.append(record, Natives.reaperCounts());
            }
            Record.append(record, "hook ran");
        }));
        Natives.useCLocale();
        if (options.contains("x-handlers")) {
            Natives.takeXHandlers(record.toString());
        }
        if (options.contains("exit-handler")) {
            Natives.appendAtExit(record.toString(), "exit handler ran");
        }
        if (options.contains("reap-children")) {
            Natives.reapEveryChild(options.contains("kernel-reaps"));
        }
        Record.append(record, "before: " + state());
        Thread recorder = new Thread(() -> {
            waitFor(release);
            Record.append(record, "after: " + state());
            // The JDK's process class puts back SIGCHLD's default action when first used.
            if (!options.contains("reap-children")) {
                Record.append(record, "pipe: " + brokenPipe());
            }
            if (options.contains("x-handlers")) {
                Record.append(record, "x handlers: " + Natives.xHandlers());
                Natives.provokeXError();
            }
            if (options.contains("watch-x")) {
                Record.append(record, "watching the connection");
                Natives.waitForXEvents();
            }
            if (options.contains("ignore-sigxfsz")) {
                Natives.ignoreSignal(SIGXFSZ);
                Record.append(record, "SIGXFSZ ignored");
            }
        }, "state-recorder");
        recorder.setDaemon(false);
        recorder.start();
        System.out.println("ProcessState started");
        System.out.flush();
        throw new IllegalStateException("thrown by guitest.app.ProcessState");
    }

    private static String state() {
        StringBuilder state = new StringBuilder();
        try {
            for (String line : Files.readAllLines(Paths.get("/proc/self/status"))) {
                if (line.startsWith("SigIgn:") || line.startsWith("SigCgt:")) {
                    state.append(line.replaceAll("\\s+", "")).append(' ');
                }
            }
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return state.append("actions=[").append(Natives.signalActions()).append("] locale=")
                .append(Natives.locale()).toString();
    }

    private static String brokenPipe() {
        ProcessBuilder builder = new ProcessBuilder("bash", "-c",
                "yes | head -n1; echo status=${PIPESTATUS[0]}");
        builder.redirectErrorStream(true);
        try {
            Process process = builder.start();
            process.getOutputStream().close();
            String output;
            try (InputStream in = process.getInputStream()) {
                output = new String(readAll(in), StandardCharsets.UTF_8);
            }
            process.waitFor();
            return String.join(" | ", output.split("\n"));
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            return "interrupted";
        }
    }

    private static byte[] readAll(InputStream in) throws IOException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] buffer = new byte[4096];
        for (int got = in.read(buffer); got >= 0; got = in.read(buffer)) {
            out.write(buffer, 0, got);
        }
        return out.toByteArray();
    }

    private static void waitFor(Path file) {
        try {
            while (!Files.exists(file)) {
                Thread.sleep(POLL_MILLIS);
            }
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
