#pragma once

#include <functional>
#include <string>

// Shows an error text to the user and ends the process. `display` has one form
// per launcher: the console launcher writes to standard output, the windowed
// launcher opens its alert window.
class ErrHandler {
public:
    // Thrown in place of ending the process, in the fuzz build only.
    struct ErrorReported {
    };

    ErrHandler() = default;
    virtual ~ErrHandler() = default;

    static void setGenericErrorMessage(const std::string& text);
    static void setShowErrorDetail(bool show);
    // The debug file, where the windowed launcher says why its alert could not be shown.
    static void setDebugFile(const std::string& fileName);

    static void display(const std::string& text);
    static void showGenericErrorMessage();
    static void showErrorMessage(const std::string& text);

    [[noreturn]] static void severeError(const std::string& detail);
    [[noreturn]] static void severeError();
    // As severeError(detail), with `beforeEnd` run once the text has been shown and
    // before the process ends; what it throws is dropped.
    [[noreturn]] static void severeError(const std::string& detail, const std::function<void()>& beforeEnd);

    // Runs `operation`; a message it throws is shown as it is, any other failure
    // with the operation's fixed sentence. Either ends the process.
    template <typename Operation>
    static auto reportingFailures(const char* sentence, Operation operation) -> decltype(operation())
    {
        try {
            return operation();
        } catch (const std::string& message) {
            severeError(message);
        } catch (...) {
            severeError(sentence);
        }
    }

private:
    // The generic text, and the detail while the detail switch is on.
    static std::string userText(const std::string& detail);

    static std::string s_genericErrorMsg;
    static bool s_showErrorDetail;
    static std::string s_debugFile;
};
