#pragma once

#include <string>

// A virtual X server for the tests that open windows: started on first use on a display
// number it picks itself, and stopped when the test program ends. DISPLAY names it from
// then on.
namespace TestDisplay {

// True when a display is available; otherwise `why` says why not.
bool ensure(std::string& why);

}

// Skips the current test when no display can be had.
#define REQUIRE_TEST_DISPLAY()                                                    \
    do {                                                                          \
        std::string why_;                                                         \
        if (!TestDisplay::ensure(why_)) {                                         \
            GTEST_SKIP() << "needs an X display, and none could be started: " << why_; \
        }                                                                         \
    } while (false)
