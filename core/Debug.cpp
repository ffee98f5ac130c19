#include "Debug.h"

#include "BrokenPipeGuard.h"
#include "WriteAll.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

void Debug::displayMessage(const std::string& fileName, const std::string& message)
{
    if (fileName.empty()) {
        return;
    }
    // Opened and closed per line, so the trace survives however the process ends.
    // O_NONBLOCK: a FIFO without a reader fails to open instead of stopping the
    // launch, and a full one drops the rest of the line.
    const int file = open(fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (file < 0) {
        return;
    }
    std::string line(message.c_str(), std::strlen(message.c_str()));
    line += '\n';
    // A FIFO whose reader has gone fails the write instead of ending the launch.
    const BrokenPipeGuard guard;
    writeAll(file, line.data(), line.size());
    close(file);
}

void Debug::displayDevelopmentMessage(const std::string& message)
{
    displayMessage("KavriDebugOutput.txt", message);
}
