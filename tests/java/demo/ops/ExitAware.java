package demo.ops;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/** A main that runs until asked to exit, through initiateExit or the driver's marker file. */
public class ExitAware {
    private static final CountDownLatch EXIT_REQUESTED = new CountDownLatch(1);

    public static void initiateExit(int code) {
        System.out.println("initiateExit " + code);
        System.out.flush();
        EXIT_REQUESTED.countDown();
    }

    public static void main(String[] args) throws Exception {
        awaitExitRequest(EXIT_REQUESTED);
        System.out.println("main ends");
    }

    static void awaitExitRequest(CountDownLatch latch) throws Exception {
        Files.createFile(Paths.get("main-started"));
        Path done = Paths.get("callexit-done");
        for (int i = 0; i < 1200 && !Files.exists(done); i++) {
            if (latch != null && latch.await(100, TimeUnit.MILLISECONDS)) {
                return;
            }
            if (latch == null) {
                Thread.sleep(100);
            }
        }
    }
}
