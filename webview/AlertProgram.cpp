// The alert program: shows the windowed launcher's error text in the HTML alert, in a
// process of its own, and tells the launcher how the alert ended (AlertProgram.h). It owns
// its whole process, so the toolkit may take what it takes of one; every way the alert
// cannot stay ends the process at once, with the text written out, so that no exit handler
// of the toolkit's libraries runs after a lost display.
#include "AlertProgram.h"
#include "StackLimit.h"
#include "WebViewDialog.h"
#include "WriteAll.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// The toolkit, the threads it starts and the web engine's processes, which inherit the
// limit, are written for the soft stack limit most systems start programs with; under a
// limit of a few pages they overflow it or hang.
constexpr uint64_t TOOLKIT_STACK = uint64_t(8) << 20;

// The text with its line end, for the ends that write it, in one write: the web engine's
// processes share standard error and write their own lines there.
std::string line;
// The first end to come writes the text; a fault met on the way out adds nothing.
std::atomic_flag ending = ATOMIC_FLAG_INIT;

bool readText(std::string& text)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(ALERT_CHANNEL, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (got == 0) {
            return true;
        } else if (errno != EINTR) {
            return false;
        }
    }
}

void answer(char outcome)
{
    while (send(ALERT_CHANNEL, &outcome, 1, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void endNotShown()
{
    if (!ending.test_and_set()) {
        writeAll(STDERR_FILENO, line.data(), line.size());
        answer(ALERT_TEXT_WRITTEN);
    }
    _exit(1);
}

// A fault ends the alert as one that could not be shown: the GL library, for one, crashes
// on the answers of an X server that has just gone away while GDK probes OpenGL. The
// launcher's own process may be ending on the same loss (the program's toolkit lost that
// server too), so the text is written here.
void onFault(int)
{
    endNotShown();
}

void catchFaults()
{
    // Room for the handler when the fault is the stack's own end.
    static char alternateStack[1 << 16];
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = &onFault;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP}) {
        sigaction(fault, &action, nullptr);
    }
}

// Xlib ends the process once this returns; GDK's own handler says so on standard error.
int onLostXDisplay(Display*)
{
    endNotShown();
}

// The lines GDK's Wayland backend logs just before it ends the process with _exit(1).
bool tellsOfLostCompositor(const GLogField* fields, gsize count)
{
    const char* domain = "";
    const char* message = "";
    for (gsize i = 0; i < count; ++i) {
        if (fields[i].length >= 0) {
            continue;
        }
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
            domain = static_cast<const char*>(fields[i].value);
        } else if (std::strcmp(fields[i].key, "MESSAGE") == 0) {
            message = static_cast<const char*>(fields[i].value);
        }
    }
    if (std::strcmp(domain, "Gdk") != 0) {
        return false;
    }
    const std::string text = message;
    const std::string dispatching = " dispatching to Wayland display.";
    return text.rfind("Error reading events from display:", 0) == 0 || text.rfind("Error flushing display:", 0) == 0
        || text.rfind("Lost connection to Wayland compositor.", 0) == 0
        || (text.rfind("Error ", 0) == 0 && text.size() > dispatching.size()
            && text.compare(text.size() - dispatching.size(), dispatching.size(), dispatching) == 0);
}

// A fatal error stops the process once it is logged (WebKit's, when its web process dies
// at its start), and GDK ends it after a lost compositor: either way the alert cannot stay.
GLogWriterOutput writeLog(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data)
{
    if ((level & G_LOG_LEVEL_ERROR) != 0 || tellsOfLostCompositor(fields, count)) {
        endNotShown();
    }
    return g_log_writer_default(level, fields, count, data);
}

// The launcher's process has ended while the alert is up (the program ended it): the text
// was not shown for good, and no one is left to answer.
gboolean onLauncherGone(gint, GIOCondition, gpointer)
{
    if (!ending.test_and_set()) {
        writeAll(STDERR_FILENO, line.data(), line.size());
    }
    _exit(1);
}

}

int main(int argc, char** argv)
{
    // Nothing this process starts may hold the launcher's channel: it tells the launcher
    // of this process's end.
    if (fcntl(ALERT_CHANNEL, F_SETFD, FD_CLOEXEC) != 0) {
        static const char usage[] = "The alert program is started by the windowed launcher beside it.\n";
        (void)!write(STDERR_FILENO, usage, sizeof usage - 1);
        return 2;
    }
    std::string text;
    if (!readText(text)) {
        return 1;
    }
    // The text ends at a zero byte, in the window as on standard error.
    text.resize(std::strlen(text.c_str()));
    line = text + '\n';
    catchFaults();
    StackLimit::widenForTheRestOfTheProcess(TOOLKIT_STACK);
    if (argc > 1 && argv[1][0] != '\0') {
        g_set_prgname(argv[1]);
    }
    g_log_set_writer_func(&writeLog, nullptr, nullptr);
    // GDK puts its own handler in place when its X11 display class is first set up; set up
    // now, it leaves this one in force.
    g_type_class_ref(GDK_TYPE_X11_DISPLAY);
    XSetIOErrorHandler(&onLostXDisplay);
    g_unix_fd_add(ALERT_CHANNEL, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR), &onLauncherGone, nullptr);

    WebViewDialog dialog;
    if (dialog.show(text) != 0) {
        endNotShown();
    }
    // The window goes with the process, at once.
    answer(ALERT_CLOSED);
    _exit(0);
}
