// Runs one of the launcher operations that the launch itself never calls, on a model
// read from the configuration file beside this executable, like the launcher does:
//   OPERATION=launch        JVMLauncher::launch
//   OPERATION=callexit      launch on a second thread (as the JDK's own launcher runs
//                           its JVM), callExit from the main thread once the Java main
//                           has written "main-started"
//   OPERATION=windowslibs   JVMLauncher::loadAdditionaleWindowsLibrary
#include "JVMLauncher.h"
#include "PathText.h"
#include "Properties.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

Properties* readModel(int argc, char** argv)
{
    Properties* properties = new Properties;
    properties->setFullPathAndNameOfExe(PathText::absolute(argv[0]));
    char callerDir[4097] = {0};
    if (getcwd(callerDir, 4096) == nullptr) {
        callerDir[0] = '\0';
    }
    properties->setCallerDir(callerDir);
    if (chdir(properties->getSelfHomePath().c_str()) != 0) {
        std::perror("chdir");
    }
    properties->setNumberOfInitialCommandLineArgs(argc - 1);
    for (int i = 1; i < argc; ++i) {
        properties->addCommandLineArgument(argv[i], static_cast<unsigned int>(i - 1));
    }
    properties->loadProperties();
    return properties;
}

bool fileExists(const std::string& path)
{
    return std::ifstream(path).is_open();
}

}

int main(int argc, char** argv)
{
    const char* operation = std::getenv("OPERATION");
    const std::string mode = operation == nullptr ? "" : operation;
    Properties* model = readModel(argc, argv);
    Properties copy(*model);
    JVMLauncher launcher(&copy);
    if (mode == "launch") {
        launcher.launch();
    } else if (mode == "callexit") {
        // The Java main runs in the launcher's working directory, which is also ours.
        std::thread java([&launcher] { launcher.launch(); });
        for (int i = 0; i < 1200 && !fileExists("main-started"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        launcher.callExit();
        std::ofstream("callexit-done").put('\n');
        java.join();
    } else if (mode == "windowslibs") {
        launcher.loadAdditionaleWindowsLibrary();
    } else {
        std::fprintf(stderr, "unknown OPERATION %s\n", mode.c_str());
        return 2;
    }
    return 0;
}
