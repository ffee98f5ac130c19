/*
 * Blocks SIGPIPE on the calling thread while a guard lives. When the guard ends, it consumes any
 * SIGPIPE that became pending meanwhile and restores the earlier mask.
 */
#include "BrokenPipeGuard.h"

#include <cerrno>
#include <ctime>
#include <pthread.h>

namespace {

sigset_t brokenPipe()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool brokenPipePending()
{
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}

BrokenPipeGuard::BrokenPipeGuard()
{
    const sigset_t set = brokenPipe();
    pthread_sigmask(SIG_BLOCK, &set, &m_previousMask);
    // One that was on its way already is not ours to discard.
    m_wasPending = brokenPipePending();
}

BrokenPipeGuard::~BrokenPipeGuard()
{
    // A zero timeout makes sigtimedwait take the pending signal without waiting. It is retried
    // only when interrupted.
    if (!m_wasPending && brokenPipePending()) {
        const sigset_t set = brokenPipe();
        const timespec now = {0, 0};
        while (sigtimedwait(&set, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}
