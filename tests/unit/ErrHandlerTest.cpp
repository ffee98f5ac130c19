/*
 * Exercises ErrHandler's reporting on standard output. severeError writes the generic text, a
 * blank and the detail as one line, then ends the process with status one; display,
 * showErrorMessage and showGenericErrorMessage write their text and return. Each case that may end
 * the process runs through runInChild and is judged by the child's captured output and how it
 * ended. Later cases still see the start values, so texts and switches set inside one case do not
 * carry into the next.
 */
#include "ErrHandler.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

using unit::ChildOutcome;
using unit::runInChild;

TEST(ErrHandler, SevereErrorWritesOneLineOnStandardOutputAndExitsWithStatusOne)
{
    struct Case {
        const char* name;
        const char* genericText; // null keeps the start value
        bool showDetail;
        std::string detail;
        std::string expectedOut;
    };
    // The blank between the generic text and the detail stays even for an empty detail, while
    // switching detail off drops both. For example, "Start failed" with "Cannot create Java VM."
    // gives "Start failed Cannot create Java VM.".
    const Case cases[] = {
        {"start values", nullptr, true, "Could not open file /opt/app/launcher.lap",
            "Error in Java launcher. Could not open file /opt/app/launcher.lap\n"},
        {"detail switched off", nullptr, false, "Could not open file /opt/app/launcher.lap",
            "Error in Java launcher.\n"},
        {"custom generic text", "Start failed", true, "Cannot create Java VM.", "Start failed Cannot create Java VM.\n"},
        {"custom generic text without detail", "Start failed", false, "Cannot create Java VM.", "Start failed\n"},
        {"empty detail keeps the blank", nullptr, true, "", "Error in Java launcher. \n"},
        {"empty generic text", "", true, "detail", " detail\n"},
        {"detail with a line break spans two lines", nullptr, true, "first\nsecond",
            "Error in Java launcher. first\nsecond\n"},
        {"text written up to its first zero byte", nullptr, true, std::string("shown\0hidden", 12),
            "Error in Java launcher. shown\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildOutcome outcome = runInChild([&c] {
            if (c.genericText != nullptr) {
                ErrHandler::setGenericErrorMessage(c.genericText);
            }
            ErrHandler::setShowErrorDetail(c.showDetail);
            ErrHandler::severeError(c.detail);
        });
        EXPECT_TRUE(unit::endedWithError(outcome, c.expectedOut));
    }
}

TEST(ErrHandler, SevereErrorWithoutDetailShowsTheGenericTextAlone)
{
    // Calling severeError without a detail writes no trailing blank, unlike the empty detail
    // above.
    EXPECT_TRUE(unit::endedWithError(runInChild([] { ErrHandler::severeError(); }), "Error in Java launcher.\n"));
    EXPECT_TRUE(unit::endedWithError(runInChild([] {
        ErrHandler::setGenericErrorMessage("Start failed");
        ErrHandler::severeError();
    }),
        "Start failed\n"));
}

TEST(ErrHandler, SevereErrorRunsItsEndingStepAfterTheTextAndStillExitsWithStatusOne)
{
    struct Case {
        const char* name;
        void (*step)();
        std::string expectedOut;
    };
    // The ending step runs after the text is written, so its line comes second; an exception from
    // it is not written and does not change the exit status.
    const Case cases[] = {
        {"step that writes",
            [] {
                std::fputs("step ran\n", stdout);
                std::fflush(stdout);
            },
            "Error in Java launcher. detail\nstep ran\n"},
        {"step that throws", [] { throw std::runtime_error("dropped"); }, "Error in Java launcher. detail\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(unit::endedWithError(runInChild([&c] { ErrHandler::severeError("detail", c.step); }), c.expectedOut));
    }
}

TEST(ErrHandler, DisplayFormsWriteTheirTextAndReturn)
{
    struct Case {
        const char* name;
        void (*show)();
        std::string expectedOut;
    };
    const Case cases[] = {
        {"display", [] { ErrHandler::display("plain text"); }, "plain text\n"},
        {"showErrorMessage", [] { ErrHandler::showErrorMessage("message"); }, "message\n"},
        {"showGenericErrorMessage", [] { ErrHandler::showGenericErrorMessage(); }, "Error in Java launcher.\n"},
        {"showGenericErrorMessage after a new generic text",
            [] {
                ErrHandler::setGenericErrorMessage("Other text");
                ErrHandler::showGenericErrorMessage();
            },
            "Other text\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChildOutcome outcome = runInChild(c.show);
        EXPECT_TRUE(outcome.exited);
        // BODY_RETURNED is what the child reports when the body finishes normally, which sets
        // these forms apart from severeError.
        EXPECT_EQ(outcome.status, unit::BODY_RETURNED) << "returns instead of ending the process";
        EXPECT_EQ(outcome.out, c.expectedOut);
    }
}

TEST(ErrHandler, ReportingFailuresShowsAThrownMessageOrTheFixedSentence)
{
    // A body that succeeds has its value passed straight through, so this check can run without a
    // child.
    EXPECT_EQ(ErrHandler::reportingFailures("unused", [] { return 42; }), 42);
    EXPECT_TRUE(unit::endedWithError(runInChild([] {
        // A thrown std::string replaces the fixed sentence as the error text; any other exception,
        // as in the next check, gets the fixed sentence.
        ErrHandler::reportingFailures("Fixed sentence.", []() -> int { throw std::string("Own message"); });
    }),
        unit::errorLine("Own message")));
    EXPECT_TRUE(unit::endedWithError(runInChild([] {
        ErrHandler::reportingFailures("Fixed sentence.", []() -> int { throw std::runtime_error("other"); });
    }),
        unit::errorLine("Fixed sentence.")));
}

}
