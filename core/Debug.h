#pragma once

#include <string>

// Appends trace lines to the debug file; an empty name, a file that cannot be
// written, or one that would make the launch wait (a FIFO without a reader)
// silently drops the line.
class Debug {
public:
    Debug() = default;
    virtual ~Debug() = default;

    static void displayMessage(const std::string& fileName, const std::string& message);
    static void displayDevelopmentMessage(const std::string& message);
};
