#pragma once

// The process's exit while the alert is up or the end after its lost display runs. The
// Java program may end the process on any thread (System.exit, a hook that halts, the
// JVM's handler of SIGTERM), and the exit handlers then tear down the toolkit's libraries
// under the alert's thread: that thread is first stopped where it uses no toolkit code.
// And as exit handlers can wait for ever for what a lost display left behind, the exit is
// given a few seconds, then ends at once with its status.
class ProcessExitGuard {
public:
    // Puts the guard's exit handler in place. Exit handlers run in the reverse order of
    // their registration, so it is done again once the toolkit has loaded what it loads
    // while it starts: the guard runs before their handlers.
    static void stand();

    static bool exiting();
    // The status of the exit under way; 1 when none is.
    static int statusDue();
    // Once the exit is under way: waits for it to end the process, or, met on the exit's
    // own thread (a loss inside an exit handler), ends the process at once with its status.
    [[noreturn]] static void leaveToTheExit();
    // On the alert's thread, where it uses no toolkit code: stops here for good once
    // another thread runs the exit.
    static void parkIfExiting();

private:
    static void onExit(int status, void* unused);
};
