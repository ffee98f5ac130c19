package guitest.app;

import dunmarsh.helmgateloader.HelmgateLauncher;

/**
 * Calls the test loader's run from a main method so that the JDK's own java can run a main
 * class through it: the first argument is the main class, the rest its arguments.
 */
public final class LoaderRun {
    private LoaderRun() {
    }

    public static void main(String[] args) throws ReflectiveOperationException {
        String[] rest = new String[args.length - 1];
        System.arraycopy(args, 1, rest, 0, rest.length);
        HelmgateLauncher.run("call-main", "", "", args[0], rest);
    }
}
