/*
 * Tests bind and cb_base. Each handler appends (its own name, the window pointer, the message) to
 * the global calls list. cb_base must call only the handler bound to exactly that message, pass
 * the pointer through unchanged, and keep the first handler bound under a name. The map is shared
 * by every WebViewBase object.
 */
#include "WebViewBase.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// (handler, window, message) of every handler call.
struct Call {
    std::string handler;
    void* window;
    std::string message;
};
std::vector<Call> calls;

void first(void* window, const char* message)
{
    calls.push_back({"first", window, message});
}

void second(void* window, const char* message)
{
    calls.push_back({"second", window, message});
}

class Bindings : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    WebViewBase view;
    // Only the address of record is used, as a window pointer that must reach the handler
    // untouched.
    int record = 0;
};

// The handler map is process-wide: every test binds names of its own.

TEST_F(Bindings, BoundHandlerReceivesTheWindowAndTheMessage)
{
    view.bind("bindings.ping", &first);
    cb_base(&record, "bindings.ping");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("first", calls[0].handler);
    EXPECT_EQ(&record, calls[0].window);
    EXPECT_EQ("bindings.ping", calls[0].message);
}

TEST_F(Bindings, FirstBindingOfANameWins)
{
    view.bind("bindings.twice", &first);
    // Binding the same name a second time does not replace the first handler.
    view.bind("bindings.twice", &second);
    cb_base(&record, "bindings.twice");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("first", calls[0].handler);
}

TEST_F(Bindings, BindingsOfAnotherObjectShareTheMap)
{
    WebViewBase other;
    // The other object binds first, so its handler wins even though view binds later.
    other.bind("bindings.shared", &second);
    view.bind("bindings.shared", &first);
    cb_base(&record, "bindings.shared");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("second", calls[0].handler);
}

TEST_F(Bindings, OnlyTheWholeMessageMatches)
{
    view.bind("bindings.exact", &first);
    // Near misses: extra spaces, a different case, a prefix, appended arguments, the empty
    // message.
    for (const char* message : {"bindings.exact ", " bindings.exact", "Bindings.exact", "BINDINGS.EXACT",
             "bindings.exac", "bindings.exact(1)", "bindings.exact:arg", "", "bindings"}) {
        cb_base(&record, message);
    }
    // The message is streamed only on failure, when calls is non-empty, so front() has an element.
    EXPECT_TRUE(calls.empty()) << calls.size() << " calls, first: \"" << calls.front().message << "\"";
    cb_base(&record, "bindings.exact");
    EXPECT_EQ(1u, calls.size());
}

TEST_F(Bindings, UnboundMessageIsIgnored)
{
    cb_base(&record, "bindings.nobody-listens");
    EXPECT_TRUE(calls.empty());
}

}
