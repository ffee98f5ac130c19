#include "LocalUtilities.h"

#include <chrono>
#include <sstream>

namespace {
const char* const BLANKS = " \t\n";
}

std::string& LocalUtilities::trim(std::string& text)
{
    const std::string::size_type last = text.find_last_not_of(BLANKS);
    if (last == std::string::npos) {
        text.clear();
        return text;
    }
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(BLANKS));
    return text;
}

std::string& LocalUtilities::swapChar(std::string& text, const char& from, const char& to)
{
    for (char& c : text) {
        if (c == from) {
            c = to;
        }
    }
    return text;
}

bool LocalUtilities::convertToBoolean(const std::string& text)
{
    std::string copy = text;
    trim(copy);
    if (copy.empty()) {
        return false;
    }
    const char first = copy[0];
    return first == 'Y' || first == 'y' || first == 'T' || first == 't';
}

std::string LocalUtilities::convertWideStringToUTF8(const std::string& text)
{
    return text;
}

std::string LocalUtilities::convertUTF8ToWideString(const std::string& text)
{
    return text;
}

double LocalUtilities::convertStringToPercent(const std::string& text)
{
    std::istringstream in(text);
    double value = 0.0;
    if (!(in >> value)) {
        return -1.0;
    }
    return value;
}

std::string LocalUtilities::convertUTF8ToModifiedUTF8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const bool fourByteSequence = lead >= 0xF0 && lead <= 0xF4 && i + 3 < text.size()
            && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80
            && (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80
            && (static_cast<unsigned char>(text[i + 3]) & 0xC0) == 0x80;
        if (!fourByteSequence) {
            out += text[i];
            continue;
        }
        const uint32_t codePoint = (static_cast<uint32_t>(lead & 0x07) << 18)
            | (static_cast<uint32_t>(text[i + 1] & 0x3F) << 12)
            | (static_cast<uint32_t>(text[i + 2] & 0x3F) << 6)
            | static_cast<uint32_t>(text[i + 3] & 0x3F);
        if (codePoint < 0x10000 || codePoint > 0x10FFFF) {
            out += text[i];
            continue;
        }
        const uint32_t offset = codePoint - 0x10000;
        for (const uint32_t surrogate : {0xD800 + (offset >> 10), 0xDC00 + (offset & 0x3FF)}) {
            out += static_cast<char>(0xE0 | (surrogate >> 12));
            out += static_cast<char>(0x80 | ((surrogate >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (surrogate & 0x3F));
        }
        i += 3;
    }
    return out;
}

int64_t LocalUtilities::getCurrentMillisec()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
