package guitest.app;

import java.io.BufferedReader;
import java.io.FileReader;
import java.io.IOException;
import java.io.UncheckedIOException;

/** Which GTK the test programs' process has loaded, as /proc/self/maps tells. */
final class LoadedGtk {
    private LoadedGtk() {
    }

    /** "2", "3", "2 and 3" or "none". */
    static String versions() {
        boolean two = mapped("libgtk-x11-2.0");
        boolean three = mapped("libgtk-3");
        if (two && three) {
            return "2 and 3";
        }
        return two ? "2" : three ? "3" : "none";
    }

    static boolean mapped(String library) {
        try (BufferedReader maps = new BufferedReader(new FileReader("/proc/self/maps"))) {
            for (String line = maps.readLine(); line != null; line = maps.readLine()) {
                if (line.contains(library)) {
                    return true;
                }
            }
        } catch (IOException e) {
            throw new UncheckedIOException(e);
        }
        return false;
    }
}
