/*
 * Starts a JVM inside this process from a chosen runtime library and runs the configured main
 * class on the calling thread. The launch steps run in order: change to the working directory,
 * pick the runtime, load the JVM library and its extra libraries, create the JVM under a stack
 * limit, then show the splash, build the String[] arguments and call main. Failures travel as
 * thrown std::string values, and a top-level catch hands them to ErrHandler. The created JavaVM is
 * published under m_exitCallLock. callExit and destroyJvm coordinate through that lock, a counter
 * and a condition variable, so the JVM is never destroyed while another thread is attached through
 * callExit.
 */
#include "JVMLauncher.h"

#include "Debug.h"
#include "ErrHandler.h"
#include "JVMChooser.h"
#include "JVMInfo.h"
#include "LibraryFile.h"
#include "LocalUtilities.h"
#include "Properties.h"
#include "StackLimit.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace {

using CreateJavaVM = jint (*)(JavaVM**, void**, void*);
using GetDefaultJavaVMInitArgs = jint (*)(void*);

// The start record of JNI 1.1. The JVM no longer starts from it, but given one it
// still fills in the stack size it gives a thread by default, as `java` asks it.
struct JDK1_1InitArgs {
    jint version;
    char** properties;
    jint checkSource;
    jint nativeStackSize;
    // The only field read back. defaultThreadStackSize returns it as the default thread stack
    // size.
    jint javaStackSize;
    jint minHeapSize;
    jint maxHeapSize;
    jint verifyMode;
    char* classpath;
    jint(JNICALL* vfprintf)(FILE* fp, const char* format, va_list args);
    void(JNICALL* exit)(jint code);
    void(JNICALL* abort)(void);
    jint enableClassGC;
    jint enableVerboseGC;
    jint disableAsyncGC;
    jint verbose;
    jboolean debugging;
    jint debugPort;
};

// The stack size the JVM library gives a thread without an -Xss option; none when it
// does not tell.
std::optional<uint64_t> defaultThreadStackSize(void* jvmLibrary)
{
    // dlsym returns null when the library does not export the entry, and that case gives no size.
    const auto getDefaults = reinterpret_cast<GetDefaultJavaVMInitArgs>(dlsym(jvmLibrary, "JNI_GetDefaultJavaVMInitArgs"));
    if (getDefaults == nullptr) {
        return std::nullopt;
    }
    // Zero-initialised, so a field the JVM leaves untouched reads 0. A javaStackSize of 0 then
    // yields no size.
    JDK1_1InitArgs defaults = {};
    defaults.version = JNI_VERSION_1_1;
    // The JVM refuses this version but fills in the size all the same.
    getDefaults(&defaults);
    // A zero or negative size counts as "not told". Only a positive value is converted, so the
    // unsigned cast never wraps.
    if (defaults.javaStackSize <= 0) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(defaults.javaStackSize);
}

// dlerror returns null when no loader error has been recorded since its last call, hence the
// fallback text.
std::string dynamicLoaderError()
{
    const char* text = dlerror();
    return text == nullptr ? std::string("unknown error") : std::string(text);
}

}

bool JVMLauncher::exceptionPending(JNIEnv* env)
{
    // ExceptionOccurred returns a reference to the pending throwable, or null when there is none.
    return env->ExceptionOccurred() != nullptr;
}

void JVMLauncher::failDescribing(JNIEnv* env, const std::string& message)
{
    // ExceptionDescribe prints the pending exception to standard error and clears it. The
    // std::string thrown next is caught by the caller's catch (const std::string&).
    env->ExceptionDescribe();
    throw message;
}

JVMLauncher::JVMLauncher(Properties* properties)
    : m_pProperties(properties)
{
}

void JVMLauncher::teardownJavaVMInitArgs(JavaVMInitArgs&)
{
}

void JVMLauncher::loadAdditionaleLinuxLibrary()
{
}

bool JVMLauncher::isCurrentUserElevated()
{
    return false;
}

void JVMLauncher::trace(const std::string& line)
{
    Debug::displayMessage(m_pProperties->getDebugFile(), line);
}

void JVMLauncher::timingLine(TimingSink timing, const char* label, int64_t since)
{
    // The label and elapsed milliseconds are joined without a space. For example, "Load JVM Lib in
    // :" with a 42 ms gap gives "Load JVM Lib in :42". `timing` is called unchecked here, so
    // callers must pass a non-null sink.
    timing(*m_pProperties, label + std::to_string(LocalUtilities::getCurrentMillisec() - since));
}

void JVMLauncher::reportLaunchFailure()
{
    try {
        // Rethrows the exception currently being handled. This method must therefore run inside a
        // catch block, or std::terminate is called.
        throw;
    } catch (const std::string& message) {
        ErrHandler::severeError(message);
    } catch (...) {
        trace("Exception in JVMLauncher.launch()");
        ErrHandler::severeError("Error while launching program with JVM.");
    }
}

JNIEnv* JVMLauncher::startJvm(TimingSink timing)
{
    const int64_t launchStart = LocalUtilities::getCurrentMillisec();

    const std::string workingDir = m_pProperties->getWorkingDir();
    // An empty working directory leaves the current one unchanged. The change comes before the
    // runtime is chosen and loaded, so relative paths from here on resolve against the new
    // directory.
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) {
        const std::string message = "Could not change directory to " + workingDir;
        trace(message);
        throw message;
    }

    JVMInfo* runtime = m_pProperties->getBestJvmInfo();
    if (runtime == nullptr) {
        trace("No best JVM embedded is found");
        throw noRuntimeMessage();
    }

    trace("The chosen JVM: " + runtime->toString());
    trace("The properties chosen: " + m_pProperties->toString());
    trace("pBestJvmInfo->toString()=" + runtime->toString());
    trace("m_pProperties->toString()=" + m_pProperties->toString());
    trace("pJvmPath()=" + runtime->getJvmPath());

    const std::string jvmPath = runtime->getJvmPath();
    // The JVM library is opened before the extra libraries in its lib folder are loaded, and JVM
    // creation comes last.
    void* jvmLibrary = openJvmLibrary(jvmPath);
    loadJvmDlls(runtime->getJavaHomePath());
    timingLine(timing, "Load JVM Lib in :", launchStart);

    // createJvm throws on failure, so a returned env always belongs to a created JVM.
    return createJvm(jvmLibrary, jvmPath, timing);
}

std::string JVMLauncher::noRuntimeMessage()
{
    // A runtime folder without a JVM library cannot start anything: say so.
    return "No JVM library (libjvm.so) found in " + JVMChooser(m_pProperties).getEmbeddedJvmDir();
}

void* JVMLauncher::openJvmLibrary(const std::string& jvmPath)
{
    std::string why;
    void* library = LibraryFile::load(jvmPath, RTLD_NOW, why);
    if (library == nullptr) {
        // A string literal plus a std::string yields a std::string, so this throw is caught by the
        // std::string handlers.
        throw "Could not load the JVM library " + jvmPath + ": " + why;
    }
    return library;
}

JNIEnv* JVMLauncher::createJvm(void* jvmLibrary, const std::string& jvmPath, TimingSink timing)
{
    const int64_t createStart = LocalUtilities::getCurrentMillisec();
    // Clears any earlier loader error, so dynamicLoaderError reports only a failure of the dlsym
    // below.
    dlerror();
    const auto createJavaVM = reinterpret_cast<CreateJavaVM>(dlsym(jvmLibrary, "JNI_CreateJavaVM"));
    if (createJavaVM == nullptr) {
        throw "JNI_CreateJavaVM not found in the JVM library " + jvmPath + ": " + dynamicLoaderError();
    }
    if (timing != nullptr) {
        trace("Just about to CreateJavaVM");
    }
    JavaVMInitArgs args;
    // setupJavaVMInitArgs fills `args` before the limit below is applied.
    setupJavaVMInitArgs(args);
    JavaVM* jvm = nullptr;
    JNIEnv* env = nullptr;
    jint created = JNI_ERR;
    {
        // The JVM sizes this thread's stack from the soft limit while it is created.
        const StackLimit stack(m_pProperties->getJavaSystemProperties(), defaultThreadStackSize(jvmLibrary));
        if (!stack.note().empty()) {
            trace(stack.note());
        }
        created = createJavaVM(&jvm, reinterpret_cast<void**>(&env), &args);
    }
    if (timing != nullptr) {
        timingLine(timing, "Initialize JVM in :", createStart);
    }
    // JNI creation codes below zero are errors. JNI_OK is 0.
    if (created < 0) {
        throw std::string("Cannot create Java VM.");
    }
    if (exceptionPending(env)) {
        failDescribing(env, "Error occurred while creating Java VM.");
    }
    {
        const std::lock_guard<std::mutex> lock(m_exitCallLock);
        // Until this assignment, callExit sees a null m_jvm and returns without attaching.
        m_jvm = jvm;
    }
    return env;
}

void JVMLauncher::loadJvmDlls(const std::string& javaHome)
{
    std::vector<std::string> names;
    std::string rest = m_pProperties->getJVMDLL();
    // Splits the setting on ';'. For example, "a.so;b.so" gives "a.so" and "b.so". A trailing ';'
    // leaves `rest` empty, which the check below skips.
    for (std::string::size_type separator; (separator = rest.find(';')) != std::string::npos;) {
        names.push_back(rest.substr(0, separator));
        rest.erase(0, separator + 1);
    }
    if (!rest.empty()) {
        names.push_back(rest);
    }
    trace("Loading jvm dlls...");
    for (const std::string& name : names) {
        // The runtime's own libraries live in its lib folder on this platform.
        const std::string path = javaHome + "/lib/" + name;
        trace("loading: " + path);
        std::string why;
        // A library that fails to load is only traced. The launch continues and the handle is not
        // kept.
        trace(LibraryFile::load(path, RTLD_NOW, why) != nullptr ? "done" : "error");
    }
}

void JVMLauncher::fillJavaVMInitArgs(JavaVMInitArgs& args, const std::string& loaderPath)
{
    try {
        args = JavaVMInitArgs();
        // The JNI_VERSION_1_2 start record takes its options as a JavaVMOption array, built below.
        args.version = JNI_VERSION_1_2;
        std::vector<std::string>& options = m_pProperties->getJavaSystemProperties();
        bool namesClassPath = false;
        bool namesLibraryPath = false;
        for (std::string& option : options) {
            if (m_pProperties->isClasspathSystemProperty(option)) {
                // An option that already names the class path gets the jar list appended to it.
                // The library path option below is handled the same way.
                option += m_pProperties->getJarsInClasspath();
                namesClassPath = true;
            } else if (m_pProperties->isLibrarypathSystemProperty(option)) {
                option += m_pProperties->getLibraryPath();
                namesLibraryPath = true;
            }
        }
        if (!namesClassPath) {
            // A class path line is added only when no option named it. A non-empty loaderPath wins
            // over the jar list, and when both are empty no class path option is added.
            if (!loaderPath.empty()) {
                m_pProperties->addJavaSystemProperty("-Djava.class.path=" + LocalUtilities::convertWideStringToUTF8(loaderPath));
            } else if (!m_pProperties->getJarsInClasspath().empty()) {
                m_pProperties->addJavaSystemProperty("-Djava.class.path=" + m_pProperties->getJarsInClasspath());
            }
        }
        if (!namesLibraryPath && !m_pProperties->getLibraryPath().empty()) {
            m_pProperties->addJavaSystemProperty("-Djava.library.path=" + m_pProperties->getLibraryPath());
        }
        m_pProperties->addJavaSystemProperty("-DcurrentUserElevated=false");

        // The option texts stay owned by the model's list, which lives until the
        // launch ends; the JVM copies what it keeps.
        JavaVMOption* array = new JavaVMOption[options.size()];
        for (std::size_t i = 0; i < options.size(); ++i) {
            array[i].optionString = const_cast<char*>(options[i].c_str());
            array[i].extraInfo = nullptr;
        }
        args.nOptions = static_cast<jint>(options.size());
        args.options = array;
        // JNI_FALSE makes JNI_CreateJavaVM fail on an option it does not recognise, rather than
        // skip it.
        args.ignoreUnrecognized = JNI_FALSE;
    } catch (const std::string& message) {
        ErrHandler::severeError(message);
    } catch (...) {
        ErrHandler::severeError("Error while setting up JVM init arguments.");
    }
}

void JVMLauncher::loadSplash()
{
    const std::string splash = m_pProperties->getSplash();
    if (splash.empty()) {
        return;
    }
    // The splash library is taken from the chosen runtime's lib folder.
    const std::string library = m_pProperties->getBestJvmInfo()->getJavaHomePath() + "/lib/libsplashscreen.so";
    trace("Loading splashscreen.so from " + library);
    trace("Loading splashscreen.dll from " + library);
    std::string why;
    // Global: the runtime closes the splash at the first window through the global scope.
    void* handle = LibraryFile::load(library, RTLD_NOW | RTLD_GLOBAL, why);
    if (handle == nullptr) {
        trace("Failed to load splashscreen.dll");
        return;
    }
    // A missing entry is only traced. The launch goes on without the splash.
    if (!showSplash(handle, splash)) {
        trace("The splash screen library lacks SplashInit, SplashLoadFile or SplashSetFileJarName");
    }
}

bool JVMLauncher::showSplash(void* splashLibrary, const std::string& splash)
{
    using SplashInit = void (*)();
    using SplashLoadFile = int (*)(const char*);
    using SplashSetFileJarName = void (*)(const char*, const char*);
    // Each entry is looked up right before it is called: a missing one ends the
    // sequence after the entries before it have run.
    const auto init = reinterpret_cast<SplashInit>(dlsym(splashLibrary, "SplashInit"));
    if (init == nullptr) {
        return false;
    }
    init();
    const std::string name = LocalUtilities::convertWideStringToUTF8(splash);
    const auto loadFile = reinterpret_cast<SplashLoadFile>(dlsym(splashLibrary, "SplashLoadFile"));
    if (loadFile == nullptr) {
        return false;
    }
    // The load result is not checked. SplashSetFileJarName is called regardless.
    loadFile(name.c_str());
    const auto setFileJarName = reinterpret_cast<SplashSetFileJarName>(dlsym(splashLibrary, "SplashSetFileJarName"));
    if (setFileJarName == nullptr) {
        return false;
    }
    // The same UTF-8 name is passed to both calls, with no jar name.
    setFileJarName(name.c_str(), nullptr);
    return true;
}

void JVMLauncher::splashStep(TimingSink timing)
{
    const int64_t splashStart = LocalUtilities::getCurrentMillisec();
    loadSplash();
    timingLine(timing, "LoadSplash in :", splashStart);
}

jobjectArray JVMLauncher::buildArgumentArray(JNIEnv* env, const std::string& mainClass)
{
    const std::unique_ptr<std::vector<std::string>> arguments = m_pProperties->getCommandLineArguments();
    // The array starts with every slot set to "", so a slot whose conversion failed stays empty
    // rather than null.
    jstring empty = env->NewStringUTF("");
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(arguments->size()), stringClass, empty);
    if (array == nullptr) {
        throw std::string("Error creating new object array to hold command line arguments.");
    }
    // The loop stops at the first pending exception. That exception is then described and turned
    // into a failure below.
    for (std::size_t i = 0; i < arguments->size() && !exceptionPending(env); ++i) {
        jstring text = javaText(env, LocalUtilities::convertWideStringToUTF8((*arguments)[i]));
        if (text != nullptr) {
            env->SetObjectArrayElement(array, static_cast<jsize>(i), text);
            // Each element's local reference is freed as soon as it is stored, so a long argument
            // list does not pile up local references.
            env->DeleteLocalRef(text);
        }
    }
    if (exceptionPending(env)) {
        failDescribing(env, "Error occurred while setting command line arguments for the Java class " + mainClass);
    }
    return array;
}

bool JVMLauncher::prepareTextDecoder(JNIEnv* env)
{
    TextDecoder& decoder = m_textDecoder;
    jclass system = env->FindClass("java/lang/System");
    // Each lookup runs only if the previous one succeeded. A failed step leaves null, and the
    // pending-exception check below ends the preparation.
    jmethodID getProperty = system == nullptr ? nullptr
        : env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    jstring propertyName = getProperty == nullptr ? nullptr : env->NewStringUTF("sun.jnu.encoding");
    jobject charsetName = propertyName == nullptr ? nullptr
        : env->CallStaticObjectMethod(system, getProperty, propertyName);
    if (exceptionPending(env)) {
        return false;
    }
    // As `java` does: a platform encoding the JVM does not support falls back to the
    // default charset.
    if (charsetName != nullptr) {
        jclass charset = env->FindClass("java/nio/charset/Charset");
        jmethodID isSupported = charset == nullptr ? nullptr
            : env->GetStaticMethodID(charset, "isSupported", "(Ljava/lang/String;)Z");
        const bool supported = isSupported != nullptr
            && env->CallStaticBooleanMethod(charset, isSupported, charsetName) == JNI_TRUE;
        if (exceptionPending(env)) {
            return false;
        }
        // When the encoding is unsupported, or sun.jnu.encoding is unset, charsetName stays null.
        // javaText then uses String(byte[]) with the default charset.
        decoder.charsetName = supported ? static_cast<jstring>(charsetName) : nullptr;
    }
    decoder.stringClass = env->FindClass("java/lang/String");
    decoder.fromBytes = decoder.stringClass == nullptr ? nullptr
        : env->GetMethodID(decoder.stringClass, "<init>", "([B)V");
    decoder.fromBytesInCharset = decoder.stringClass == nullptr ? nullptr
        : env->GetMethodID(decoder.stringClass, "<init>", "([BLjava/lang/String;)V");
    // When either constructor is missing, `ready` stays false, so the next javaText call tries the
    // whole preparation again.
    decoder.ready = decoder.fromBytes != nullptr && decoder.fromBytesInCharset != nullptr && !exceptionPending(env);
    return decoder.ready;
}

jstring JVMLauncher::javaText(JNIEnv* env, const std::string& text)
{
    // The decoder is prepared lazily on the first text, and only when the JVM already exists.
    if (!m_textDecoder.ready && !prepareTextDecoder(env)) {
        return nullptr;
    }
    const jsize length = static_cast<jsize>(text.size());
    jbyteArray bytes = env->NewByteArray(length);
    if (bytes == nullptr) {
        return nullptr;
    }
    // The raw bytes are copied unchanged, and the String constructor decodes them. For example,
    // under a UTF-8 platform encoding, the two bytes C3 A9 become one character "é".
    env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(text.data()));
    const TextDecoder& decoder = m_textDecoder;
    jobject made = decoder.charsetName != nullptr
        ? env->NewObject(decoder.stringClass, decoder.fromBytesInCharset, bytes, decoder.charsetName)
        : env->NewObject(decoder.stringClass, decoder.fromBytes, bytes);
    // Only the byte array is freed here. The caller owns and frees the returned local reference.
    env->DeleteLocalRef(bytes);
    return static_cast<jstring>(made);
}

void JVMLauncher::runMainClass(JNIEnv* env, const std::string& mainClass, TimingSink timing)
{
    // The splash is shown before the main class is looked up.
    splashStep(timing);
    callMainMethod(env, mainClass);
}

void JVMLauncher::callMainMethod(JNIEnv* env, const std::string& mainClass)
{
    if (mainClass.empty()) {
        // Otherwise the JVM would only report that a class without a name is missing.
        throw std::string("No main class is configured (kavri.main.class)");
    }
    // FindClass expects the slash-separated form of the name, such as pkg/Main.
    jclass mainType = env->FindClass(mainClass.c_str());
    // A pending exception is checked before the null result, so the JVM's own error gets
    // described. A null class with no exception gets the plain message below.
    if (exceptionPending(env)) {
        failDescribing(env, "Error occurred while attempting to find Java class " + mainClass);
    }
    if (mainType == nullptr) {
        throw "Cannot find main Java class " + mainClass;
    }
    jmethodID mainMethod = env->GetStaticMethodID(mainType, "main", "([Ljava/lang/String;)V");
    if (exceptionPending(env)) {
        failDescribing(env, "Error occurred while getting main method in Java class " + mainClass);
    }
    if (mainMethod == nullptr) {
        throw std::string("Cannot find main method in Java class.");
    }
    jobjectArray arguments = buildArgumentArray(env, mainClass);
    env->CallStaticVoidMethod(mainType, mainMethod, arguments);
    if (exceptionPending(env)) {
        failAfterEntryMethod(env, mainClass);
    }
    // Reached only when main returned without an exception. destroyJvm then blocks until the
    // program's non-daemon threads end.
    destroyJvm();
}

void JVMLauncher::failAfterEntryMethod(JNIEnv* env, const std::string& mainClass)
{
    // The entry thread is detached before the failure is shown, so the uncaught-exception handler
    // runs first.
    endThreadWithException(env);
    // As after an uncaught exception under `java`: once the message is shown, the
    // JVM's shutdown sequence runs (it waits for the program's other non-daemon
    // threads, then runs its shutdown hooks) before the process ends with status 1.
    ErrHandler::severeError("Error occured while calling main method in Java class " + mainClass,
        [this] { destroyJvm(); });
}

void JVMLauncher::endThreadWithException(JNIEnv* env)
{
    // Detaching with the exception pending is how `java` ends its main thread: the JVM
    // hands the exception to the thread's uncaught-exception handler, so a handler the
    // program set runs, and a handler that throws is reported as the JVM reports it.
    // Should the thread stay attached, the exception is still pending there.
    if (m_jvm->DetachCurrentThread() != JNI_OK) {
        // Detaching failed, so the exception is still pending on this thread. ExceptionDescribe
        // prints it and clears it.
        env->ExceptionDescribe();
    }
}

void JVMLauncher::destroyJvm()
{
    {
        std::unique_lock<std::mutex> lock(m_exitCallLock);
        // The flag is set under the lock before waiting, so any callExit after this point returns
        // without attaching. The count can therefore only fall.
        m_jvmEnding = true;
        // The predicate returns at once when no callExit is attached. It also covers spurious
        // wakeups.
        m_exitCallDetached.wait(lock, [this] { return m_exitCallsAttached == 0; });
    }
    // Returns once the Java program's last non-daemon thread has ended; it attaches the
    // calling thread itself when that thread was detached.
    m_jvm->DestroyJavaVM();
}

void JVMLauncher::callExit()
{
    JavaVM* jvm = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_exitCallLock);
        // Before the JVM is stored, or once its end has begun, nothing is done.
        if (m_jvm == nullptr || m_jvmEnding) {
            return;
        }
        jvm = m_jvm;
        ++m_exitCallsAttached;
    }
    // The JNI calls run outside the lock, so destroyJvm can set m_jvmEnding meanwhile. It still
    // waits, because this call is counted.
    askJavaProgramToExit(jvm);
    {
        const std::lock_guard<std::mutex> lock(m_exitCallLock);
        --m_exitCallsAttached;
    }
    // Wakes destroyJvm so it can recheck the count after this call's decrement.
    m_exitCallDetached.notify_all();
}

void JVMLauncher::askJavaProgramToExit(JavaVM* jvm)
{
    JNIEnv* env = nullptr;
    // A thread that cannot attach returns early. callExit still decrements the count afterwards.
    if (jvm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) < 0) {
        return;
    }
    jclass mainType = env->FindClass(m_pProperties->getMainClass().c_str());
    // initiateExit(int) is called with 0.
    jmethodID initiateExit = mainType == nullptr ? nullptr : env->GetStaticMethodID(mainType, "initiateExit", "(I)V");
    if (initiateExit != nullptr) {
        env->CallStaticVoidMethod(mainType, initiateExit, 0);
    } else if (exceptionPending(env)) {
        env->ExceptionDescribe();
    }
    jvm->DetachCurrentThread();
}

void JVMLauncher::loadAdditionaleWindowsLibrary()
{
    JVMInfo* runtime = m_pProperties->getBestJvmInfo();
    if (runtime == nullptr) {
        trace("No best JVM embedded is found");
        return;
    }
    const std::string home = runtime->getJavaHomePath();
    const auto loads = [&home](const char* name) { return dlopen((home + name).c_str(), RTLD_NOW) != nullptr; };
    trace("Trying to load msvcr71.dll (for Java 1.6)...");
    // The first library that loads ends the method. The list below is tried only when neither of
    // the first two loads.
    if (loads("\\bin\\msvcr71.dll")) {
        trace("msvcr71.dll loaded");
        return;
    }
    trace("Trying to load msvcr100.dll (for Java 1.7 and 1.8)...");
    if (loads("\\bin\\msvcr100.dll")) {
        trace("msvcr100.dll loaded");
        return;
    }
    trace("Trying to load dll for Java 11+...");
    static const char* const LIBRARIES[] = {
        "\\bin\\VERIFY.DLL",
        "\\bin\\JAVA.DLL",
        "\\bin\\API-MS-WIN-CRT-HEAP-L1-1-0.DLL",
        "\\bin\\API-MS-WIN-CRT-STDIO-L1-1-0.DLL",
        "\\bin\\API-MS-WIN-CRT-STRING-L1-1-0.DLL",
        "\\bin\\API-MS-WIN-CRT-CONVERT-L1-1-0.DLL",
        "\\bin\\API-MS-WIN-CRT-RUNTIME-L1-1-0.DLL",
        "\\bin\\API-MS-WIN-CRT-ENVIRONMENT-L1-1-0.DLL",
        "\\bin\\API-MS-WIN-CRT-MATH-L1-1-0.DLL",
        "\\bin\\vcruntime140.dll",
    };
    for (const char* name : LIBRARIES) {
        // Compares pointers into the same array, so only the last entry gets this extra trace
        // line.
        if (name == LIBRARIES[std::size(LIBRARIES) - 1]) {
            trace("load vcruntime140.dll (for Java 11+)...");
        }
        // Each entry is tried even after a failure. Failures are only traced, and the handles are
        // not kept.
        if (!loads(name)) {
            trace("Errore Caricamento: " + home + name);
        }
    }
}

void JVMLauncher::launch()
{
    try {
        const std::string workingDir = m_pProperties->getWorkingDir();
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) {
            throw "Could not change directory to " + workingDir;
        }
        JVMInfo* runtime = m_pProperties->getBestJvmInfo();
        if (runtime == nullptr) {
            throw noRuntimeMessage();
        }
        if (!m_pProperties->getDebugFile().empty()) {
            trace("The chosen JVM: " + runtime->toString());
            trace("The properties chosen: " + m_pProperties->toString());
        }
        const std::string home = runtime->getJavaHomePath();
        // The second library is tried only when the first does not load. The result is not
        // checked.
        if (dlopen((home + "\\bin\\msvcr71.dll").c_str(), RTLD_NOW) == nullptr) {
            dlopen((home + "\\bin\\msvcr100.dll").c_str(), RTLD_NOW);
        }
        const std::string splash = m_pProperties->getSplash();
        if (!splash.empty()) {
            // The splash is shown before the JVM library opens, and only when that library loads.
            if (void* library = dlopen((home + "\\bin\\splashscreen.dll").c_str(), RTLD_NOW)) {
                showSplash(library, splash);
            }
        }
        const std::string jvmPath = runtime->getJvmPath();
        void* jvmLibrary = openJvmLibrary(jvmPath);
        // Memory settings are evaluated before JVM creation, which builds the start record from
        // the properties.
        m_pProperties->evaluateMemorySettings();
        // A null sink keeps createJvm from writing its trace and timing lines.
        JNIEnv* env = createJvm(jvmLibrary, jvmPath, nullptr);
        callMainMethod(env, m_pProperties->getMainClass());
    } catch (const std::string& message) {
        ErrHandler::severeError(message);
    } catch (...) {
        ErrHandler::severeError("Error while launching program with JVM.");
    }
}
