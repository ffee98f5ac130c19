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

// The error being shown, for the module to end when the alert's display goes away.
struct ShownError {
    const std::string& text;
    const std::function<void()>& beforeEnd;
    const std::string& debugFile;
};

// Called from inside Xlib's I/O error handler, which must not return (or from GDK's
// log line of a lost Wayland compositor, after which GDK ends the process): the error
// ends here as it would after a closed window, with the text on standard error, the
// JVM's shutdown and its hooks. Xlib holds the display's lock meanwhile, so the
// libraries' exit handlers are skipped: the GL library's joins its worker threads, and
// one of them may be waiting for that lock.
void endOnLostDisplay(void* context) noexcept
{
    const ShownError& error = *static_cast<const ShownError*>(context);
    writeToStandardError(error.text);
    Debug::displayMessage(error.debugFile, "The alert window lost its display; the message goes to standard error");
    ErrHandler::endShownErrorAtOnce(error.beforeEnd);
}

// True when the alert was shown and closed by the user; otherwise `why` says what
// stood in the way.
bool showAlert(ShownError& error, std::string& why)
{
    if (dlopen(GTK2_LIBRARY, RTLD_LAZY | RTLD_NOLOAD) != nullptr) {
        why = std::string("The alert window cannot be shown: GTK 2 (") + GTK2_LIBRARY
            + ") is already loaded in the process";
        return false;
    }
    StackLimit::widenForTheRestOfTheProcess(TOOLKIT_STACK);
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
    if (show(error.text.c_str(), &endOnLostDisplay, &error) != 0) {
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
        ShownError error{text, beforeEnd, s_debugFile};
        if (showAlert(error, why)) {
            return;
        }
        Debug::displayMessage(s_debugFile, why + "; the message goes to standard error");
    } catch (...) {
    }
    writeToStandardError(text);
}
