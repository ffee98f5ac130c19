package demo.app;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;

/**
 * Recurses on its main thread until the stack overflows and prints the depth reached, then the
 * stack limit of a child process it starts ("child Max stack size ...", from /proc/self/limits).
 */
public final class StackDepth {
    private static int depth;

    private StackDepth() {
    }

    private static void down() {
        depth++;
        down();
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        try {
            down();
        } catch (StackOverflowError e) {
            System.out.println("depth=" + depth);
        }
        Process child = new ProcessBuilder("grep", "Max stack size", "/proc/self/limits")
                .redirectErrorStream(true).start();
        try (BufferedReader lines = new BufferedReader(
                new InputStreamReader(child.getInputStream(), StandardCharsets.UTF_8))) {
            for (String line = lines.readLine(); line != null; line = lines.readLine()) {
                System.out.println("child " + line.trim().replaceAll("\\s+", " "));
            }
        }
        child.waitFor();
    }
}
