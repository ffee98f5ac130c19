package guitest.app;

import java.awt.EventQueue;
import java.awt.Frame;
import java.awt.Label;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * Leaves work for the process's end, then ends main with an exception. The first argument
 * names the record file; a shutdown hook appends "hook ran" to it. Each further argument asks
 * for one thing:
 * <ul>
 * <li>atexit=MILLIS: the JNI library (the file named by the system property guitest.exitwork)
 * registers an atexit handler that waits MILLIS, then appends "atexit handler ran";</li>
 * <li>destructor=MILLIS: the destructor of the library's static object waits MILLIS, then
 * appends "static destructor ran";</li>
 * <li>exit-after=MILLIS: a thread calls System.exit(7) MILLIS after main threw (its thread has
 * ended then);</li>
 * <li>exit-when=FILE: a thread calls System.exit(7) once FILE exists, counted from main's
 * throw;</li>
 * <li>hold-until=FILE: a non-daemon thread keeps the JVM up until FILE exists, then appends
 * "thread released";</li>
 * <li>frame: shows the AWT frame "AWT frame" and prints "frame shown" before main throws.</li>
 * </ul>
 * Prints "ExitWork started" just before the throw.
 */
public final class ExitWork {
    private static final int EXIT_STATUS = 7;

    private ExitWork() {
    }

    public static void main(String[] args) throws Exception {
        Path record = Paths.get(args[0]);
        Runtime.getRuntime().addShutdownHook(new Thread(() -> Record.append(record, "hook ran")));
        Thread main = Thread.currentThread();
        for (int i = 1; i < args.length; i++) {
            String argument = args[i];
            int equals = argument.indexOf('=');
            String name = equals < 0 ? argument : argument.substring(0, equals);
            String value = equals < 0 ? "" : argument.substring(equals + 1);
            switch (name) {
                case "atexit":
                    loadLibrary();
                    workAtExit(record.toString(), Long.parseLong(value));
                    break;
                case "destructor":
                    loadLibrary();
                    workInStaticDestructor(record.toString(), Long.parseLong(value));
                    break;
                case "exit-after":
                case "exit-when":
                    startThread("exiter", () -> {
                        joinQuietly(main);
                        Release.awaitMillisOrFile(value);
                        System.exit(EXIT_STATUS);
                    });
                    break;
                case "hold-until":
                    startThread("holder", () -> {
                        Release.awaitMillisOrFile(value);
                        Record.append(record, "thread released");
                    });
                    break;
                case "frame":
                    EventQueue.invokeAndWait(() -> {
                        Frame frame = new Frame("AWT frame");
                        frame.add(new Label("The program's own window"));
                        frame.setBounds(0, 0, 240, 120);
                        frame.setVisible(true);
                    });
                    System.out.println("frame shown");
                    break;
                default:
                    throw new IllegalArgumentException("no such argument: " + argument);
            }
        }
        System.out.println("ExitWork started");
        System.out.flush();
        throw new IllegalStateException("thrown by guitest.app.ExitWork");
    }

    private static boolean loaded;

    private static void loadLibrary() {
        if (!loaded) {
            System.load(System.getProperty("guitest.exitwork"));
            loaded = true;
        }
    }

    /** Registers the atexit handler that waits `millis`, then appends its line to `record`. */
    private static native void workAtExit(String record, long millis);

    /** Arms the static object's destructor to wait `millis`, then append its line to `record`. */
    private static native void workInStaticDestructor(String record, long millis);

    private static void startThread(String name, Runnable body) {
        Thread thread = new Thread(body, name);
        thread.setDaemon(false);
        thread.start();
    }

    private static void joinQuietly(Thread thread) {
        try {
            thread.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
