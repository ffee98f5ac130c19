// The windowed launcher's forms: the signed-loader settings in the dump, and the
// Java home stored as configured.
#include "Properties.h"

#include "LocalUtilities.h"
#include "PathText.h"

std::string Properties::toString()
{
    return describe(true);
}

void Properties::setCustomJavaHomePath(const std::string& path)
{
    if (PathText::entryExists(LocalUtilities::convertWideStringToUTF8(path))) {
        m_customJavaHomePath = path;
    }
}
