package demo.app;

import java.util.concurrent.CountDownLatch;

/**
 * Starts a non-daemon worker that only finishes after main has returned, so its line appears
 * only when the launcher waits for the JVM's remaining threads.
 */
public final class Lingerer {
    private Lingerer() {
    }

    public static void main(String[] args) {
        CountDownLatch mainDone = new CountDownLatch(1);
        Thread worker = new Thread(() -> {
            try {
                mainDone.await();
                Thread.sleep(300);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            System.out.println("worker finished");
        }, "lingering-worker");
        worker.setDaemon(false);
        worker.start();
        System.out.println("main returned");
        mainDone.countDown();
    }
}
