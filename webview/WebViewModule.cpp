// The module's entry for the windowed launcher. Nothing may cross it but the result:
// the launcher falls back to standard error on any failure, so every exception ends
// here as a failure.
#include "AlertModule.h"
#include "WebViewDialog.h"

#include <X11/Xlib.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cerrno>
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

// Puts the launcher's end in place of the toolkit's own for the time the alert is up.
class DisplayLossGuard {
public:
    DisplayLossGuard(AlertDisplayLost lost, void* context)
    {
        lostDisplayEnd = lost;
        lostDisplayContext = context;
        previous = XSetIOErrorHandler(&handOverLostDisplay);
    }
    ~DisplayLossGuard()
    {
        XSetIOErrorHandler(previous);
        lostDisplayEnd = nullptr;
        lostDisplayContext = nullptr;
    }
    DisplayLossGuard(const DisplayLossGuard&) = delete;
    DisplayLossGuard& operator=(const DisplayLossGuard&) = delete;

private:
    XIOErrorHandler previous;
};

}

extern "C" int webview_show_alert(const char* text, AlertDisplayLost displayLost, void* context) noexcept
{
    try {
        const std::string message(text);
        FatalErrorGuard guard(message.c_str());
        // The display is opened first: GDK installs its own I/O error handler then.
        if (!gtk_init_check(nullptr, nullptr)) {
            return -1;
        }
        DisplayLossGuard displayGuard(displayLost, context);
        WebViewDialog dialog;
        return dialog.show(message) == 0 ? 0 : -1;
    } catch (...) {
        return -1;
    }
}
