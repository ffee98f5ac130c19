// The console launcher shows its errors on standard output.
#include "ErrHandler.h"

#include "BrokenPipeGuard.h"

#include <cstdio>
#include <cstring>

void ErrHandler::display(const std::string& text)
{
    const BrokenPipeGuard guard;
    std::fwrite(text.c_str(), 1, std::strlen(text.c_str()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
