package demo.app;

/**
 * Ends main with an exception that reaches the main thread's uncaught-exception handler. The
 * first argument picks the case:
 *
 *   plain            no handler set: the thread group prints the exception
 *   default-handler  the program's default handler takes it
 *   thread-handler   the main thread's own handler takes it
 *   handler-fails    no handler set, and the exception's getMessage throws while the thread
 *                    group prints it
 *
 * The handlers print the thread's name and the exception on standard error.
 */
public final class Uncaught {
    private Uncaught() {
    }

    /** An exception that cannot be printed: asking for its message throws. */
    static final class Unprintable extends RuntimeException {
        private static final long serialVersionUID = 1L;

        @Override
        public String getMessage() {
            throw new IllegalStateException("no message for demo.app.Uncaught");
        }
    }

    public static void main(String[] args) {
        String kind = args.length > 0 ? args[0] : "plain";
        switch (kind) {
            case "default-handler":
                Thread.setDefaultUncaughtExceptionHandler(
                    (thread, e) -> System.err.println("default handler in " + thread.getName() + ": " + e));
                break;
            case "thread-handler":
                Thread.currentThread().setUncaughtExceptionHandler(
                    (thread, e) -> System.err.println("thread handler in " + thread.getName() + ": " + e));
                break;
            case "handler-fails":
                throw new Unprintable();
            default:
                break;
        }
        throw new IllegalStateException("thrown by demo.app.Uncaught " + kind);
    }
}
