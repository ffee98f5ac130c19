#pragma once

#include <cstdint>
#include <string>

// String helpers shared by both launchers. Every text in the launcher is a UTF-8
// byte string, so the wide-text conversions are plain copies on this platform.
class LocalUtilities {
public:
    LocalUtilities() = default;
    virtual ~LocalUtilities() = default;

    static std::string& trim(std::string& text);
    static std::string& swapChar(std::string& text, const char& from, const char& to);
    static bool convertToBoolean(const std::string& text);
    static std::string convertWideStringToUTF8(const std::string& text);
    static std::string convertUTF8ToWideString(const std::string& text);
    static double convertStringToPercent(const std::string& text);

    // Wall-clock time in whole milliseconds since the Unix epoch.
    static int64_t getCurrentMillisec();

    // Replaces every occurrence of `search` (which must not be empty) from left to
    // right; inserted text is not searched again.
    static void replace_substring(std::string& text, const std::string& search, const std::string& replacement);
};
