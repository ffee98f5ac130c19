/*
 * Tests url_encode. Every byte except A-Z, a-z, 0-9, '-', '.', '_' and '~' becomes %HH in
 * uppercase hex, including NUL, '%' and bytes from 0x80 up. A table of cases is followed by a
 * sweep over all 256 byte values.
 */
#include "WebViewBase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct UrlEncodeCase {
    const char* name;
    std::string text;
    std::string encoded;
};

class UrlEncode : public ::testing::TestWithParam<UrlEncodeCase> {
};

TEST_P(UrlEncode, EncodesByteByByte)
{
    EXPECT_EQ(GetParam().encoded, url_encode(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Table, UrlEncode,
    ::testing::Values(
        UrlEncodeCase{"Empty", "", ""},
        UrlEncodeCase{"Space", " ", "%20"},
        UrlEncodeCase{"LessThan", "<", "%3C"},
        UrlEncodeCase{"EAcuteUtf8", "\xC3\xA9", "%C3%A9"},
        UrlEncodeCase{"LettersAndDigits", "AZaz09", "AZaz09"},
        UrlEncodeCase{"UnreservedMarks", "-._~", "-._~"},
        UrlEncodeCase{"OtherPunctuation", "!#$&'()*+,/:;=?@[]%\"", "%21%23%24%26%27%28%29%2A%2B%2C%2F%3A%3B%3D%3F%40%5B%5D%25%22"},
        UrlEncodeCase{"ControlCharacters", std::string("\x01\t\n\r\x1F\x7F", 6), "%01%09%0A%0D%1F%7F"},
        UrlEncodeCase{"NulByte", std::string("a\0b", 3), "a%00b"},
        UrlEncodeCase{"HighBytes", "\x80\xFF", "%80%FF"},
        UrlEncodeCase{"UpperCaseHexDigits", "\xAB\xCD", "%AB%CD"},
        UrlEncodeCase{"HtmlFragment", "<p class=\"x\">a b</p>", "%3Cp%20class%3D%22x%22%3Ea%20b%3C%2Fp%3E"}),
    [](const ::testing::TestParamInfo<UrlEncodeCase>& info) { return std::string(info.param.name); });

TEST(UrlEncodeAllBytes, OnlyUnreservedBytesPassUnchanged)
{
    // Each byte is encoded alone and compared with the rule written out here.
    for (int byte = 0; byte < 256; ++byte) {
        const std::string text(1, static_cast<char>(byte));
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        char expected[4];
        // Byte 32 gives "%20". The buffer holds three characters and the terminator.
        std::snprintf(expected, sizeof expected, "%%%02X", byte);
        EXPECT_EQ(unreserved ? text : std::string(expected), url_encode(text)) << "byte " << byte;
    }
}

}
