#pragma once

// The boundary between the windowed launcher and its alert module, which the launcher
// opens with dlopen only when it has an error to show. Both sides take the file names,
// the entry's symbol and its type from here.

// Each word size has a module of its own, so that one application folder can ship the
// windowed launchers of both.
constexpr const char* ALERT_MODULE_FILE_64 = "launcher-webview.so";
constexpr const char* ALERT_MODULE_FILE_32 = "launcher-webview32.so";
constexpr const char* ALERT_MODULE_FILE = sizeof(void*) == 8 ? ALERT_MODULE_FILE_64 : ALERT_MODULE_FILE_32;

// Called by the module, and never returning, when the X server goes away under the open
// alert: Xlib ends the process as soon as its I/O error handler returns, so the launcher
// takes over from inside it, writes the text to standard error and ends the process as
// after a closed window. `context` is the one the launcher handed to the entry.
using AlertDisplayLost = void (*)(void* context) noexcept;

// Shows the text in the alert window and returns 0 once the user has closed it. Any
// other result means the text was not shown for good (no display, the page could not be
// shown or its process ended first): the launcher then writes it to standard error.
// A lost display calls `displayLost` (when not null) instead of returning. Nothing is
// thrown across it.
extern "C" int webview_show_alert(const char* text, AlertDisplayLost displayLost, void* context) noexcept;

constexpr const char* ALERT_ENTRY_SYMBOL = "webview_show_alert";
using AlertEntry = decltype(&webview_show_alert);
