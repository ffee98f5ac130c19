package demo.app;

/** Ends the process from Java with the status given as first argument (7 without one). */
public final class Exiter {
    private Exiter() {
    }

    public static void main(String[] args) {
        int status = args.length > 0 ? Integer.parseInt(args[0]) : 7;
        System.out.println("exiting with " + status);
        System.exit(status);
    }
}
