// Process entry of both launchers.
#include "ErrHandler.h"
#include "JVMLauncher.h"
#include "LocalUtilities.h"
#include "PathText.h"
#include "Properties.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

Properties* getProperties(int argc, char** argv);
void launchJavaMainMethod(Properties* properties);
int on_extract_entry(const char* name, void* arg);

namespace {

// The executable's path from the first command-line word. A word with a "/" is the
// path the user gave, made absolute (a link reads the configuration beside the
// link). A bare name was found on PATH, or the word is empty: taken from the
// current directory it would make any folder the user works in supply the
// configuration and the JVM, so the file the kernel started is used.
std::string executablePath(const char* word)
{
    if (std::strchr(word, '/') != nullptr) {
        return PathText::absolute(word);
    }
    return PathText::runningExecutable();
}

}

Properties* getProperties(int argc, char** argv)
{
    try {
        Properties* properties = new Properties;
        if (argc < 1 || argv[0] == nullptr) {
            throw std::runtime_error("started without an executable word");
        }
        // Formed before anything reads or changes the current directory.
        properties->setFullPathAndNameOfExe(LocalUtilities::convertUTF8ToWideString(executablePath(argv[0])));

        static char callerDir[4097];
        if (callerDir[0] == '\0' && getcwd(callerDir, 4096) == nullptr) {
            callerDir[0] = '\0';
        }
        properties->setCallerDir(callerDir);

        if (chdir(properties->getSelfHomePath().c_str()) != 0) {
            // The configuration file then names its own absolute path anyway.
        }
        properties->setNumberOfInitialCommandLineArgs(argc - 1);
        for (int i = 1; i < argc; ++i) {
            properties->addCommandLineArgument(argv[i], static_cast<unsigned int>(i - 1));
        }
        properties->loadProperties();
        return properties;
    } catch (const std::string& message) {
        ErrHandler::severeError(message);
    } catch (...) {
        ErrHandler::severeError();
    }
}

void launchJavaMainMethod(Properties* properties)
{
    try {
        JVMLauncher launcher(properties);
        launcher.pelloryLaunch();
    } catch (const std::string& message) {
        ErrHandler::severeError(message);
    } catch (...) {
        ErrHandler::severeError();
    }
}

int on_extract_entry(const char* name, void* arg)
{
    static int extracted = 0;
    ++extracted;
    std::printf("Extracted: %s (%d of %d)\n", name, extracted, *static_cast<int*>(arg));
    return 0;
}

int main(int argc, char** argv)
{
    try {
        Properties* properties = getProperties(argc, argv);
        Properties launchCopy(*properties);
        launchJavaMainMethod(&launchCopy);
    } catch (const std::string& message) {
        ErrHandler::severeError(message);
    } catch (...) {
        ErrHandler::severeError();
    }
    return 0;
}
