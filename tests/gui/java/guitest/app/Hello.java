package guitest.app;

/**
 * Test main class: prints its arguments and the JVM's class and library paths, one "name=value"
 * line each; non-ASCII characters as \\uXXXX.
 */
public final class Hello {
    private Hello() {
    }

    public static void main(String[] args) {
        StringBuilder out = new StringBuilder();
        line(out, "hello.args", Integer.toString(args.length));
        for (int i = 0; i < args.length; i++) {
            line(out, "hello.arg[" + i + "]", args[i]);
        }
        line(out, "hello.classpath", System.getProperty("java.class.path"));
        line(out, "hello.librarypath", System.getProperty("java.library.path"));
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
