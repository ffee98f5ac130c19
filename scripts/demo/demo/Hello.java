package demo;

/** The demo application that scripts/demo.sh starts through the console launcher. */
public final class Hello {
    private Hello() {
    }

    public static void main(String[] args) {
        System.out.println("Hello from a Java program started by the console launcher.");
        System.out.println("Arguments (" + args.length + "):");
        for (int i = 0; i < args.length; i++) {
            System.out.println("  [" + i + "] " + args[i]);
        }
        System.out.println("java.version = " + System.getProperty("java.version"));
        System.out.println("java.home    = " + System.getProperty("java.home"));
        System.out.println("demo.folder  = " + System.getProperty("demo.folder"));
        System.out.println("class path   = " + System.getProperty("java.class.path"));
    }
}
