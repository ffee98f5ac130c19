// The JNI library of guitest.app.ExitWork: work for the process's exit handlers, as a library
// that writes out what it holds when the process ends. An atexit handler and the destructor of
// a static object each wait a given time, then append a line to the record; nothing but the
// process's own end (exit) runs them.
#include <jni.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// One write per line, so that lines of several threads do not mix.
void appendLine(const std::string& file, const char* line)
{
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    const std::string whole = std::string(line) + "\n";
    // A failed write shows as a missing line in the record.
    const ssize_t written = write(fd, whole.data(), whole.size());
    (void)written;
    close(fd);
}

// The whole time, whatever signals come meanwhile.
void pause(jlong millis)
{
    struct timespec left;
    left.tv_sec = static_cast<time_t>(millis / 1000);
    left.tv_nsec = static_cast<long>(millis % 1000) * 1000000L;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

std::string text(JNIEnv* env, jstring value)
{
    const char* chars = env->GetStringUTFChars(value, nullptr);
    std::string copy(chars);
    env->ReleaseStringUTFChars(value, chars);
    return copy;
}

struct Work {
    std::string record;
    jlong millis = 0;
    bool armed = false;

    void run(const char* line) const
    {
        if (armed) {
            pause(millis);
            appendLine(record, line);
        }
    }
};

Work atExitWork;

void runAtExitWork()
{
    atExitWork.run("atexit handler ran");
}

// Made when the library is loaded, so its destructor comes among the exit handlers after the
// atexit handler, which is registered later.
struct StaticObject {
    Work work;

    ~StaticObject() { work.run("static destructor ran"); }
};

StaticObject staticObject;

}

extern "C" JNIEXPORT void JNICALL Java_guitest_app_ExitWork_workAtExit(JNIEnv* env, jclass, jstring record, jlong millis)
{
    atExitWork.record = text(env, record);
    atExitWork.millis = millis;
    atExitWork.armed = true;
    if (std::atexit(&runAtExitWork) != 0) {
        env->ThrowNew(env->FindClass("java/lang/IllegalStateException"), "atexit failed");
    }
}

extern "C" JNIEXPORT void JNICALL Java_guitest_app_ExitWork_workInStaticDestructor(
    JNIEnv* env, jclass, jstring record, jlong millis)
{
    staticObject.work.record = text(env, record);
    staticObject.work.millis = millis;
    staticObject.work.armed = true;
}
