package dunmarsh.helmgateloader;

import java.lang.reflect.InvocationTargetException;

/**
 * Test loader: prints the five arguments the windowed launcher hands to run, and the class path
 * the JVM was started with, one "name=value" line each. Texts are printed in ASCII, every other
 * character as \\uXXXX, so the output does not depend on the platform encoding. With the
 * database text "call-main" it calls the main class's main with the arguments instead, as a
 * real loader would, and lets what main throws leave run.
 */
public final class HelmgateLauncher {
    private static final String CALL_MAIN = "call-main";

    private HelmgateLauncher() {
    }

    public static void run(String db, String key, String text, String mainClass, String[] args)
            throws ReflectiveOperationException {
        if (CALL_MAIN.equals(db)) {
            try {
                Class.forName(mainClass).getMethod("main", String[].class).invoke(null, (Object) args);
            } catch (InvocationTargetException e) {
                if (e.getCause() instanceof RuntimeException) {
                    throw (RuntimeException) e.getCause();
                }
                throw e;
            }
            return;
        }
        StringBuilder out = new StringBuilder();
        line(out, "loader.db", db);
        line(out, "loader.key", key);
        line(out, "loader.text", text);
        line(out, "loader.main", mainClass);
        if (args == null) {
            line(out, "loader.args", null);
        } else {
            line(out, "loader.args", Integer.toString(args.length));
            for (int i = 0; i < args.length; i++) {
                line(out, "loader.arg[" + i + "]", args[i]);
            }
        }
        line(out, "loader.classpath", System.getProperty("java.class.path"));
        System.out.print(out);
        System.out.flush();
    }

    static void line(StringBuilder out, String name, String value) {
        out.append(name).append('=');
        if (value == null) {
            out.append("<null>");
        } else {
            for (int i = 0; i < value.length(); i++) {
                char c = value.charAt(i);
                if (c >= 0x20 && c < 0x7f && c != '\\') {
                    out.append(c);
                } else {
                    out.append(String.format("\\u%04X", (int) c));
                }
            }
        }
        out.append('\n');
    }
}
