// The test programs' JNI library (guitest.app.Natives): it takes GLib's log writer and logs
// through GLib as a program's own native code would, leaves work for the process's exit
// handlers, tells and sets what a process holds of its own (signal actions, the C locale, Xlib's
// error handlers, a reaper of its children). GLib and Xlib are opened only when a call needs
// them, never linked: a program that has not called yet has neither in its process.
#include <jni.h>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// GLib's declarations, as its headers make them.
using GLogLevelFlags = int;
enum GLogWriterOutput { G_LOG_WRITER_UNHANDLED = 0, G_LOG_WRITER_HANDLED = 1 };
struct GLogField {
    const char* key;
    const void* value;
    ssize_t length;
};
using GLogWriterFunc = GLogWriterOutput (*)(GLogLevelFlags, const GLogField*, size_t, void*);
using SetWriterFunc = void (*)(GLogWriterFunc, void*, void (*)(void*));
using WriterDefault = GLogWriterOutput (*)(GLogLevelFlags, const GLogField*, size_t, void*);
using LogStructuredArray = void (*)(GLogLevelFlags, const GLogField*, size_t);
const GLogLevelFlags G_LOG_LEVEL_MESSAGE = 1 << 5;

void* glibFunction(JNIEnv* env, const char* name)
{
    static void* glib = nullptr;
    if (glib == nullptr) {
        glib = dlopen("libglib-2.0.so.0", RTLD_NOW);
    }
    void* function = glib != nullptr ? dlsym(glib, name) : nullptr;
    if (function == nullptr) {
        env->ThrowNew(env->FindClass("java/lang/UnsatisfiedLinkError"), name);
    }
    return function;
}

std::string text(JNIEnv* env, jstring value)
{
    const char* chars = env->GetStringUTFChars(value, nullptr);
    std::string copy(chars);
    env->ReleaseStringUTFChars(value, chars);
    return copy;
}

// One write per line, so that lines of several threads do not mix.
void appendLine(const std::string& file, const std::string& line)
{
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    const std::string whole = line + "\n";
    // A failed write shows as a missing line in the record.
    const ssize_t written = write(fd, whole.data(), whole.size());
    (void)written;
    close(fd);
}

std::string fieldText(const GLogField& field)
{
    const char* value = static_cast<const char*>(field.value);
    if (value == nullptr) {
        return {};
    }
    return field.length < 0 ? std::string(value) : std::string(value, static_cast<size_t>(field.length));
}

std::string writerRecord;
WriterDefault writeAsGlibDoes = nullptr;

// Every line GLib hands over goes to the record as "glib <domain>: <message>", then on to
// GLib's default writer.
GLogWriterOutput recordLine(GLogLevelFlags level, const GLogField* fields, size_t count, void* data)
{
    std::string domain;
    std::string message;
    for (size_t i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
            domain = fieldText(fields[i]);
        } else if (std::strcmp(fields[i].key, "MESSAGE") == 0) {
            message = fieldText(fields[i]);
        }
    }
    appendLine(writerRecord, "glib " + domain + ": " + message);
    return writeAsGlibDoes(level, fields, count, data);
}

// Flushed only by its destructor, among the process's exit handlers.
std::ofstream unflushed;

std::string exitRecord;
std::string exitLine;

void appendExitLine()
{
    appendLine(exitRecord, exitLine);
}

}

extern "C" JNIEXPORT void JNICALL Java_guitest_app_Natives_takeLogWriter(JNIEnv* env, jclass, jstring record)
{
    const auto setWriter = reinterpret_cast<SetWriterFunc>(glibFunction(env, "g_log_set_writer_func"));
    const auto writerDefault = reinterpret_cast<WriterDefault>(glibFunction(env, "g_log_writer_default"));
    if (setWriter == nullptr || writerDefault == nullptr) {
        return;
    }
    writerRecord = text(env, record);
    writeAsGlibDoes = writerDefault;
    setWriter(&recordLine, nullptr, nullptr);
}

extern "C" JNIEXPORT void JNICALL Java_guitest_app_Natives_log(JNIEnv* env, jclass, jstring domain, jstring message)
{
    const auto log = reinterpret_cast<LogStructuredArray>(glibFunction(env, "g_log_structured_array"));
    if (log == nullptr) {
        return;
    }
    const std::string domainText = text(env, domain);
    const std::string messageText = text(env, message);
    // As g_message logs: PRIORITY 5 is the syslog level GLib gives messages.
    const GLogField fields[] = {
        {"PRIORITY", "5", -1},
        {"GLIB_DOMAIN", domainText.c_str(), -1},
        {"MESSAGE", messageText.c_str(), -1},
    };
    log(G_LOG_LEVEL_MESSAGE, fields, sizeof fields / sizeof fields[0]);
}

// Writes `size` bytes to `file` through the static stream: all but the last `tail` bytes in
// pieces too large for the stream's buffer, which go out at once, the tail in small pieces
// that stay in the buffer.
extern "C" JNIEXPORT void JNICALL Java_guitest_app_Natives_writeWithUnflushedTail(
    JNIEnv* env, jclass, jstring file, jlong size, jint tail)
{
    unflushed.open(text(env, file), std::ios::binary | std::ios::trunc);
    const std::string large(64 * 1024, 'd');
    const std::string small(500, 't');
    jlong left = size - tail;
    while (left > 0) {
        const jlong piece = left < static_cast<jlong>(large.size()) ? left : static_cast<jlong>(large.size());
        unflushed.write(large.data(), static_cast<std::streamsize>(piece));
        left -= piece;
    }
    left = tail;
    while (left > 0) {
        const jlong piece = left < static_cast<jlong>(small.size()) ? left : static_cast<jlong>(small.size());
        unflushed.write(small.data(), static_cast<std::streamsize>(piece));
        left -= piece;
    }
    if (!unflushed) {
        env->ThrowNew(env->FindClass("java/io/IOException"), "the stream failed");
    }
}

extern "C" JNIEXPORT void JNICALL Java_guitest_app_Natives_appendAtExit(JNIEnv* env, jclass, jstring record, jstring line)
{
    exitRecord = text(env, record);
    exitLine = text(env, line);
    if (std::atexit(&appendExitLine) != 0) {
        env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), "atexit failed");
    }
}

// --- what the process holds of its own -----------------------------------------------------

namespace {

void throwNew(JNIEnv* env, const char* className, const std::string& message)
{
    env->ThrowNew(env->FindClass(className), message.c_str());
}

// Xlib's functions the program uses, from the library opened on the first call.
struct Xlib {
    Display* (*openDisplay)(const char*) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    XIOErrorHandler (*setIOErrorHandler)(XIOErrorHandler) = nullptr;
    int (*mapWindow)(Display*, Window) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    int (*nextEvent)(Display*, XEvent*) = nullptr;
};

Xlib xlib;
Display* ownDisplay = nullptr;
std::string xRecord;

template <typename Function>
bool xFunction(JNIEnv* env, void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) {
        throwNew(env, "java/lang/UnsatisfiedLinkError", name);
    }
    return function != nullptr;
}

bool loadXlib(JNIEnv* env)
{
    if (xlib.nextEvent != nullptr) {
        return true;
    }
    void* library = dlopen("libX11.so.6", RTLD_NOW);
    if (library == nullptr) {
        throwNew(env, "java/lang/UnsatisfiedLinkError", dlerror());
        return false;
    }
    Xlib found;
    if (!xFunction(env, library, "XOpenDisplay", found.openDisplay)
        || !xFunction(env, library, "XSetErrorHandler", found.setErrorHandler)
        || !xFunction(env, library, "XSetIOErrorHandler", found.setIOErrorHandler)
        || !xFunction(env, library, "XMapWindow", found.mapWindow)
        || !xFunction(env, library, "XSync", found.sync)
        || !xFunction(env, library, "XNextEvent", found.nextEvent)) {
        return false;
    }
    xlib = found;
    return true;
}

int recordXError(Display*, XErrorEvent* event)
{
    appendLine(xRecord, "x error " + std::to_string(event->error_code) + " request "
        + std::to_string(event->request_code));
    return 0;
}

// Xlib ends the process once this returns.
int recordXIOError(Display*)
{
    appendLine(xRecord, "x I/O error");
    return 0;
}

std::atomic<long> sigchldHandled { 0 };
std::atomic<long> childrenReaped { 0 };

// As a program that never leaves a zombie does: every child that has ended, whoever started it.
void reapEveryChild(int)
{
    const int saved = errno;
    ++sigchldHandled;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
        ++childrenReaped;
    }
    errno = saved;
}

}

extern "C" JNIEXPORT void JNICALL Java_guitest_app_Natives_useCLocale(JNIEnv* env, jclass)
{
    if (std::setlocale(LC_ALL, "C") == nullptr) {
        throwNew(env, "java/lang/IllegalStateException", "setlocale failed");
    }
}

extern "C" JNIEXPORT jstring JNICALL Java_guitest_app_Natives_locale(JNIEnv* env, jclass)
{
    const char* name = std::setlocale(LC_ALL, nullptr);
    return env->NewStringUTF(name != nullptr ? name : "(none)");
}

extern "C" JNIEXPORT jstring JNICALL Java_guitest_app_Natives_signalActions(JNIEnv* env, jclass)
{
    std::string actions;
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction action;
        // The C library keeps a couple of real-time signals to itself and refuses to tell them.
        if (sigaction(sig, nullptr, &action) != 0) {
            continue;
        }
        const void* handler = (action.sa_flags & SA_SIGINFO) != 0
            ? reinterpret_cast<const void*>(action.sa_sigaction)
            : reinterpret_cast<const void*>(action.sa_handler);
        if (action.sa_handler == SIG_DFL) {
            continue;
        }
        char item[96];
        if (action.sa_handler == SIG_IGN) {
            std::snprintf(item, sizeof item, "%d=ignored", sig);
        } else {
            std::snprintf(item, sizeof item, "%d=%p/%#x", sig, handler, static_cast<unsigned>(action.sa_flags));
        }
        actions += (actions.empty() ? "" : " ") + std::string(item);
    }
    return env->NewStringUTF(actions.c_str());
}

extern "C" JNIEXPORT void JNICALL Java_guitest_app_Natives_ignoreSignal(JNIEnv* env, jclass, jint sig)
{
    if (std::signal(sig, SIG_IGN) == SIG_ERR) {
        throwNew(env, "java/lang/IllegalStateException", "signal failed");
    }
}

extern "C" JNIEXPORT void JNICALL Java_guitest_app_Natives_takeXHandlers(JNIEnv* env, jclass, jstring record)
{
    if (!loadXlib(env)) {
        return;
    }
    xRecord = text(env, record);
    ownDisplay = xlib.openDisplay(nullptr);
    if (ownDisplay == nullptr) {
        throwNew(env, "java/lang/IllegalStateException", "cannot open the display");
        return;
    }
    xlib.setErrorHandler(&recordXError);
    xlib.setIOErrorHandler(&recordXIOError);
}

extern "C" JNIEXPORT jstring JNICALL Java_guitest_app_Natives_xHandlers(JNIEnv* env, jclass)
{
    if (!loadXlib(env)) {
        return nullptr;
    }
    // Each setter tells the handler in place; the one found is put back.
    const XErrorHandler error = xlib.setErrorHandler(&recordXError);
    xlib.setErrorHandler(error);
    const XIOErrorHandler io = xlib.setIOErrorHandler(&recordXIOError);
    xlib.setIOErrorHandler(io);
    const std::string handlers = std::string("error handler ") + (error == &recordXError ? "own" : "another")
        + ", I/O error handler " + (io == &recordXIOError ? "own" : "another");
    return env->NewStringUTF(handlers.c_str());
}

// Maps the window None on the program's connection: the server answers BadWindow, which Xlib
// hands to the error handler in place before XSync returns.
extern "C" JNIEXPORT void JNICALL Java_guitest_app_Natives_provokeXError(JNIEnv* env, jclass)
{
    if (ownDisplay == nullptr) {
        throwNew(env, "java/lang/IllegalStateException", "no connection of the program's");
        return;
    }
    xlib.mapWindow(ownDisplay, None);
    xlib.sync(ownDisplay, False);
}

// Never returns: once the server has gone, the I/O error handler runs and Xlib ends the process.
extern "C" JNIEXPORT void JNICALL Java_guitest_app_Natives_waitForXEvents(JNIEnv* env, jclass)
{
    if (ownDisplay == nullptr) {
        throwNew(env, "java/lang/IllegalStateException", "no connection of the program's");
        return;
    }
    XEvent event;
    for (;;) {
        xlib.nextEvent(ownDisplay, &event);
    }
}

extern "C" JNIEXPORT void JNICALL Java_guitest_app_Natives_reapEveryChild(JNIEnv* env, jclass, jboolean byTheKernel)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = &reapEveryChild;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP | (byTheKernel ? SA_NOCLDWAIT : 0);
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGCHLD, &action, nullptr) != 0) {
        throwNew(env, "java/lang/IllegalStateException", "sigaction failed");
    }
}

extern "C" JNIEXPORT jstring JNICALL Java_guitest_app_Natives_reaperCounts(JNIEnv* env, jclass)
{
    const std::string counts = "SIGCHLD handled " + std::to_string(sigchldHandled.load()) + ", children reaped "
        + std::to_string(childrenReaped.load());
    return env->NewStringUTF(counts.c_str());
}
