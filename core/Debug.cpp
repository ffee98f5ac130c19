#include "Debug.h"

#include <cstdio>
#include <cstring>

void Debug::displayMessage(const std::string& fileName, const std::string& message)
{
    if (fileName.empty()) {
        return;
    }
    // Opened and closed per line, so the trace survives however the process ends.
    FILE* file = std::fopen(fileName.c_str(), "a");
    if (file == nullptr) {
        return;
    }
    std::fwrite(message.c_str(), 1, std::strlen(message.c_str()), file);
    std::fputc('\n', file);
    std::fclose(file);
}

void Debug::displayDevelopmentMessage(const std::string& message)
{
    displayMessage("KavriDebugOutput.txt", message);
}
