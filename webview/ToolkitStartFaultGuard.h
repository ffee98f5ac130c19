#pragma once

#include <csetjmp>
#include <csignal>
#include <pthread.h>

// GDK probes OpenGL while it opens the display, and the GL library reads the answers
// of a server that has just gone away without looking: it crashes before any I/O
// error handler is called. While one of these guards stands, a fault on the thread
// that made it jumps to `recovery` (when set), so that the toolkit's start ends as a
// failed one instead of ending the process; faults anywhere else go to the handler
// that was in place (the JVM's, when there is one, which relies on its own faults in
// Java code).
class ToolkitStartFaultGuard {
public:
    ToolkitStartFaultGuard();
    ~ToolkitStartFaultGuard();
    ToolkitStartFaultGuard(const ToolkitStartFaultGuard&) = delete;
    ToolkitStartFaultGuard& operator=(const ToolkitStartFaultGuard&) = delete;

    // Gives every fault back to the handler that was in place, at once. The launcher's
    // end after a lost display runs on the guarded thread from inside the toolkit's
    // start, and the JVM it shuts down there takes its own faults on that thread.
    static void standDown();

    static sigjmp_buf* recovery;

private:
    static void onFault(int signal, siginfo_t* info, void* context);
    static void passOn(int signal, siginfo_t* info, void* context);

    static pthread_t startingThread;
    static struct sigaction previousAction;
    static bool installed;
};
