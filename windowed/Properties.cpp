// The windowed launcher's dump shows the signed-loader settings too.
#include "Properties.h"

std::string Properties::toString()
{
    return describe(true);
}
