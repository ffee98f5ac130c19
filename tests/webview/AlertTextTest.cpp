// The alert page with long and multi-line messages, in a real window of the alert's size on a
// virtual X server: a script in the page scrolls the text box to every character in turn and
// reports each one that cannot be brought into the box's visible area, each line break that
// was folded, and any overlap of the text box with the buttons.
#include "TestDisplay.h"
#include "WebViewBase.h"
#include "WebViewDialog.h"
#include "webview_bridge.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <string>

namespace {

// A script that runs in the alert page and posts one report through window.external.invoke. It
// first checks that both buttons start at or below the text box's bottom, that the box lies inside
// the alert box, and that the text is not wider than the box. Then, for each character other than
// a space or line feed, it scrolls the box so that the character's top meets the visible top,
// measures the character again, and fails it if it has no width or sticks out by more than half a
// pixel. It stops after five failures.
const char* const CHECK_SCRIPT = R"JS((function () {
  var box = document.getElementById('idAlert_alertTxt');
  var alertBox = document.getElementById('idAlert_alert').getBoundingClientRect();
  var failures = [];
  var b = box.getBoundingClientRect();
  ['idAlert_alertPrimaryBtn', 'idAlert_alertSecondaryBtn'].forEach(function (id) {
    var r = document.getElementById(id).getBoundingClientRect();
    if (r.top < b.bottom) failures.push(id + ' starts at ' + r.top + ', above the text box end ' + b.bottom);
  });
  if (b.right > alertBox.right || b.bottom > alertBox.bottom) failures.push('text box outside the alert box');
  if (box.scrollWidth > box.clientWidth) failures.push('text wider than its box: ' + box.scrollWidth);
  var view = { left: b.left + box.clientLeft, top: b.top + box.clientTop };
  view.right = view.left + box.clientWidth;
  view.bottom = view.top + box.clientHeight;
  var node = box.firstChild;
  var text = node ? node.data : '';
  var range = document.createRange();
  // The character's own box: a range that starts a line may also report the line break.
  function glyph(range) {
    var rects = range.getClientRects();
    return rects.length ? rects[rects.length - 1] : range.getBoundingClientRect();
  }
  var checked = 0, lineTop = {};
  for (var i = 0; i < text.length && failures.length < 5; i++) {
    if (text[i] === '\n' || text[i] === ' ') continue;
    range.setStart(node, i);
    range.setEnd(node, i + 1);
    box.scrollTop += glyph(range).top - view.top;
    var r = glyph(range);
    if (r.width <= 0 || r.left < view.left - 0.5 || r.right > view.right + 0.5
        || r.top < view.top - 0.5 || r.bottom > view.bottom + 0.5) {
      failures.push('character ' + i + ' (' + text[i] + ') at ' + [r.left, r.top, r.right, r.bottom].join(',')
                    + ' cannot be brought into the box ' + [view.left, view.top, view.right, view.bottom].join(','));
    }
    lineTop[i] = r.top + box.scrollTop;
    var before = i - 2;
    while (before >= 0 && (text[before] === ' ' || text[before] === '\n')) before--;
    if (i > 0 && text[i - 1] === '\n' && before >= 0 && lineTop[before] !== undefined
        && !(lineTop[i] > lineTop[before] + 1)) {
      failures.push('line break before character ' + i + ' folded');
    }
    checked++;
  }
  window.external.invoke(failures.length ? failures.join('; ') : 'ok, ' + checked + ' characters reachable');
})();)JS";

// The result lives in a global because takeReport is a plain function with no user data.
// checkInWindow resets it before each run.
std::string report;

// Each invoke overwrites the report and ends the loop, so only the script's single message is
// kept.
void takeReport(WebWindow* window, const char* message)
{
    report = message;
    w_terminate(window);
}

// Shows the alert page with the message in a window of the alert's size, runs the check
// and returns its report.
std::string checkInWindow(const std::string& message)
{
    // If the loop ends without the script ever posting, this text is what the test sees.
    report = "no report";
    // The filled template goes in as a percent-encoded data URL.
    const std::string url = "data:text/html," + url_encode(WebViewDialog::fillTemplate(message));
    WebWindow* window = w_create("Alert text test", url.c_str(), 705, 182, 0, &takeReport);
    if (w_init(window) != 0) {
        return "no window";
    }
    // This repeating 10 ms timer keeps the loop below iterating while the page itself sends no
    // events.
    const guint ticker = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    w_eval(window, CHECK_SCRIPT);
    // w_loop keeps returning 0 until takeReport's w_terminate ends it.
    while (w_loop(window, 1) == 0) {
    }
    g_source_remove(ticker);
    // A failed page load replaces whatever report was stored.
    if (window->pageFailed) {
        report = "the page failed";
    }
    // The window is destroyed so that each parameter runs in a fresh one.
    gtk_widget_destroy(window->window);
    return report;
}

std::string numberedLines(int count, const std::string& text)
{
    std::string lines;
    for (int n = 1; n <= count; ++n) {
        lines += (n > 1 ? "\n" : "") + std::string("Line ") + std::to_string(n) + text;
    }
    return lines;
}

// Segments are appended with no spaces until the text reaches at least 400 characters, and ".lap"
// is added after that, so the text offers no place to break a line.
std::string longPath()
{
    std::string path = "Could not open file /";
    for (int n = 0; path.size() < 400; ++n) {
        path += "Folder" + std::to_string(n) + "WithoutAnyBreak";
    }
    return path + ".lap";
}

struct TextCase {
    const char* name;
    std::string message;
};

class AlertText : public ::testing::TestWithParam<TextCase> {
protected:
    void SetUp() override { REQUIRE_TEST_DISPLAY(); }
};

TEST_P(AlertText, EveryCharacterCanBeScrolledIntoTheBox)
{
    const std::string result = checkInWindow(GetParam().message);
    // rfind(..., 0) == 0 tests for the "ok, " prefix. On failure the whole report is printed.
    EXPECT_EQ(0u, result.rfind("ok, ", 0)) << result;
}

INSTANTIATE_TEST_SUITE_P(Table, AlertText,
    ::testing::Values(
        TextCase{"OneLine", "Error in Java launcher. Cannot create Java VM."},
        TextCase{"ThreeLines", numberedLines(3, " of three")},
        TextCase{"TwentyLines", numberedLines(20, " of twenty: the launcher could not go on")},
        TextCase{"FourHundredCharacterPath", longPath()},
        TextCase{"BlankLines", "first\n\n\nlast"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}
