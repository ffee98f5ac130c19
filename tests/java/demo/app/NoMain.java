package demo.app;

/** A class that can be loaded but has no static main(String[]). */
public final class NoMain {
    private NoMain() {
    }

    public static void run(String[] args) {
        System.out.println("NoMain.run called with " + args.length);
    }
}
