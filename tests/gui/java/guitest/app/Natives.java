package guitest.app;

/**
 * The test programs' JNI library, the file named by the system property guitest.natives. It
 * opens GLib and Xlib only when a call needs them.
 */
final class Natives {
    static {
        System.load(System.getProperty("guitest.natives"));
    }

    private Natives() {
    }

    /**
     * Makes GLib's log writer one that appends "glib DOMAIN: MESSAGE" to the file `record` for
     * every line, then writes the line as GLib's default writer does.
     */
    static native void takeLogWriter(String record);

    /** Logs a line through GLib's structured log, at the level of g_message. */
    static native void log(String domain, String message);

    /**
     * Writes `size` bytes to `file` through a static C++ stream whose last `tail` bytes stay in
     * its buffer until its destructor runs among the exit handlers.
     */
    static native void writeWithUnflushedTail(String file, long size, int tail);

    /** Appends `line` to `record` from an exit handler of the C library (atexit). */
    static native void appendAtExit(String record, String line);

    /** Makes the process's C locale "C" (setlocale(LC_ALL, "C")). */
    static native void useCLocale();

    /** The process's C locale, as setlocale(LC_ALL, NULL) names it. */
    static native String locale();

    /**
     * The action of every signal that has one other than the default, as "NUMBER=ignored" or
     * "NUMBER=HANDLER/FLAGS" (the handler's address and sa_flags, in hexadecimal), separated by
     * blanks.
     */
    static native String signalActions();

    /** Makes the process ignore the signal `number`. */
    static native void ignoreSignal(int number);

    /**
     * Opens a connection of its own to the display named by DISPLAY and makes Xlib's error
     * handler and I/O error handler the program's own: they append "x error CODE request
     * MAJOR" and "x I/O error" to `record` (Xlib then ends the process, as it does after every
     * I/O error handler).
     */
    static native void takeXHandlers(String record);

    /**
     * Whose Xlib's error handlers are: "error handler own|another, I/O error handler
     * own|another". They stay as they were.
     */
    static native String xHandlers();

    /**
     * Maps the window None on the connection of takeXHandlers and waits for the server's
     * answer, a BadWindow error (3) for MapWindow (8), which goes to Xlib's error handler.
     */
    static native void provokeXError();

    /** Waits for events on the connection of takeXHandlers until Xlib ends the process. */
    static native void waitForXEvents();

    /**
     * Makes the handler of SIGCHLD one that reaps every child that has ended (waitpid(-1)). With
     * `byTheKernel`, the kernel reaps them itself as they end (SA_NOCLDWAIT): the handler finds
     * none, and a wait for one child lasts until every child has ended, then fails.
     */
    static native void reapEveryChild(boolean byTheKernel);

    /** "SIGCHLD handled N, children reaped M": what the handler of reapEveryChild did. */
    static native String reaperCounts();
}
