#include "ToolkitStartFaultGuard.h"

sigjmp_buf* ToolkitStartFaultGuard::recovery = nullptr;
pthread_t ToolkitStartFaultGuard::startingThread;
struct sigaction ToolkitStartFaultGuard::previousAction;
bool ToolkitStartFaultGuard::installed = false;

ToolkitStartFaultGuard::ToolkitStartFaultGuard()
{
    startingThread = pthread_self();
    if (sigaction(SIGSEGV, nullptr, &previousAction) != 0) {
        return;
    }
    // The faults passed on meet the mask and flags their handler was set up with.
    struct sigaction action = previousAction;
    action.sa_sigaction = &onFault;
    action.sa_flags = (previousAction.sa_flags | SA_SIGINFO) & ~SA_RESETHAND;
    installed = sigaction(SIGSEGV, &action, nullptr) == 0;
}

ToolkitStartFaultGuard::~ToolkitStartFaultGuard()
{
    standDown();
}

void ToolkitStartFaultGuard::standDown()
{
    recovery = nullptr;
    if (installed) {
        installed = false;
        sigaction(SIGSEGV, &previousAction, nullptr);
    }
}

void ToolkitStartFaultGuard::onFault(int signal, siginfo_t* info, void* context)
{
    if (recovery != nullptr && pthread_equal(pthread_self(), startingThread)) {
        sigjmp_buf* target = recovery;
        recovery = nullptr;
        siglongjmp(*target, 1);
    }
    passOn(signal, info, context);
}

void ToolkitStartFaultGuard::passOn(int signal, siginfo_t* info, void* context)
{
    if (previousAction.sa_flags & SA_SIGINFO) {
        previousAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousAction.sa_handler != SIG_DFL && previousAction.sa_handler != SIG_IGN) {
        previousAction.sa_handler(signal);
        return;
    }
    // The default action (a fault cannot be ignored): returning runs the faulting
    // instruction again, which now ends the process as it would have.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(signal, &byDefault, nullptr);
}
