// The console launcher's launch: always the configured main class, with the
// timing lines in the debug file.
#include "JVMLauncher.h"

#include "Debug.h"
#include "Properties.h"

namespace {

void traceTimingLine(Properties& properties, const std::string& line)
{
    Debug::displayMessage(properties.getDebugFile(), line);
}

}

void JVMLauncher::pelloryLaunch()
{
    try {
        JNIEnv* env = startJvm(&traceTimingLine);
        const std::string mainClass = m_pProperties->getMainClass();
        runMainClass(env, mainClass, &traceTimingLine);
    } catch (...) {
        reportLaunchFailure();
    }
}

void JVMLauncher::setupJavaVMInitArgs(JavaVMInitArgs& args)
{
    fillJavaVMInitArgs(args, std::string());
}
