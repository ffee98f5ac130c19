/*
 * Replaces in place each occurrence of a search text, scanning left to right.
 */
#include "LocalUtilities.h"

void LocalUtilities::replace_substring(std::string& text, const std::string& search, const std::string& replacement)
{
    if (search.empty()) {
        return;
    }
    // Resuming past the inserted text stops a replacement that contains the search from being
    // replaced again: "a" to "aa" in "aa" gives "aaaa".
    for (std::string::size_type at = text.find(search); at != std::string::npos;
         at = text.find(search, at + replacement.size())) {
        text.replace(at, search.size(), replacement);
    }
}
