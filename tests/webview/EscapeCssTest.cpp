/*
 * Tests w_escape_css, which returns a g_malloc-owned string that fits in a double-quoted script
 * string. As the table shows, double quote, '<', '>', backslash, apostrophe, bytes below 0x20 and
 * bytes from 0x80 up become \xHH in lowercase hex. Space, DEL and other punctuation are copied as
 * they are.
 */
#include "webview_bridge.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <memory>
#include <string>

namespace {

struct EscapeCssCase {
    const char* name;
    std::string css;
    std::string escaped;
};

class EscapeCss : public ::testing::TestWithParam<EscapeCssCase> {
};

TEST_P(EscapeCss, EscapesForADoubleQuotedScriptString)
{
    // The g_free deleter frees the result even when an assertion returns early.
    const std::unique_ptr<char, decltype(&g_free)> escaped(w_escape_css(GetParam().css.c_str()), &g_free);
    ASSERT_NE(nullptr, escaped.get());
    EXPECT_EQ(GetParam().escaped, std::string(escaped.get()));
}

INSTANTIATE_TEST_SUITE_P(Table, EscapeCss,
    ::testing::Values(
        EscapeCssCase{"Empty", "", ""},
        EscapeCssCase{"PlainRule", "body { color: red; }", "body { color: red; }"},
        EscapeCssCase{"DoubleQuote", "a[title=\"x\"]", "a[title=\\x22x\\x22]"},
        EscapeCssCase{"LineFeed", "a{}\nb{}", "a{}\\x0ab{}"},
        EscapeCssCase{"Tab", "\t", "\\x09"},
        EscapeCssCase{"LowestControlByte", "\x01", "\\x01"},
        EscapeCssCase{"HighestControlByte", "\x1F", "\\x1f"},
        EscapeCssCase{"SpacePasses", " ", " "},
        EscapeCssCase{"DeleteIsCopied", "\x7F", "\x7F"},
        EscapeCssCase{"EachUtf8ByteEscaped", "\xC3\xA9", "\\xc3\\xa9"},
        EscapeCssCase{"ThreeByteUtf8", "\xE2\x82\xAC", "\\xe2\\x82\\xac"},
        EscapeCssCase{"MarkupAndQuotes", "<>\\'\"", "\\x3c\\x3e\\x5c\\x27\\x22"},
        EscapeCssCase{"OtherPunctuationPasses", "#.:;{}()!%&*+,-/=?@[]^_`|~$", "#.:;{}()!%&*+,-/=?@[]^_`|~$"}),
    [](const ::testing::TestParamInfo<EscapeCssCase>& info) { return std::string(info.param.name); });

}
