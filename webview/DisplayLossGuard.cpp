#include "DisplayLossGuard.h"

#include "ToolkitStartFaultGuard.h"

#include <gdk/gdkx.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

namespace {

std::atomic<AlertDisplayLost> lostDisplayEnd{nullptr};
std::atomic<void*> lostDisplayContext{nullptr};

// Never returns: the toolkit would end the process next. A second loss while the
// launcher ends (a library touching the display on the way out) ends the process at
// once.
[[noreturn]] void endOnLostDisplay()
{
    static std::atomic<bool> handedOver{false};
    ToolkitStartFaultGuard::standDown();
    const AlertDisplayLost end = lostDisplayEnd.load();
    if (end != nullptr && !handedOver.exchange(true)) {
        end(lostDisplayContext.load());
    }
    _exit(1);
}

int endOnLostX11Display(Display*)
{
    endOnLostDisplay();
}

std::string fieldText(const GLogField& field)
{
    const char* value = static_cast<const char*>(field.value);
    if (value == nullptr) {
        return {};
    }
    return field.length < 0 ? std::string(value) : std::string(value, static_cast<std::size_t>(field.length));
}

bool startsWith(const std::string& text, const char* start)
{
    return text.compare(0, std::strlen(start), start) == 0;
}

bool endsWith(const std::string& text, const char* end)
{
    const std::size_t size = std::strlen(end);
    return text.size() >= size && text.compare(text.size() - size, size, end) == 0;
}

// The lines GDK's Wayland backend writes just before it calls _exit(1).
bool tellsOfLostWaylandCompositor(const GLogField* fields, gsize count)
{
    std::string domain;
    std::string message;
    for (gsize i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
            domain = fieldText(fields[i]);
        } else if (std::strcmp(fields[i].key, "MESSAGE") == 0) {
            message = fieldText(fields[i]);
        }
    }
    return domain == "Gdk"
        && (startsWith(message, "Error reading events from display:")
            || startsWith(message, "Error flushing display:")
            || startsWith(message, "Lost connection to Wayland compositor.")
            || (startsWith(message, "Error ") && endsWith(message, " dispatching to Wayland display.")));
}

// Every other line is written as GLib writes it by default.
GLogWriterOutput writeToolkitLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    if (lostDisplayEnd.load() != nullptr && tellsOfLostWaylandCompositor(fields, count)) {
        endOnLostDisplay();
    }
    return g_log_writer_default(level, fields, count, data);
}

// GDK logs the loss of its Wayland compositor through GLib's structured log, which no
// handler sees: only the writer does. GLib takes one writer per process and for good,
// so it stays in place after the alert, passing every line on while no alert is up.
void takeToolkitLog()
{
    static bool taken = false;
    if (!taken) {
        taken = true;
        g_log_set_writer_func(&writeToolkitLog, nullptr, nullptr);
    }
}

}

DisplayLossGuard::DisplayLossGuard(AlertDisplayLost lost, void* context)
{
    // GDK puts its own handler in place when its X11 display class is first set up,
    // just after the connection is made; set up now, it leaves ours in force.
    displayClass = g_type_class_ref(GDK_TYPE_X11_DISPLAY);
    lostDisplayContext = context;
    lostDisplayEnd = lost;
    previous = XSetIOErrorHandler(&endOnLostX11Display);
    takeToolkitLog();
}

DisplayLossGuard::~DisplayLossGuard()
{
    XSetIOErrorHandler(previous);
    lostDisplayEnd = nullptr;
    lostDisplayContext = nullptr;
    g_type_class_unref(displayClass);
}
