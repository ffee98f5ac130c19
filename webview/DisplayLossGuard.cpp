#include "DisplayLossGuard.h"

#include "AlertEnd.h"

#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <poll.h>
#include <wayland-client.h>

#include <cstring>
#include <string>

namespace {

int endOnLostX11Display(Display* display)
{
    AlertEnd::displayLost(display);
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

// Only the alert's thread runs the alert's display: the same line logged on another
// thread (the program's) tells of something else. Every other line is written as GLib
// writes it by default.
GLogWriterOutput writeToolkitLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    if (AlertEnd::onAlertThread() && tellsOfLostWaylandCompositor(fields, count)) {
        AlertEnd::displayLost(nullptr);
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

// A watch on the compositor's connection that comes before GDK's own source in every
// iteration of the alert's loop: it sees the connection hung up before GDK flushes to it
// or reads from it, either of which would end the process.
struct ConnectionWatch {
    GSource source;
    GPollFD connection;
};

bool hungUp(int fd)
{
    pollfd probe = {fd, 0, 0};
    return poll(&probe, 1, 0) == 1 && (probe.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

gboolean prepareWatch(GSource* source, gint* timeout)
{
    *timeout = -1;
    if (hungUp(reinterpret_cast<ConnectionWatch*>(source)->connection.fd)) {
        AlertEnd::displayLost(nullptr);
    }
    return FALSE;
}

gboolean checkWatch(GSource* source)
{
    if ((reinterpret_cast<ConnectionWatch*>(source)->connection.revents & (G_IO_HUP | G_IO_ERR | G_IO_NVAL)) != 0) {
        AlertEnd::displayLost(nullptr);
    }
    return FALSE;
}

gboolean dispatchWatch(GSource*, GSourceFunc, gpointer)
{
    return G_SOURCE_CONTINUE;
}

GSourceFuncs CONNECTION_WATCH_FUNCS = {&prepareWatch, &checkWatch, &dispatchWatch, nullptr, nullptr, nullptr};

GSource* watchConnection(int fd)
{
    GSource* source = g_source_new(&CONNECTION_WATCH_FUNCS, sizeof(ConnectionWatch));
    ConnectionWatch* watch = reinterpret_cast<ConnectionWatch*>(source);
    watch->connection.fd = fd;
    watch->connection.events = G_IO_HUP | G_IO_ERR;
    watch->connection.revents = 0;
    g_source_add_poll(source, &watch->connection);
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_attach(source, nullptr);
    return source;
}

}

DisplayLossGuard::DisplayLossGuard(bool glibLoadedBefore)
    : glibLoadedBefore(glibLoadedBefore)
{
    // GDK puts its own handler in place when its X11 display class is first set up,
    // just after the connection is made; set up now, it leaves ours in force.
    displayClass = g_type_class_ref(GDK_TYPE_X11_DISPLAY);
    previous = XSetIOErrorHandler(&endOnLostX11Display);
}

DisplayLossGuard::~DisplayLossGuard()
{
    if (connectionWatch != nullptr) {
        g_source_destroy(connectionWatch);
        g_source_unref(connectionWatch);
    }
    XSetIOErrorHandler(previous);
    g_type_class_unref(displayClass);
}

void DisplayLossGuard::watchOpenedDisplay()
{
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_WAYLAND_DISPLAY(display) || connectionWatch != nullptr) {
        return;
    }
    connectionWatch = watchConnection(wl_display_get_fd(gdk_wayland_display_get_wl_display(display)));
    if (!glibLoadedBefore) {
        takeToolkitLog();
    }
}
