// The windowed launcher shows its errors in the HTML alert, which the alert program beside
// it shows in a process of its own: the launcher's process, the Java program's, keeps its
// toolkits, signals, locale and exit. Whenever the alert is not shown and closed, the text
// reaches standard error once, so that it is never lost.
#include "ErrHandler.h"

#include "AlertProcess.h"
#include "AlertProgram.h"
#include "BrokenPipeGuard.h"
#include "Debug.h"
#include "PathText.h"

#include <cstdio>
#include <string>

namespace {

// The program lies beside the file that was started, wherever it was started from; the
// web engine's folders are named after that file.
void locateAlertProgram(std::string& program, std::string& launcherName)
{
    std::string launcher;
    try {
        launcher = PathText::runningExecutable();
    } catch (...) {
        launcher = "./launcher";
    }
    program = PathText::parent(launcher) + "/" + ALERT_PROGRAM_FILE;
    launcherName = launcher.substr(launcher.rfind('/') + 1);
}

// One write for the text and its line end: the alert's processes, when any are still on
// their way out, share standard error.
void writeToStandardError(const std::string& text)
{
    const BrokenPipeGuard guard;
    const std::string line = std::string(text.c_str()) + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}

void ErrHandler::display(const std::string& text)
{
    try {
        std::string program;
        std::string launcherName;
        locateAlertProgram(program, launcherName);
        std::string why;
        switch (AlertProcess::show(program, launcherName, text, why)) {
        case AlertProcess::Outcome::Closed:
            return;
        case AlertProcess::Outcome::TextWritten:
            Debug::displayMessage(s_debugFile, why + "; the message went to standard error");
            return;
        case AlertProcess::Outcome::NotShown:
            Debug::displayMessage(s_debugFile, why + "; the message goes to standard error");
            break;
        }
    } catch (...) {
    }
    writeToStandardError(text);
}
