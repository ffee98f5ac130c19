// The windowed launcher's launch: a signed Java-side loader, when one is
// configured and present, runs in place of the main class; timing lines go to
// standard output.
#include "JVMLauncher.h"

#include "BrokenPipeGuard.h"
#include "CommonData.h"
#include "LauncherBuildSettings.h"
#include "LocalUtilities.h"
#include "PathText.h"
#include "Properties.h"
#include "RegularFile.h"

#include <cstdio>

namespace {

// FindClass takes this slash form; the dotted form below appears only in error texts.
const char* const LOADER_CLASS = "dunmarsh/helmgateloader/HelmgateLauncher";
const char* const LOADER_CLASS_DOTTED = "dunmarsh.helmgateloader.HelmgateLauncher";
const char* const LOADER_METHOD = "run";
// The loader's run takes four strings and a string array and returns nothing; the call below
// passes the database, key, loader text, dotted main class and arguments in that order.
const char* const LOADER_SIGNATURE =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;[Ljava/lang/String;)V";

// The Properties parameter goes unused; the signature only has to match the timing sink that
// startJvm and the run methods take.
void printTimingLine(Properties&, const std::string& line)
{
    const BrokenPipeGuard guard;
    // Flushing right away makes each timing line appear as it happens, even when standard output
    // is a pipe.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}

void JVMLauncher::pelloryLaunch()
{
    // Any throw during the launch, including the plain strings thrown while checking the loader,
    // ends in reportLaunchFailure.
    try {
        JNIEnv* env = startJvm(&printTimingLine);
        const std::string mainClass = m_pProperties->getMainClass();
        const std::string loaderPath = m_pProperties->getHelmgateLoaderPath();
        // The wide path is converted to UTF-8 before the check; an empty path or a missing entry
        // falls back to the main class without an error.
        if (!loaderPath.empty() && PathText::entryExists(LocalUtilities::convertWideStringToUTF8(loaderPath))) {
            runHelmgateLoader(env, mainClass, &printTimingLine);
        } else {
            runMainClass(env, mainClass, &printTimingLine);
        }
    } catch (...) {
        reportLaunchFailure();
    }
}

void JVMLauncher::setupJavaVMInitArgs(JavaVMInitArgs& args)
{
    fillJavaVMInitArgs(args, m_pProperties->getHelmgateLoaderPath());
}

void JVMLauncher::runHelmgateLoader(JNIEnv* env, const std::string& mainClass, TimingSink timing)
{
    const int64_t verifyStart = getCurrentMillisec();
    const std::string content = LocalUtilities::convertWideStringToUTF8(m_pProperties->getHelmgateLoaderPath());
    // The signature lies beside the content, so a content path of /opt/app/loader.jar gives
    // /opt/app/loader.jar.p7m.
    const std::string signature = content + ".p7m";
    if (!RegularFile::opens(signature)) {
        throw std::string("Helmgate loader Signature is not valid");
    }
    if (!p7m_verify(signature, content)) {
        throw std::string("Helmgate loader is corrupt");
    }
    jclass loaderType = env->FindClass(LOADER_CLASS);
    // A pending Java exception is checked before the null result, so it gets described rather than
    // reported as a plain not-found.
    if (exceptionPending(env)) {
        failDescribing(env, std::string("Error occurred while attempting to find Java class ") + LOADER_CLASS_DOTTED);
    }
    if (loaderType == nullptr) {
        throw std::string("Cannot find main Java class ") + LOADER_CLASS_DOTTED;
    }
    jmethodID run = env->GetStaticMethodID(loaderType, LOADER_METHOD, LOADER_SIGNATURE);
    if (exceptionPending(env)) {
        failDescribing(env, "Error occurred while getting main method in Java class " + mainClass);
    }
    if (run == nullptr) {
        throw std::string("Cannot find main method in Java class.");
    }
    // This time covers the signature check and both lookups.
    timingLine(timing, "Verify signature in :", verifyStart);

    const int64_t initStart = getCurrentMillisec();
    jobjectArray arguments = buildArgumentArray(env, mainClass);
    jstring database = javaText(env, LocalUtilities::convertWideStringToUTF8(m_pProperties->getHelmgateLoaderDb()));
    jstring key = javaText(env, getArrA());
    std::string& mainClassText = m_pProperties->getMainClass();
    // The loader receives the main class in dotted form, so a/b/Main becomes a.b.Main.
    jstring dottedMainClass = javaText(env, LocalUtilities::swapChar(mainClassText, '/', '.'));
    jstring loaderText = javaText(env, LAUNCHER_LOADER_TEXT);
    timingLine(timing, "Init Loader in :", initStart);

    splashStep(timing);
    env->CallStaticVoidMethod(loaderType, run, database, key, loaderText, dottedMainClass, arguments);
    if (exceptionPending(env)) {
        failAfterEntryMethod(env, mainClass);
    }
    // The JVM is destroyed only after the loader's run has returned.
    destroyJvm();
}
