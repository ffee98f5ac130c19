// The test programs' JNI library (guitest.app.Natives): it takes GLib's log writer and logs
// through GLib as a program's own native code would, and leaves work for the process's exit
// handlers. GLib is opened only when a call needs it, never linked: a program that has not
// called yet has no GLib in its process.
#include <jni.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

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
