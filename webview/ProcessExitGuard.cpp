#include "ProcessExitGuard.h"

#include "AlertEnd.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<bool> exitBegun{false};
std::atomic<int> exitStatus{1};
pthread_t exitThread;
std::atomic<bool> alertParked{false};

// Long enough for the exit handlers of a program's libraries to write out what they keep.
constexpr unsigned EXIT_HANDLER_SECONDS = 5;
// How long the exit waits for the alert's thread to stop; it may be inside the toolkit's
// start, which is not interrupted and takes seconds on a busy machine.
constexpr auto PARK_WAIT = std::chrono::seconds(10);

[[noreturn]] void blockForGood()
{
    for (;;) {
        pause();
    }
}

void* endWhenExitHandlersHang(void* status)
{
    sleep(EXIT_HANDLER_SECONDS);
    _exit(static_cast<int>(reinterpret_cast<intptr_t>(status)));
}

void startExitDeadline(int status)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t deadline;
    pthread_create(&deadline, &attributes, &endWhenExitHandlersHang,
        reinterpret_cast<void*>(static_cast<intptr_t>(status)));
    pthread_attr_destroy(&attributes);
}

gboolean parkAlertThread(gpointer)
{
    ProcessExitGuard::parkIfExiting();
    return G_SOURCE_REMOVE;
}

}

void ProcessExitGuard::stand()
{
    on_exit(&onExit, nullptr);
}

bool ProcessExitGuard::exiting()
{
    return exitBegun.load();
}

int ProcessExitGuard::statusDue()
{
    return exitBegun.load() ? exitStatus.load() : 1;
}

void ProcessExitGuard::leaveToTheExit()
{
    if (pthread_equal(pthread_self(), exitThread)) {
        _exit(exitStatus.load());
    }
    blockForGood();
}

void ProcessExitGuard::parkIfExiting()
{
    if (exitBegun.load() && !pthread_equal(pthread_self(), exitThread)) {
        alertParked = true;
        blockForGood();
    }
}

void ProcessExitGuard::onExit(int status, void*)
{
    // Registered more than once: the first call does the work.
    if (exitBegun.load() && pthread_equal(pthread_self(), exitThread)) {
        return;
    }
    exitThread = pthread_self();
    exitStatus = status;
    exitBegun = true;
    if (!AlertEnd::up()) {
        return;
    }
    if (!AlertEnd::ending() && !AlertEnd::onAlertThread()) {
        // The program ends the process under the open alert: the text was not shown for good.
        AlertEnd::writeText();
        AlertEnd::runOnAlertThread(&parkAlertThread);
        const auto deadline = std::chrono::steady_clock::now() + PARK_WAIT;
        while (!alertParked.load() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    startExitDeadline(status);
}
