package guitest.app;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * Ends main with an exception after its JNI library (see Natives) has written the number of
 * bytes given by the third argument to the file named by the second, the last 4000 of them
 * still in a static C++ stream's buffer, and has made an exit handler that appends
 * "exit handler ran" to the file named by the first. A shutdown hook appends "hook ran" there.
 * Prints "on disk before the end: N", the file's size once written.
 */
public final class UnflushedAtExit {
    private static final int TAIL = 4000;

    private UnflushedAtExit() {
    }

    public static void main(String[] args) throws IOException {
        Path record = Paths.get(args[0]);
        Path data = Paths.get(args[1]);
        long size = Long.parseLong(args[2]);
        Runtime.getRuntime().addShutdownHook(new Thread(() -> Record.append(record, "hook ran")));
        Natives.writeWithUnflushedTail(data.toString(), size, TAIL);
        Natives.appendAtExit(record.toString(), "exit handler ran");
        System.out.println("on disk before the end: " + Files.size(data));
        System.out.flush();
        throw new IllegalStateException("thrown by guitest.app.UnflushedAtExit");
    }
}
