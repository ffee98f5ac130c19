// The windowed launcher shows its errors in the HTML alert. The window libraries
// are opened only here, when there is an error to show, so a launch that succeeds
// never pays for loading them; when they cannot be loaded or no display can be
// opened, or its X server goes away while it is open, the text goes to standard error
// so that it is never lost.
#include "ErrHandler.h"

#include "AlertModule.h"
#include "BrokenPipeGuard.h"
#include "Debug.h"
#include "LibraryFile.h"
#include "PathText.h"
#include "StackLimit.h"

#include <dlfcn.h>

#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace {

// Swing's GTK look-and-feel loads GTK 2 into the process; GTK 3 cannot start beside it
// (their type names clash and its initialisation never returns).
const char* const GTK2_LIBRARY = "libgtk-x11-2.0.so.0";

// The toolkit and the threads it starts need the stack they get under the soft limit
// most systems start programs with; under a limit of a few pages they overflow it.
const uint64_t TOOLKIT_STACK = uint64_t(8) << 20;

// The module lies beside the file that was started, wherever it was started from.
std::string executableFolder()
{
    try {
        return PathText::parent(PathText::runningExecutable());
    } catch (...) {
        return ".";
    }
}

std::string loaderError()
{
    const char* why = dlerror();
    return why != nullptr ? why : "no reason given";
}

// One write for the text and its line end: standard error is unbuffered, and the
// alert's page process writes its own lines to the same standard error (when the
// display goes away, say), which would otherwise land between the two.
void writeToStandardError(const std::string& text)
{
    const BrokenPipeGuard guard;
    const std::string line = std::string(text.c_str()) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The error being shown, for the module to write and end when the alert cannot stay.
struct ShownError {
    const std::string& text;
    const std::function<void()>& beforeEnd;
    const std::string& debugFile;
    // The text reaches standard error once, whichever thread gets there first.
    std::once_flag written;
};

void writeShownText(void* context) noexcept
{
    ShownError& error = *static_cast<ShownError*>(context);
    try {
        std::call_once(error.written, [&error] { writeToStandardError(error.text); });
    } catch (...) {
    }
}

// Called on the alert's thread from inside the library that met the loss (Xlib's I/O
// error handler, which must not return, or GDK's Wayland backend, which ends the process
// next): the error ends here as it would after a closed window, with the text on
// standard error, the JVM's shutdown, its hooks and the libraries' exit handlers.
void endOnLostDisplay(void* context) noexcept
{
    ShownError& error = *static_cast<ShownError*>(context);
    writeShownText(context);
    Debug::displayMessage(error.debugFile, "The alert window lost its display; the message goes to standard error");
    ErrHandler::endShownError(error.beforeEnd);
}

bool alreadyLoaded(const char* library)
{
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle);
    return true;
}

// True when the alert was shown and closed by the user; otherwise `why` says what
// stood in the way.
bool showAlert(ShownError& error, std::string& why)
{
    if (alreadyLoaded(GTK2_LIBRARY)) {
        why = std::string("The alert window cannot be shown: GTK 2 (") + GTK2_LIBRARY
            + ") is already loaded in the process";
        return false;
    }
    StackLimit::widenForTheRestOfTheProcess(TOOLKIT_STACK);
    // The program may hold what GLib gives out once per process only when GLib was loaded
    // before the alert's module brings it in.
    const bool glibLoadedBefore = alreadyLoaded("libglib-2.0.so.0");
    const std::string module = executableFolder() + "/" + ALERT_MODULE_FILE;
    std::string reason;
    void* handle = LibraryFile::load(module, RTLD_NOW | RTLD_LOCAL, reason);
    if (handle == nullptr) {
        why = "Could not load the alert module " + module + ": " + reason;
        return false;
    }
    const auto show = reinterpret_cast<AlertEntry>(dlsym(handle, ALERT_ENTRY_SYMBOL));
    if (show == nullptr) {
        why = "The alert module " + module + " has no " + ALERT_ENTRY_SYMBOL + ": " + loaderError();
        return false;
    }
    const AlertLauncherHooks hooks{&writeShownText, &endOnLostDisplay, &error, glibLoadedBefore};
    const int shown = show(error.text.c_str(), &hooks);
    if (shown == ALERT_TOOLKIT_BUSY) {
        why = "The alert window cannot be shown: another thread of the program runs the toolkit's main loop";
        return false;
    }
    if (shown != 0) {
        why = "The alert window could not be shown or ended before it was closed";
        return false;
    }
    return true;
}

}

void ErrHandler::display(const std::string& text, const std::function<void()>& beforeEnd)
{
    try {
        std::string why;
        ShownError error{text, beforeEnd, s_debugFile, {}};
        if (showAlert(error, why)) {
            return;
        }
        Debug::displayMessage(s_debugFile, why + "; the message goes to standard error");
        writeShownText(&error);
        return;
    } catch (...) {
    }
    writeToStandardError(text);
}
