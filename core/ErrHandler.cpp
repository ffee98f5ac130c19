/*
 * Keeps the error settings as static state and turns an error into a displayed text followed by
 * the end of the process. The setters change the generic text, the detail switch and the debug
 * file. Every severeError form displays its text first and only then ends, by exit or, in the fuzz
 * build, by throwing.
 */
#include "ErrHandler.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Ends the process after an error. The fuzz build alone defines LAUNCHER_ERRORS_THROW,
// so that an error ends one input instead of the fuzzer.
[[noreturn]] void endAfterError()
{
#ifdef LAUNCHER_ERRORS_THROW
    throw ErrHandler::ErrorReported();
#else
    std::exit(1);
#endif
}

// Runs the hook only when one is set and swallows anything it throws, so the process still ends
// after it.
void runBeforeEnd(const std::function<void()>& beforeEnd)
{
    if (beforeEnd) {
        try {
            beforeEnd();
        } catch (...) {
        }
    }
}

}

std::string ErrHandler::s_genericErrorMsg = "Error in Java launcher.";
bool ErrHandler::s_showErrorDetail = true;
std::string ErrHandler::s_debugFile;

void ErrHandler::setGenericErrorMessage(const std::string& text)
{
    s_genericErrorMsg = text;
}

void ErrHandler::setShowErrorDetail(bool show)
{
    s_showErrorDetail = show;
}

void ErrHandler::setDebugFile(const std::string& fileName)
{
    s_debugFile = fileName;
}

void ErrHandler::showGenericErrorMessage()
{
    display(s_genericErrorMsg);
}

void ErrHandler::showErrorMessage(const std::string& text)
{
    display(text);
}

std::string ErrHandler::userText(const std::string& detail)
{
    // With detail on, "Error in Java launcher." and "x" give "Error in Java launcher. x". With it
    // off, the detail is dropped.
    return s_showErrorDetail ? s_genericErrorMsg + " " + detail : s_genericErrorMsg;
}

void ErrHandler::severeError(const std::string& detail)
{
    display(userText(detail));
    endAfterError();
}

void ErrHandler::severeError(const std::string& detail, const std::function<void()>& beforeEnd)
{
    display(userText(detail));
    runBeforeEnd(beforeEnd);
    endAfterError();
}

void ErrHandler::severeError()
{
    display(s_genericErrorMsg);
    endAfterError();
}
