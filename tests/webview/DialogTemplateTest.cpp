/*
 * Tests WebViewDialog::fillTemplate, which swaps the single "$$replace" in dialogTemplate1 for the
 * HTML-escaped message. messageText cuts the content of the message element out of the page. A
 * table checks each escape, and further tests check that the placeholder appears once, that
 * nothing else on the page changes, that the head declares UTF-8, and that the buttons post their
 * names.
 */
#include "WebViewDialog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// This must match the template's opening tag byte for byte, or every case reads "<no message
// element>".
const std::string TEXT_OPEN = "<div class=\"cg_alert_alertTxt\" id=\"idAlert_alertTxt\">";

// The text between the message element's opening tag and the end of the element.
std::string messageText(const std::string& page)
{
    const std::string::size_type start = page.find(TEXT_OPEN);
    if (start == std::string::npos) {
        return "<no message element>";
    }
    const std::string::size_type from = start + TEXT_OPEN.size();
    // If no "</div>" follows, find returns npos, the length becomes huge, and substr takes the
    // rest of the page.
    return page.substr(from, page.find("</div>", from) - from);
}

std::string::size_type occurrences(const std::string& text, const std::string& part)
{
    std::string::size_type count = 0;
    // Each search resumes after the end of the previous match, so overlapping matches are not
    // counted: "aa" occurs once in "aaa".
    for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

struct FillCase {
    const char* name;
    std::string message;
    std::string shown;
};

class FillTemplate : public ::testing::TestWithParam<FillCase> {
};

TEST_P(FillTemplate, PutsTheEscapedMessageInTheTextElement)
{
    EXPECT_EQ(GetParam().shown, messageText(WebViewDialog::fillTemplate(GetParam().message)));
}

INSTANTIATE_TEST_SUITE_P(Table, FillTemplate,
    ::testing::Values(
        FillCase{"PlainText", "Error in Java launcher.", "Error in Java launcher."},
        FillCase{"Empty", "", ""},
        FillCase{"Ampersand", "a & b", "a &amp; b"},
        FillCase{"LessAndGreater", "<b>x</b>", "&lt;b&gt;x&lt;/b&gt;"},
        FillCase{"DoubleQuote", "say \"hi\"", "say &quot;hi&quot;"},
        FillCase{"Apostrophe", "it's", "it&#39;s"},
        FillCase{"EntityTypedOut", "&amp;", "&amp;amp;"},
        FillCase{"ScriptElement", "<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        FillCase{"PlaceholderInMessage", "$$replace", "$$replace"},
        FillCase{"DollarSigns", "$1 $& $$ $` $'", "$1 $&amp; $$ $` $&#39;"},
        FillCase{"Utf8Bytes", "/home/caf\xC3\xA9/launcher.lap", "/home/caf\xC3\xA9/launcher.lap"},
        FillCase{"LineBreaksKept", "one\ntwo", "one\ntwo"}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.name); });

TEST(FillTemplatePage, TemplateHoldsThePlaceholderOnce)
{
    EXPECT_EQ(1u, occurrences(dialogTemplate1, "$$replace"));
}

TEST(FillTemplatePage, PlaceholderInTheMessageIsNotReplacedAgain)
{
    const std::string page = WebViewDialog::fillTemplate("$$replace and $$replace");
    // Both occurrences come from the message. The template's own placeholder was replaced, and the
    // text inserted was not searched again.
    EXPECT_EQ(2u, occurrences(page, "$$replace"));
    EXPECT_EQ("$$replace and $$replace", messageText(page));
}

TEST(FillTemplatePage, OnlyThePlaceholderChanges)
{
    const std::string message = "Cannot create Java VM.";
    std::string expected = dialogTemplate1;
    // 9 is the length of "$$replace".
    expected.replace(expected.find("$$replace"), 9, message);
    EXPECT_EQ(expected, WebViewDialog::fillTemplate(message));
}

TEST(FillTemplatePage, DeclaresUtf8InTheHead)
{
    const std::string page = WebViewDialog::fillTemplate("caf\xC3\xA9");
    const std::string::size_type head = page.find("<head>");
    const std::string::size_type headEnd = page.find("</head>");
    ASSERT_NE(std::string::npos, head);
    ASSERT_NE(std::string::npos, headEnd);
    std::string headText = page.substr(head, headEnd - head);
    // The head is lowercased so that the spelling "UTF-8" or "utf-8" does not matter.
    for (char& c : headText) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    bool declared = false;
    for (std::string::size_type at = headText.find("<meta"); at != std::string::npos; at = headText.find("<meta", at + 1)) {
        const std::string tag = headText.substr(at, headText.find('>', at) - at);
        // The charset is accepted in double quotes, single quotes or no quotes.
        for (const char* form : {"charset=\"utf-8\"", "charset='utf-8'", "charset=utf-8"}) {
            declared = declared || tag.find(form) != std::string::npos;
        }
    }
    EXPECT_TRUE(declared) << headText.substr(0, 200);
}

TEST(FillTemplatePage, ButtonsPostTheirNames)
{
    const std::string page = WebViewDialog::fillTemplate("x");
    // The exact markup is checked: Conferma posts 'conferma' and Annulla posts 'annulla'.
    EXPECT_NE(std::string::npos, page.find("onclick=\"window.external.invoke('conferma')\">Conferma</button>"));
    EXPECT_NE(std::string::npos, page.find("onclick=\"window.external.invoke('annulla')\">Annulla</button>"));
}

}
