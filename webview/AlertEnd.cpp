#include "AlertEnd.h"

#include "ProcessExitGuard.h"
#include "ToolkitStartFaultGuard.h"

#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<bool> alertUp{false};
pthread_t alertThread;
std::atomic<bool> endBegun{false};
const AlertLauncherHooks* launcherHooks = nullptr;
const std::string* shownText = nullptr;

// How long a thread that met the loss elsewhere waits for the alert's thread to end the
// process. The program's own toolkit may hold the JVM's threads once its display is gone
// too (AWT's thread sits in its lost display), and the JVM's shutdown then waits for them
// for good: the process then ends as that toolkit would have ended it.
constexpr auto HAND_OVER_WAIT = std::chrono::seconds(3);

// Xlib calls its I/O error handler holding the display's lock as a user lock
// (XLockDisplay's) of the thread that met the loss, so that the exit handlers of the
// libraries can still use the display from that thread. The end runs the JVM's shutdown
// and exit handlers on other threads too (a hook that halts, the GL library's worker
// threads), and they would wait for that lock for good. Xlib releases its internal lock
// before the handler from the version that has XSetIOErrorExitHandler on; the user lock
// can then be given back here. Older versions hold the internal lock too: nothing can be
// given back there.
bool xlibLockCanBeReleased()
{
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr) {
        return false;
    }
    const bool releasable = dlsym(xlib, "XSetIOErrorExitHandler") != nullptr;
    dlclose(xlib);
    return releasable;
}

bool lockReleasable = false;

void writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

gboolean endHandedOver(gpointer)
{
    AlertEnd::displayLost(nullptr);
}

}

AlertEnd::AlertEnd(const std::string& text, const AlertLauncherHooks* hooks)
{
    lockReleasable = xlibLockCanBeReleased();
    alertThread = pthread_self();
    launcherHooks = hooks;
    shownText = &text;
    alertUp = true;
}

AlertEnd::~AlertEnd()
{
    alertUp = false;
    shownText = nullptr;
    launcherHooks = nullptr;
}

bool AlertEnd::up()
{
    return alertUp.load();
}

bool AlertEnd::onAlertThread()
{
    return alertUp.load() && pthread_equal(pthread_self(), alertThread);
}

bool AlertEnd::ending()
{
    return endBegun.load();
}

void AlertEnd::writeText()
{
    if (launcherHooks != nullptr && launcherHooks->writeText != nullptr) {
        launcherHooks->writeText(launcherHooks->context);
    } else if (shownText != nullptr) {
        writeAll(STDERR_FILENO, shownText->c_str(), shownText->size());
        writeAll(STDERR_FILENO, "\n", 1);
    }
}

void AlertEnd::displayLost(Display* xDisplay)
{
    if (xDisplay != nullptr && lockReleasable) {
        XUnlockDisplay(xDisplay);
    }
    if (!onAlertThread()) {
        endOnAlertThread();
    }
    if (!endBegun.exchange(true)) {
        // From here on a fault is the JVM's, not the toolkit's start.
        ToolkitStartFaultGuard::standDown();
        if (launcherHooks != nullptr && launcherHooks->endAfterLostDisplay != nullptr) {
            launcherHooks->endAfterLostDisplay(launcherHooks->context);
        }
        writeText();
    }
    // A second loss on the way out (a library's exit handler that touches the display).
    _exit(ProcessExitGuard::statusDue());
}

void AlertEnd::runOnAlertThread(GSourceFunc task)
{
    // The alert's thread owns the default main context while the alert is up.
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_set_callback(source, task, nullptr, nullptr);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

void AlertEnd::endOnAlertThread()
{
    writeText();
    static std::atomic<bool> handedOver{false};
    if (!handedOver.exchange(true)) {
        runOnAlertThread(&endHandedOver);
    }
    const auto deadline = std::chrono::steady_clock::now() + HAND_OVER_WAIT;
    while (!ProcessExitGuard::exiting() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (ProcessExitGuard::exiting()) {
        ProcessExitGuard::leaveToTheExit();
    }
    std::exit(1);
}
