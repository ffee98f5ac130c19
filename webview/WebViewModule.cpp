// The module's entry for the windowed launcher. Nothing may cross it but the result:
// the launcher falls back to standard error on any failure, so every exception ends
// here as a failure.
#include "AlertEnd.h"
#include "AlertModule.h"
#include "DisplayLossGuard.h"
#include "ProcessExitGuard.h"
#include "ToolkitStartFaultGuard.h"
#include "WebViewDialog.h"

#include <gdk/gdkx.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <csetjmp>
#include <string>

namespace {

// A fatal toolkit error stops the process with SIGTRAP once this returns: WebKit ends
// that way when its web process dies before it has started. The text would then be
// lost, so it goes to standard error here and the process ends as an error does.
void endOnFatalToolkitError(const gchar*, GLogLevelFlags, const gchar*, gpointer)
{
    AlertEnd::writeText();
    _exit(1);
}

// Holds the fatal-error guard for the time the alert is up.
class FatalErrorGuard {
public:
    FatalErrorGuard()
    {
        handler = g_log_set_handler(nullptr,
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_ERROR | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
            &endOnFatalToolkitError, nullptr);
    }
    ~FatalErrorGuard()
    {
        g_log_remove_handler(nullptr, handler);
    }
    FatalErrorGuard(const FatalErrorGuard&) = delete;
    FatalErrorGuard& operator=(const FatalErrorGuard&) = delete;

private:
    guint handler;
};

// GTK runs on the thread that owns GLib's default main context. A program that runs the
// toolkit's loop on a thread of its own (JavaFX does) owns it for as long as the loop
// runs, and GTK must not be driven from a second thread meanwhile. Held for the time the
// alert is up, it also keeps such a loop from starting under the alert.
class ToolkitOwnership {
public:
    ToolkitOwnership()
        : owned(g_main_context_acquire(nullptr) != FALSE)
    {
    }
    ~ToolkitOwnership()
    {
        if (owned) {
            g_main_context_release(nullptr);
        }
    }
    ToolkitOwnership(const ToolkitOwnership&) = delete;
    ToolkitOwnership& operator=(const ToolkitOwnership&) = delete;

    const bool owned;
};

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

int showAlert(const std::string& message, const AlertLauncherHooks* hooks)
{
    const ToolkitOwnership toolkit;
    if (!toolkit.owned) {
        return ALERT_TOOLKIT_BUSY;
    }
    const AlertEnd end(message, hooks);
    ProcessExitGuard::stand();
    const FatalErrorGuard fatalErrors;
    DisplayLossGuard displayGuard(hooks != nullptr && hooks->glibLoadedBefore);
    const bool started = startToolkit();
    ProcessExitGuard::parkIfExiting();
    if (!started) {
        return -1;
    }
    ProcessExitGuard::stand();
    displayGuard.watchOpenedDisplay();
    WebViewDialog dialog;
    const int shown = dialog.show(message);
    ProcessExitGuard::parkIfExiting();
    return shown == 0 ? 0 : -1;
}

}

extern "C" int webview_show_alert(const char* text, const AlertLauncherHooks* hooks) noexcept
{
    try {
        return showAlert(std::string(text), hooks);
    } catch (...) {
        ProcessExitGuard::parkIfExiting();
        return -1;
    }
}
