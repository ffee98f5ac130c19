/*
 * Stateless text helpers; trim and swapChar edit their argument in place and return it.
 */
#include "LocalUtilities.h"

#include <chrono>
#include <sstream>

namespace {
const char* const BLANKS = " \t\n";
}

std::string& LocalUtilities::trim(std::string& text)
{
    // Finding the last non-blank first also catches empty or all-blank text, which is cleared; "
    // ab \n" becomes "ab".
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
    // Only the first character after trimming counts: "yes", "True" and "t" give true, "1" gives
    // false.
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
    // Only a leading number is read, so "50%" gives 50; text that starts with no number, or empty
    // text, gives -1.
    if (!(in >> value)) {
        return -1.0;
    }
    return value;
}

int64_t LocalUtilities::getCurrentMillisec()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}
