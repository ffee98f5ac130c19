// The module's entry for the windowed launcher. Nothing may cross it but the result:
// the launcher falls back to standard error on any failure, so every exception ends
// here as a failure.
#include "AlertModule.h"
#include "DisplayLossGuard.h"
#include "ToolkitStartFaultGuard.h"
#include "WebViewDialog.h"

#include <gdk/gdkx.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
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
