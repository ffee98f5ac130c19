package demo.ops;

/** A main without initiateExit: it ends once the driver says its exit request is done. */
public class NoExitHook {
    public static void main(String[] args) throws Exception {
        ExitAware.awaitExitRequest(null);
        System.out.println("main ends");
    }
}
