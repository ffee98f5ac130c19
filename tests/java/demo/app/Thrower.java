package demo.app;

/** A main method that ends with an exception after printing one line. */
public final class Thrower {
    private Thrower() {
    }

    public static void main(String[] args) {
        System.out.println("Thrower started");
        throw new IllegalStateException("thrown by demo.app.Thrower");
    }
}
