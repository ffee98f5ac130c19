package demo.app;

import java.io.File;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

/**
 * Reports what the launcher handed to the JVM: the program arguments, one per line, and the
 * values named in the environment variable PROBE_SHOW (comma-separated). A name is a system
 * property, or one of the pseudo names "cwd" (canonical path of ".") and "pid" (this process).
 */
public final class Probe {
    private static final int LONG_ARGUMENT = 200;

    private Probe() {
    }

    public static void main(String[] args) throws IOException {
        PrintStream out = new PrintStream(new FileOutputStream(FileDescriptor.out), true, "UTF-8");
        out.println("args=" + args.length);
        for (int i = 0; i < args.length; i++) {
            String arg = args[i];
            if (arg.length() > LONG_ARGUMENT) {
                out.println("arg[" + i + "].length=" + arg.length()
                        + " distinct=" + arg.chars().distinct().count());
                continue;
            }
            out.println("arg[" + i + "]=" + arg);
            boolean ascii = arg.chars().allMatch(c -> c < 0x80);
            if (!ascii) {
                StringBuilder cps = new StringBuilder();
                arg.codePoints().forEach(cp -> {
                    if (cps.length() > 0) {
                        cps.append(',');
                    }
                    cps.append(String.format("U+%04X", cp));
                });
                out.println("arg[" + i + "].codepoints=" + cps);
            }
        }
        String show = System.getenv("PROBE_SHOW");
        if (show != null && !show.isEmpty()) {
            for (String name : show.split(",")) {
                out.println(name + "=" + value(name));
            }
        }
        out.flush();
    }

    private static String value(String name) throws IOException {
        switch (name) {
            case "cwd":
                return new File(".").getCanonicalPath();
            case "pid":
                return Long.toString(ProcessHandle.current().pid());
            default:
                String v = System.getProperty(name);
                return v == null ? "<unset>" : v;
        }
    }
}
