package demo.app;

import java.io.BufferedReader;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;

/**
 * Writes to standard output and reports on standard error what became of it: whether System.out
 * noticed an error and what a direct write to the descriptor threw. Then it starts a child
 * process and reports whether SIGPIPE is ignored or blocked in that child.
 */
public final class PipeProbe {
    private static final int SIGPIPE = 13;

    private PipeProbe() {
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        System.out.println("to standard output");
        System.err.println("System.out.checkError=" + System.out.checkError());
        FileOutputStream direct = new FileOutputStream(FileDescriptor.out);
        try {
            direct.write("written directly\n".getBytes(StandardCharsets.UTF_8));
            System.err.println("direct write=ok");
        } catch (IOException e) {
            System.err.println("direct write=" + e.getMessage());
        }
        Process child = new ProcessBuilder("grep", "-E", "^Sig(Ign|Blk):", "/proc/self/status")
                .redirectErrorStream(true).start();
        try (BufferedReader lines = new BufferedReader(
                new InputStreamReader(child.getInputStream(), StandardCharsets.UTF_8))) {
            for (String line = lines.readLine(); line != null; line = lines.readLine()) {
                String[] parts = line.split(":\\s*");
                long mask = Long.parseUnsignedLong(parts[1].trim(), 16);
                System.err.println("child " + parts[0] + " SIGPIPE=" + ((mask >>> (SIGPIPE - 1)) & 1));
            }
        }
        System.err.println("child status=" + child.waitFor());
    }
}
