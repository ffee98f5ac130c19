/*
 * Checks StackLimit's parsing of JVM-style size text and its choice of stack size from -Xss
 * options. Each case pairs input with an expected optional size, where nullopt means the input is
 * refused or gives no size.
 */
#include "StackLimit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Units are binary, so "512k" is 524288 bytes.
const uint64_t K = 1024;
const uint64_t M = K * K;
const uint64_t G = K * M;

TEST(StackLimit, SizesAreReadAsTheJvmReadsThem)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<uint64_t> expected;
    };
    // Accepted text is decimal or 0x-prefixed hex digits with at most one k, m, g or t suffix in
    // either case. A sign, blank, fraction, extra letter or bare suffix gives nullopt, as does
    // overflow: 17179869184g is 2^34 times 2^30, which exceeds 64 bits.
    const Case cases[] = {
        {"bytes", "65536", 65536},
        {"kilobytes", "512k", 512 * K},
        {"kilobytes, capital", "512K", 512 * K},
        {"megabytes", "64m", 64 * M},
        {"megabytes, capital", "16M", 16 * M},
        {"gigabytes", "1g", G},
        {"terabytes", "1T", K * G},
        {"hexadecimal", "0x100000", M},
        {"hexadecimal with a suffix", "0x10m", 16 * M},
        {"zero", "0", 0},
        {"empty", "", std::nullopt},
        {"sign", "+64m", std::nullopt},
        {"leading blank", " 64m", std::nullopt},
        {"two suffix letters", "64mb", std::nullopt},
        {"unknown suffix", "64x", std::nullopt},
        {"suffix alone", "m", std::nullopt},
        {"fraction", "1.5m", std::nullopt},
        {"too large for 64 bits", "99999999999999999999", std::nullopt},
        {"too large with its suffix", "17179869184g", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StackLimit::parseSize(c.text), c.expected);
    }
}

TEST(StackLimit, TheLastValidStackOptionGivesTheSize)
{
    // The page size is read at run time because byte counts round up to whole pages, so "-Xss1000"
    // gives one page.
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::optional<uint64_t> expected;
    };
    // Only options that begin with -Xss count, so "-Dx=-Xss64m" is ignored. The last -Xss option
    // decides even when it is invalid or zero, and then the result is nullopt. Sizes above 1g also
    // give nullopt.
    const Case cases[] = {
        {"no options", {}, std::nullopt},
        {"no stack option", {"-Xmx512m", "-Dx=-Xss64m"}, std::nullopt},
        {"one option", {"-Xss64m"}, 64 * M},
        {"last one wins", {"-Xss64m", "-Xmx1g", "-Xss16m"}, 16 * M},
        {"a smaller last one wins too", {"-Xss16m", "-Xss512k"}, 512 * K},
        {"bytes round up to whole pages", {"-Xss1000"}, page},
        {"largest size the JVM takes", {"-Xss1g"}, G},
        {"beyond it the JVM refuses", {"-Xss1025m"}, std::nullopt},
        {"a value the JVM refuses", {"-Xss64m", "-Xss64x"}, std::nullopt},
        {"empty value", {"-Xss"}, std::nullopt},
        {"zero is the JVM's default", {"-Xss0"}, std::nullopt},
        {"zero kilobytes", {"-Xss0k"}, std::nullopt},
        {"hexadecimal zero", {"-Xss0x0"}, std::nullopt},
        {"a zero last one wins", {"-Xss64m", "-Xss0m"}, std::nullopt},
        {"a size after zero wins", {"-Xss0", "-Xss16m"}, 16 * M},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StackLimit::requestedStackSize(c.options), c.expected);
    }
}

}
