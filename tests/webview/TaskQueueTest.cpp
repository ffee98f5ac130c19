// The window's task queue and page messages, with a real window on a virtual X server.
#include "TestDisplay.h"
#include "WebViewBase.h"
#include "WebViewDialog.h"
#include "webview_bridge.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Queuing a task does not wake the window's loop, and an idle page sends no events: a
// repeating timer on the loop's context makes it iterate so that queued tasks run.
class WindowTest : public ::testing::Test {
protected:
    // When no display can be had, GTEST_SKIP returns from SetUp before the ticker is added, so
    // ticker stays 0.
    void SetUp() override
    {
        REQUIRE_TEST_DISPLAY();
        ticker = g_timeout_add(10, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    }
    void TearDown() override
    {
        // ticker is 0 for a skipped test, so there is nothing to remove.
        if (ticker != 0) {
            g_source_remove(ticker);
        }
    }
    guint ticker = 0;
};

class TaskQueue : public WindowTest {
};

struct Seen {
    std::vector<std::string> tasks;
    std::string title;
    int width = 0;
    int height = 0;
    void* window = nullptr;
};
// Each test resets this first. Tasks fill it in inside the window's loop, and the test reads it
// after create has returned.
Seen seen;

TEST_F(TaskQueue, QueuedTaskRunsWithTheWindowRecord)
{
    seen = Seen();
    WebViewBase view([] {
        // The task gets the window record as a void pointer and copies the fields that create was
        // given.
        WebViewBase::asyncExec([](void* window) {
            const WebWindow* record = static_cast<WebWindow*>(window);
            seen.window = window;
            seen.title = record->title;
            seen.width = record->width;
            seen.height = record->height;
        });
        WebViewBase::close();
    });
    // create returns 0 after close ends the loop. The checks that follow show the task ran before
    // create returned.
    EXPECT_EQ(0, view.create("Task queue test", "<p>queue</p>", 321, 123, 0));
    ASSERT_NE(nullptr, seen.window);
    EXPECT_EQ("Task queue test", seen.title);
    EXPECT_EQ(321, seen.width);
    EXPECT_EQ(123, seen.height);
}

TEST_F(TaskQueue, TasksRunInTheOrderTheyWereQueued)
{
    seen = Seen();
    WebViewBase view([] {
        for (const char* name : {"a", "b", "c"}) {
            const std::string task = name;
            // The task captures its own copy of the name.
            WebViewBase::asyncExec([task](void*) { seen.tasks.push_back(task); });
        }
        WebViewBase::close();
    });
    EXPECT_EQ(0, view.create("Task order test", "", 200, 100, 1));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), seen.tasks);
}

TEST_F(TaskQueue, WorkerThatQueuesCloseEndsCreateWithZero)
{
    std::atomic<bool> workerRan(false);
    WebViewBase view([&workerRan] {
        workerRan = true;
        WebViewBase::close();
    });
    EXPECT_EQ(0, view.create("Close test", "<p>closing</p>", 300, 100, 0));
    EXPECT_TRUE(workerRan);
}

TEST_F(TaskQueue, ThrowingAndEmptyTasksAreIgnored)
{
    seen = Seen();
    WebViewBase view([] {
        // A task that throws a standard exception, a task that throws an int, and an empty
        // function are each queued before a normal task. Only "after" is recorded, which shows the
        // loop went on past all three.
        WebViewBase::asyncExec([](void*) { throw std::runtime_error("task failed"); });
        WebViewBase::asyncExec([](void*) { throw 42; });
        WebViewBase::asyncExec(std::function<void(void*)>());
        WebViewBase::asyncExec([](void*) { seen.tasks.push_back("after"); });
        WebViewBase::close();
    });
    EXPECT_EQ(0, view.create("Failing task test", "", 300, 100, 0));
    EXPECT_EQ(std::vector<std::string>{"after"}, seen.tasks);
}

TEST_F(TaskQueue, TaskMayQueueAnotherTask)
{
    seen = Seen();
    WebViewBase view([] {
        // The worker queues only the outer task and does not close. The inner task, queued from
        // inside the outer one, closes the window.
        WebViewBase::asyncExec([](void*) {
            seen.tasks.push_back("outer");
            WebViewBase::asyncExec([](void*) {
                seen.tasks.push_back("inner");
                WebViewBase::close();
            });
        });
    });
    EXPECT_EQ(0, view.create("Nested task test", "", 300, 100, 0));
    EXPECT_EQ((std::vector<std::string>{"outer", "inner"}), seen.tasks);
}

// Page messages: window.external.invoke reaches the handler bound under the message.
std::vector<std::string> messages;

// Closing on the first bound message makes create return, so messages holds exactly one entry.
void recordAndClose(void*, const char* message)
{
    messages.push_back(message);
    WebViewBase::close();
}

struct PageMessageCase {
    const char* name;
    const char* script;
    const char* bound;
};

class PageMessage : public WindowTest, public ::testing::WithParamInterface<PageMessageCase> {
};

TEST_P(PageMessage, ReachesTheBoundHandler)
{
    messages.clear();
    WebViewBase view;
    view.bind(GetParam().bound, &recordAndClose);
    const std::string page = std::string("<html><body><script>") + GetParam().script + "</script></body></html>";
    EXPECT_EQ(0, view.create("Page message test", page, 300, 100, 0));
    EXPECT_EQ(std::vector<std::string>{GetParam().bound}, messages);
}

INSTANTIATE_TEST_SUITE_P(Table, PageMessage,
    ::testing::Values(
        PageMessageCase{"Text", "window.external.invoke('page.text');", "page.text"},
        PageMessageCase{"Number", "window.external.invoke(4096);", "4096"},
        PageMessageCase{"UnboundFirst", "window.external.invoke('page.nobody');window.external.invoke('page.second');",
            "page.second"},
        PageMessageCase{"Utf8Text", "window.external.invoke('caf\\u00e9');", "caf\xC3\xA9"}),
    [](const ::testing::TestParamInfo<PageMessageCase>& info) { return std::string(info.param.name); });

// The alert's buttons: a click posts the button's name and closes the window, so show returns.
struct ButtonCase {
    const char* name;
    const char* id;
};

class AlertButton : public WindowTest, public ::testing::WithParamInterface<ButtonCase> {
};

TEST_P(AlertButton, ClickClosesTheAlert)
{
    // Queued before the window exists, the task runs in the alert's loop; eval waits for
    // the page to have loaded.
    static std::string script;
    // script is static so that the task can use it without capturing anything.
    script = std::string("document.getElementById('") + GetParam().id + "').click();";
    WebViewBase::asyncExec([](void* window) { WebViewBase::eval(window, script); });
    WebViewDialog dialog;
    // show returns 0 once the click has posted the button's name and closed the window.
    EXPECT_EQ(0, dialog.show("Press a button"));
}

INSTANTIATE_TEST_SUITE_P(Table, AlertButton,
    ::testing::Values(ButtonCase{"Conferma", "idAlert_alertPrimaryBtn"}, ButtonCase{"Annulla", "idAlert_alertSecondaryBtn"}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

// Without a display, create shows nothing, starts no worker and runs no task.
TEST(NoDisplay, CreateReturnsMinusOne)
{
    // The threadsafe style runs the death test in a freshly started copy of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child clears both display variables and exits with 0 only if create returned -1 and
    // neither the worker nor the queued task ran. std::_Exit ends it without running static
    // destructors or atexit handlers.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            static std::atomic<bool> workerRan(false);
            static bool taskRan = false;
            WebViewBase::asyncExec([](void*) { taskRan = true; });
            WebViewBase view([] { workerRan = true; });
            const int result = view.create("No display", "<p>x</p>", 100, 100, 0);
            std::_Exit(result == -1 && !workerRan && !taskRan ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}
