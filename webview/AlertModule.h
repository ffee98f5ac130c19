#pragma once

// The boundary between the windowed launcher and its alert module, which the launcher
// opens with dlopen only when it has an error to show. Both sides take the file names,
// the entry's symbol and its types from here.

// Each word size has a module of its own, so that one application folder can ship the
// windowed launchers of both.
constexpr const char* ALERT_MODULE_FILE_64 = "launcher-webview.so";
constexpr const char* ALERT_MODULE_FILE_32 = "launcher-webview32.so";
constexpr const char* ALERT_MODULE_FILE = sizeof(void*) == 8 ? ALERT_MODULE_FILE_64 : ALERT_MODULE_FILE_32;

// What the launcher lends the module for the time its alert is up. The alert shares the
// process with the Java program, so the display can go away under it, or the program can
// end the process, at any moment and on any thread.
struct AlertLauncherHooks {
    // Writes the text, and its line end, to standard error. Safe on any thread: the first
    // call writes it, every other one returns once it has been written.
    void (*writeText)(void* context) noexcept;
    // The launcher's end once the alert has lost its display: the text on standard error,
    // the JVM's shutdown, the process's exit. Never returns; the module calls it only on
    // the thread that called webview_show_alert.
    void (*endAfterLostDisplay)(void* context) noexcept;
    void* context;
    // GLib was in the process before the module brought it in: the program may hold what
    // GLib keeps once per process (its log writer).
    bool glibLoadedBefore;
};

// Shows the text in the alert window and returns 0 once the user has closed it. Any
// other result means the text was not shown for good: ALERT_TOOLKIT_BUSY when another
// thread of the program runs the toolkit's main loop, -1 otherwise (no display, the page
// could not be shown or its process ended first); the launcher then writes the text to
// standard error. A lost display ends through the hooks (when given) instead of
// returning. Nothing is thrown across it.
extern "C" int webview_show_alert(const char* text, const AlertLauncherHooks* hooks) noexcept;

constexpr int ALERT_TOOLKIT_BUSY = -2;

constexpr const char* ALERT_ENTRY_SYMBOL = "webview_show_alert";
using AlertEntry = decltype(&webview_show_alert);
