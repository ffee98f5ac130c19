// The console launcher's forms: no signed-loader settings in the dump, and the
// Java home stored as an absolute path.
#include "Properties.h"

#include "LocalUtilities.h"
#include "PathText.h"

std::string Properties::toString()
{
    return describe(false);
}

void Properties::setCustomJavaHomePath(const std::string& path)
{
    const std::string text(path.c_str());
    if (!PathText::entryExists(PathText::collapse(text))) {
        return;
    }
    m_customJavaHomePath = LocalUtilities::convertUTF8ToWideString(PathText::absolute(text));
}
