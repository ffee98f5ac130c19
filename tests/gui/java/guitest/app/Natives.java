package guitest.app;

/**
 * The test programs' JNI library, the file named by the system property guitest.natives. It
 * opens GLib only when a call needs it.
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
}
