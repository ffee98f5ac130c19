/*
 * Checks the text helpers of LocalUtilities with table-driven cases: trimming, swapping
 * characters, reading yes/true flags and leading numbers, the narrow and wide conversions, and
 * substring replacement. trim and swapChar work in place and return the string they were given,
 * which the tests check by address.
 */
#include "LocalUtilities.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LocalUtilities, TrimRemovesSpacesTabsAndLineFeedsAtBothEnds)
{
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // Only space, tab and line feed count as blanks. Carriage return, vertical tab and form feed
    // stay, so a line read with a CRLF ending keeps its trailing carriage return.
    const Case cases[] = {
        {"blanks, tabs and line feeds only", " \t\n \n\t", ""},
        {"empty text", "", ""},
        {"single character followed by blanks", "x   ", "x"},
        {"blanks on both sides, inner blanks kept", " \t a b \n", "a b"},
        {"carriage return at the end stays", "kavri.main.class=Main\r", "kavri.main.class=Main\r"},
        {"blank before a final carriage return stays", "a \r", "a \r"},
        {"leading carriage return stays", "\r a", "\r a"},
        {"vertical tab and form feed are no blanks", "\va\f", "\va\f"},
        {"nothing to trim", "a=b", "a=b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        std::string& result = LocalUtilities::trim(text);
        // Comparing addresses proves the returned reference is the argument itself and not a copy.
        EXPECT_EQ(&result, &text) << "trims in place";
        EXPECT_EQ(text, c.expected);
    }
}

TEST(LocalUtilities, SwapCharReplacesEveryOccurrenceInPlace)
{
    struct Case {
        const char* name;
        std::string text;
        char from;
        char to;
        std::string expected;
    };
    // Swapping a character for itself must leave the text as it is, and an empty text gives an
    // empty result.
    const Case cases[] = {
        {"dotted class name to slash form", "com.example.Main", '.', '/', "com/example/Main"},
        {"slash form back to dotted", "com/example/Main", '/', '.', "com.example.Main"},
        {"no occurrence", "Main", '.', '/', "Main"},
        {"character swapped for itself", "a.b.c", '.', '.', "a.b.c"},
        {"every character", "...", '.', '/', "///"},
        {"empty text", "", '.', '/', ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        std::string& result = LocalUtilities::swapChar(text, c.from, c.to);
        EXPECT_EQ(&result, &text);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(LocalUtilities, ConvertToBooleanIsTrueForTextsBeginningWithYOrT)
{
    struct Case {
        const char* name;
        std::string text;
        bool expected;
    };
    // The text is trimmed by the same blank rule as trim, then only its first letter counts, in
    // either case. So "Tuesday" is true while "1" and "on" are false. A leading carriage return
    // survives the trim and hides the "y".
    const Case cases[] = {
        {"yes", "yes", true},
        {"True", "True", true},
        {"t", "t", true},
        {"y", "y", true},
        {"YES upper case", "YES", true},
        {"surrounding blanks", " \t yes \n", true},
        {"any word starting with T", "Tuesday", true},
        {"1", "1", false},
        {"on", "on", false},
        {"no", "no", false},
        {"false", "false", false},
        {"empty", "", false},
        {"blanks only", " \t\n", false},
        {"carriage return is not trimmed", "\ryes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocalUtilities::convertToBoolean(c.text), c.expected);
    }
}

TEST(LocalUtilities, ConvertStringToPercentReadsTheLeadingNumber)
{
    struct Case {
        const char* name;
        std::string text;
        double expected;
    };
    // The leading number is read and the rest ignored, so "50%" gives 50 and "7x" gives 7. No
    // number, a lone sign, or a value beyond the range of a double gives -1.
    const Case cases[] = {
        {"number followed by a percent sign", "50%", 50.0},
        {"fraction between blanks", " 12.5 ", 12.5},
        {"negative number", "-5", -5.0},
        {"exponent form", "1e1", 10.0},
        {"trailing text ignored", "7x", 7.0},
        {"no number", "abc", -1.0},
        {"empty text", "", -1.0},
        {"beyond the range of a double", "1e999", -1.0},
        {"beyond the range, negative", "-1e999", -1.0},
        {"sign without digits", "-", -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(LocalUtilities::convertStringToPercent(c.text), c.expected);
    }
}

TEST(LocalUtilities, WideTextConversionsAreCopies)
{
    // The path holds the UTF-8 bytes of a non-ASCII name. Both conversions are expected to return
    // it byte for byte, comparing equal to the input.
    const std::string text = "/opt/\xC3\xA9t\xC3\xA9/launcher";
    EXPECT_EQ(LocalUtilities::convertUTF8ToWideString(text), text);
    EXPECT_EQ(LocalUtilities::convertWideStringToUTF8(text), text);
}

TEST(LocalUtilities, ReplaceSubstringReplacesLeftToRightWithoutRescanning)
{
    struct Case {
        const char* name;
        std::string text;
        std::string search;
        std::string replacement;
        std::string expected;
    };
    // The scan resumes after each inserted replacement. In "aaa" the first "aa" becomes "b" and
    // the lone "a" left cannot match, giving "ba". In "abab" the inserted "abab" is never searched
    // again. An empty search text changes nothing.
    const Case cases[] = {
        {"occurrences do not overlap", "aaa", "aa", "b", "ba"},
        {"replacement holding the search text is not searched again", "abab", "ab", "abab", "abababab"},
        {"no occurrence", "hello", "xy", "z", "hello"},
        {"empty replacement removes", "a-b-c", "-", "", "abc"},
        {"whole text", "x", "x", "xx", "xx"},
        {"longer replacement in the middle", "a.b", ".", "::", "a::b"},
        {"empty search text leaves the text", "abc", "", "x", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        LocalUtilities::replace_substring(text, c.search, c.replacement);
        EXPECT_EQ(text, c.expected);
    }
}

}
