#pragma once

#include <signal.h>

// Keeps the launcher's own writes from ending the process when their reader has
// gone: while a guard lives, SIGPIPE is blocked on the calling thread only, and a
// SIGPIPE that a write raised meanwhile is discarded when the guard ends (the write
// itself just fails). Signal dispositions stay untouched, so the JVM and the
// processes it starts see a broken pipe exactly as they would without the launcher.
class BrokenPipeGuard {
public:
    BrokenPipeGuard();
    ~BrokenPipeGuard();
    BrokenPipeGuard(const BrokenPipeGuard&) = delete;
    BrokenPipeGuard& operator=(const BrokenPipeGuard&) = delete;

private:
    sigset_t m_previousMask;
    bool m_wasPending = false;
};
