// The fuzz targets' form of the error display: silent. Every error ends the input
// it belongs to through ErrHandler::ErrorReported (the build defines
// LAUNCHER_ERRORS_THROW), so nothing has to be shown.
#include "ErrHandler.h"

void ErrHandler::display(const std::string&)
{
}
