#pragma once

#include "AlertModule.h"

#include <X11/Xlib.h>
#include <glib.h>

// Puts the launcher's end in place of the toolkit's own for the time the alert is up,
// from before the toolkit opens the display: the display may go away at any moment.
// The toolkit ends the process itself when it loses its display: Xlib once its I/O
// error handler returns, GDK's Wayland backend (with _exit) once it has logged the
// loss. Either way `lost` runs first, on the thread that met the loss.
class DisplayLossGuard {
public:
    DisplayLossGuard(AlertDisplayLost lost, void* context);
    ~DisplayLossGuard();
    DisplayLossGuard(const DisplayLossGuard&) = delete;
    DisplayLossGuard& operator=(const DisplayLossGuard&) = delete;

private:
    gpointer displayClass;
    XIOErrorHandler previous;
};
