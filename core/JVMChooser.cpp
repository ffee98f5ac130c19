#include "JVMChooser.h"

#include "ErrHandler.h"
#include "JVMInfo.h"
#include "LocalUtilities.h"
#include "PathText.h"
#include "Properties.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const EMBEDDED_JVM_DIR = sizeof(void*) == 8 ? "/jre64" : "/jre32";

// Runs a lookup step: its own messages are shown as they are, anything else with
// the step's fixed sentence.
template <typename Step>
JVMInfo* reportingFailures(const char* sentence, Step step)
{
    try {
        return step();
    } catch (const std::string& message) {
        ErrHandler::severeError(message);
    } catch (...) {
        ErrHandler::severeError(sentence);
    }
}

}

JVMChooser::JVMChooser(Properties* properties)
    : m_properties(properties)
{
}

JVMInfo* JVMChooser::getJvm(const std::string& javaHome, const std::string& jvmType)
{
    return reportingFailures("Error while getting the JVM from the Java home path and JVM type.", [&]() -> JVMInfo* {
        for (const std::string& home : {javaHome, javaHome + "/jre"}) {
            const std::string library = home + "/lib/" + jvmType + "/libjvm.so";
            if (PathText::entryExists(library)) {
                JVMInfo* info = new JVMInfo();
                info->setJvmPath(library);
                info->setJavaHomePath(home);
                return info;
            }
        }
        return nullptr;
    });
}

JVMInfo* JVMChooser::getJvmFromCustomJavaHomePath()
{
    return reportingFailures("Error while getting the JVM from the custom Java path setting.", [&]() -> JVMInfo* {
        const std::string home = m_properties->getCustomJavaHomePath();
        if (home.empty()) {
            return nullptr;
        }
        const std::string& type = m_properties->getCustomBinJvmDir();
        std::vector<std::string> folders;
        std::string message = "A JVM could not be found for Java home: ";
        if (type == Properties::REQUIRE_SERVER_BIN_JVM_DIR) {
            folders = {Properties::SERVER_BIN_JVM_DIR};
            message = "The server JVM could not be found for Java home: ";
        } else if (type == Properties::REQUIRE_CLIENT_BIN_JVM_DIR) {
            folders = {Properties::CLIENT_BIN_JVM_DIR};
            message = "The client JVM could not be found for Java home: ";
        } else if (type == Properties::PREFER_SERVER_BIN_JVM_DIR) {
            folders = {Properties::SERVER_BIN_JVM_DIR, Properties::CLIENT_BIN_JVM_DIR};
        } else {
            folders = {Properties::CLIENT_BIN_JVM_DIR, Properties::SERVER_BIN_JVM_DIR};
        }
        for (const std::string& folder : folders) {
            if (JVMInfo* info = getJvm(home, folder)) {
                return info;
            }
        }
        throw message + home;
    });
}

JVMInfo* JVMChooser::getJvmFromCustomJvmPath()
{
    return reportingFailures("Error while getting the JVM from the custom jvm path setting.", [&]() -> JVMInfo* {
        const std::string path = m_properties->getCustomJvmPath();
        if (path.empty()) {
            return nullptr;
        }
        if (!PathText::entryExists(path)) {
            throw "This JVM file could not be found: " + path;
        }
        JVMInfo* info = new JVMInfo();
        info->setJvmPath(path);
        if (fs::is_regular_file(fs::path(path))) {
            info->setJavaHomePath(PathText::parent(PathText::parent(PathText::parent(path))));
        } else {
            info->setJavaHomePath(path);
        }
        return info;
    });
}

std::string JVMChooser::getEmbeddedJvmDir()
{
    return LocalUtilities::convertUTF8ToWideString(PathText::parent(m_properties->getFullPathAndNameOfExe()))
        + EMBEDDED_JVM_DIR;
}

JVMInfo* JVMChooser::getEmbeddedJVM()
{
    return reportingFailures("Error while getting the JVM from the embedded jvm path setting", [&]() -> JVMInfo* {
        if (JVMInfo* info = getJvmFromCustomJvmPath()) {
            return info;
        }
        if (JVMInfo* info = getJvmFromCustomJavaHomePath()) {
            return info;
        }
        const std::string dir = getEmbeddedJvmDir();
        if (!fs::is_directory(fs::path(dir))) {
            throw "JVM embedded not found in " + dir;
        }
        if (JVMInfo* info = getJvm(dir, Properties::SERVER_BIN_JVM_DIR)) {
            return info;
        }
        return getJvm(dir, Properties::CLIENT_BIN_JVM_DIR);
    });
}
