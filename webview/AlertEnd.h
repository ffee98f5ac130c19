#pragma once

#include "AlertModule.h"

#include <X11/Xlib.h>
#include <glib.h>

#include <string>

// The alert on the thread that shows it, and the launcher's end once its display is gone.
// The loss can be met on any thread that talks to a display (Xlib's I/O error handler
// serves the whole process, and the program's own toolkit shares it), but the end can run
// only on the alert's thread: the JVM is shut down from there, and a thread of the JVM's
// cannot destroy it. A loss met elsewhere writes the text and hands the end over.
class AlertEnd {
public:
    // For the time the alert is up on the calling thread; `hooks` may be null (no end of
    // the launcher's: the text is written here and the process ends at once).
    AlertEnd(const std::string& text, const AlertLauncherHooks* hooks);
    ~AlertEnd();
    AlertEnd(const AlertEnd&) = delete;
    AlertEnd& operator=(const AlertEnd&) = delete;

    // A lost display met on the calling thread, from inside the library that met it;
    // `xDisplay` is the Xlib connection whose I/O error handler runs (null otherwise).
    // Never returns.
    [[noreturn]] static void displayLost(Display* xDisplay);

    static bool up();
    static bool onAlertThread();
    // The end after a lost display has begun on the alert's thread.
    static bool ending();
    // The text to standard error, once whichever thread asks.
    static void writeText();
    // Runs `task` on the alert's thread at its loop's next turn, before the toolkit's own
    // sources; called from any thread.
    static void runOnAlertThread(GSourceFunc task);

private:
    // Hands the end to the alert's thread from another one, and waits for the process to end.
    [[noreturn]] static void endOnAlertThread();
};
