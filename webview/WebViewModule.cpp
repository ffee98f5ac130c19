// The module's entry for the windowed launcher. Nothing may cross it but the result:
// the launcher falls back to standard error on any failure, so every exception ends
// here as a failure.
#include "AlertModule.h"
#include "WebViewDialog.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <string>

namespace {

const char* shownText = nullptr;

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

// A fatal toolkit error stops the process with SIGTRAP once this returns: WebKit ends
// that way when its web process dies before it has started. The text would then be
// lost, so it goes to standard error here and the process ends as an error does.
void endOnFatalToolkitError(const gchar*, GLogLevelFlags, const gchar*, gpointer)
{
    if (shownText != nullptr) {
        writeAll(STDERR_FILENO, shownText, std::strlen(shownText));
        writeAll(STDERR_FILENO, "\n", 1);
    }
    _exit(1);
}

// Holds the fatal-error guard for the time the alert is up.
class FatalErrorGuard {
public:
    explicit FatalErrorGuard(const char* text)
    {
        shownText = text;
        handler = g_log_set_handler(nullptr,
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
            &endOnFatalToolkitError, nullptr);
    }
    ~FatalErrorGuard()
    {
        g_log_remove_handler(nullptr, handler);
        shownText = nullptr;
    }
    FatalErrorGuard(const FatalErrorGuard&) = delete;
    FatalErrorGuard& operator=(const FatalErrorGuard&) = delete;

private:
    guint handler;
};

AlertDisplayLost lostDisplayEnd = nullptr;
void* lostDisplayContext = nullptr;

// Xlib ends the process as soon as this returns, so it does not: the launcher ends it.
// A second loss while the launcher ends (a library touching the display on the way
// out) ends the process at once.
int handOverLostDisplay(Display*)
{
    static bool handedOver = false;
    if (!handedOver && lostDisplayEnd != nullptr) {
        handedOver = true;
        lostDisplayEnd(lostDisplayContext);
    }
    _exit(1);
}

// Puts the launcher's end in place of the toolkit's own for the time the alert is up,
// from before the toolkit opens the display: the display may go away at any moment.
class DisplayLossGuard {
public:
    DisplayLossGuard(AlertDisplayLost lost, void* context)
    {
        // GDK puts its own handler in place when its X11 display class is first set up,
        // just after the connection is made; set up now, it leaves ours in force.
        displayClass = g_type_class_ref(GDK_TYPE_X11_DISPLAY);
        lostDisplayEnd = lost;
        lostDisplayContext = context;
        previous = XSetIOErrorHandler(&handOverLostDisplay);
    }
    ~DisplayLossGuard()
    {
        XSetIOErrorHandler(previous);
        lostDisplayEnd = nullptr;
        lostDisplayContext = nullptr;
        g_type_class_unref(displayClass);
    }
    DisplayLossGuard(const DisplayLossGuard&) = delete;
    DisplayLossGuard& operator=(const DisplayLossGuard&) = delete;

private:
    gpointer displayClass;
    XIOErrorHandler previous;
};

// GDK probes OpenGL while it opens the display, and the GL library reads the answers
// of a server that has just gone away without looking: it crashes before any I/O
// error handler is called. A fault on this thread while the toolkit starts therefore
// ends the start as a failed one (the text then goes to standard error), instead of
// ending the process; faults anywhere else go to the handler that was in place (the
// JVM's, when there is one, which relies on its own faults in Java code).
class ToolkitStartFaultGuard {
public:
    ToolkitStartFaultGuard()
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
    ~ToolkitStartFaultGuard()
    {
        if (installed) {
            sigaction(SIGSEGV, &previousAction, nullptr);
        }
        recovery = nullptr;
    }
    ToolkitStartFaultGuard(const ToolkitStartFaultGuard&) = delete;
    ToolkitStartFaultGuard& operator=(const ToolkitStartFaultGuard&) = delete;

    static sigjmp_buf* recovery;

private:
    static void onFault(int signal, siginfo_t* info, void* context)
    {
        if (recovery != nullptr && pthread_equal(pthread_self(), startingThread)) {
            sigjmp_buf* target = recovery;
            recovery = nullptr;
            siglongjmp(*target, 1);
        }
        passOn(signal, info, context);
    }

    static void passOn(int signal, siginfo_t* info, void* context)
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

    static pthread_t startingThread;
    static struct sigaction previousAction;
    bool installed = false;
};

sigjmp_buf* ToolkitStartFaultGuard::recovery = nullptr;
pthread_t ToolkitStartFaultGuard::startingThread;
struct sigaction ToolkitStartFaultGuard::previousAction;

// When an earlier program on the same X server has left GDK's findings on the root
// window, GDK skips the probe while it opens the display, and the first window that
// draws with OpenGL makes it instead: the page's view, outside the guard. The probe is
// made here, within it; its result stays with the display for the view.
void probeOpenGl()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display != nullptr && GDK_IS_X11_DISPLAY(display)) {
        int major = 0;
        int minor = 0;
        gdk_x11_display_get_glx_version(display, &major, &minor);
    }
}

bool startToolkit()
{
    const ToolkitStartFaultGuard guard;
    sigjmp_buf recovery;
    if (sigsetjmp(recovery, 1) != 0) {
        return false;
    }
    ToolkitStartFaultGuard::recovery = &recovery;
    const bool started = gtk_init_check(nullptr, nullptr);
    if (started) {
        probeOpenGl();
    }
    ToolkitStartFaultGuard::recovery = nullptr;
    return started;
}

}

extern "C" int webview_show_alert(const char* text, AlertDisplayLost displayLost, void* context) noexcept
{
    try {
        const std::string message(text);
        FatalErrorGuard guard(message.c_str());
        DisplayLossGuard displayGuard(displayLost, context);
        if (!startToolkit()) {
            return -1;
        }
        WebViewDialog dialog;
        return dialog.show(message) == 0 ? 0 : -1;
    } catch (...) {
        return -1;
    }
}
