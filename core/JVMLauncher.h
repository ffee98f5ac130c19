#pragma once

#include <jni.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

class Properties;

// Starts the chosen JVM inside this process and runs the Java entry method on the
// calling thread. Each launcher has its own form of pelloryLaunch and
// setupJavaVMInitArgs, assembled from the shared steps below.
class JVMLauncher {
public:
    explicit JVMLauncher(Properties* properties);
    virtual ~JVMLauncher() = default;

    void pelloryLaunch();
    Properties* getProperties() { return m_pProperties; }
    void setupJavaVMInitArgs(JavaVMInitArgs& args);
    void teardownJavaVMInitArgs(JavaVMInitArgs& args);
    void loadSplash();
    void loadAdditionaleLinuxLibrary();
    bool isCurrentUserElevated();

    // Asks the running Java program to exit through its main class's static
    // initiateExit(int), when it has one. Any thread may call it while the launch runs;
    // once the JVM's end has begun it does nothing.
    void callExit();
    void loadAdditionaleWindowsLibrary();
    // The older launch path: the main class only, without timing or trace lines.
    void launch();

private:
    // Where a launcher writes its start-up timing lines.
    using TimingSink = void (*)(Properties& properties, const std::string& line);

    // Working directory, JVM library, extra libraries and JVM creation; returns the
    // main thread's JNI environment.
    JNIEnv* startJvm(TimingSink timing);
    void loadJvmDlls(const std::string& javaHome);
    // The failure text when no runtime was chosen.
    std::string noRuntimeMessage();
    // The JVM library's handle; a library that does not load is a failure.
    void* openJvmLibrary(const std::string& jvmPath);
    // Fills the start record; `loaderPath` (empty in the console launcher) replaces
    // the jar list on the class path when no option line names the class path.
    void fillJavaVMInitArgs(JavaVMInitArgs& args, const std::string& loaderPath);
    void splashStep(TimingSink timing);
    // Calls the splash library's three entries; false when one is missing.
    bool showSplash(void* splashLibrary, const std::string& splash);
    // The splash step, then the main class's static main(String[]).
    void runMainClass(JNIEnv* env, const std::string& mainClass, TimingSink timing);
    // Looks up the main class and its static main(String[]), calls it and destroys the JVM.
    void callMainMethod(JNIEnv* env, const std::string& mainClass);
    // Creates the JVM from the loaded library and stores it; without a timing sink
    // it writes neither the trace line nor the timing line.
    JNIEnv* createJvm(void* jvmLibrary, const std::string& jvmPath, TimingSink timing);
    // Windowed launcher: checks the signed loader archive and calls its static run.
    void runHelmgateLoader(JNIEnv* env, const std::string& mainClass, TimingSink timing);
    jobjectArray buildArgumentArray(JNIEnv* env, const std::string& mainClass);
    // Every text handed to Java as a String: the bytes decoded by the JVM itself with
    // its platform encoding (sun.jnu.encoding), as `java` decodes its arguments, so a
    // text that is no valid UTF-8 reaches Java exactly as under `java`. Null, with
    // the Java exception pending, when the JVM cannot make the string.
    jstring javaText(JNIEnv* env, const std::string& text);
    // Waits for every callExit still attached to the JVM, then destroys it.
    void destroyJvm();
    // callExit's JNI calls, on a thread that destroyJvm waits for.
    void askJavaProgramToExit(JavaVM* jvm);
    static bool exceptionPending(JNIEnv* env);
    // Describes the pending Java exception on standard error, then fails with `message`.
    [[noreturn]] static void failDescribing(JNIEnv* env, const std::string& message);
    // The Java entry method ended with an exception: hands it to the thread's
    // uncaught-exception handler, shows the failure, lets the JVM shut down, and ends
    // the process with status 1.
    [[noreturn]] void failAfterEntryMethod(JNIEnv* env, const std::string& mainClass);
    // Detaches the calling thread with its exception pending, which dispatches it as
    // `java` does; `env` is not used afterwards unless the thread could not be detached.
    void endThreadWithException(JNIEnv* env);
    // Reports the failure in flight; never returns.
    [[noreturn]] void reportLaunchFailure();
    void trace(const std::string& line);
    void timingLine(TimingSink timing, const char* label, int64_t since);

    // What javaText needs from the JVM, looked up on its first call.
    struct TextDecoder {
        bool ready = false;
        jclass stringClass = nullptr;
        jmethodID fromBytes = nullptr;         // String(byte[]): the default charset
        jmethodID fromBytesInCharset = nullptr; // String(byte[], String charsetName)
        jstring charsetName = nullptr;         // sun.jnu.encoding when the JVM supports it
    };
    bool prepareTextDecoder(JNIEnv* env);

    Properties* m_pProperties;
    JavaVM* m_jvm = nullptr;
    TextDecoder m_textDecoder;

    // A thread the JVM ends while it detaches can block inside the JVM for good, and
    // one that attaches while the JVM ends is never waited for. So callExit counts
    // itself in, destroyJvm waits for the count to reach zero, and from then on
    // callExit no longer attaches. m_jvm is also set under this lock, for callExit.
    std::mutex m_exitCallLock;
    std::condition_variable m_exitCallDetached;
    int m_exitCallsAttached = 0;
    bool m_jvmEnding = false;
};
