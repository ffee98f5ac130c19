// The console launcher's dump leaves out the signed-loader settings it does not have.
#include "Properties.h"

std::string Properties::toString()
{
    return describe(false);
}
