#pragma once

#include <X11/Xlib.h>
#include <glib.h>

// Puts the launcher's end (AlertEnd) in place of the toolkit's own for the time the alert
// is up, from before the toolkit opens the display: the display may go away at any
// moment. The toolkit ends the process itself when it loses its display: Xlib once its
// I/O error handler returns, GDK's Wayland backend (with _exit) once it has logged the
// loss. On X, Xlib's handler tells of the loss. On Wayland the guard watches the
// compositor's connection, and hears GDK's log line when GLib's log writer, which GLib
// gives out once per process, was free to take: only when GLib was not in the process
// before the alert brought it in can no one else have taken it.
class DisplayLossGuard {
public:
    explicit DisplayLossGuard(bool glibLoadedBefore);
    ~DisplayLossGuard();
    DisplayLossGuard(const DisplayLossGuard&) = delete;
    DisplayLossGuard& operator=(const DisplayLossGuard&) = delete;

    // Once the toolkit has opened its display: on Wayland, the watch on its connection.
    void watchOpenedDisplay();

private:
    bool glibLoadedBefore;
    gpointer displayClass;
    XIOErrorHandler previous;
    GSource* connectionWatch = nullptr;
};
