#pragma once

#include <string>

// The alert program, started for one text and waited for on the calling thread. The
// program runs in a process of its own: nothing of the toolkit comes into the launcher's.
class AlertProcess {
public:
    enum class Outcome {
        // The user has closed the alert.
        Closed,
        // The alert could not be shown or could not stay; the program wrote the text to
        // standard error.
        TextWritten,
        // The program could not be started or ended without a word; nothing was written.
        NotShown,
    };

    AlertProcess() = default;
    virtual ~AlertProcess() = default;

    // Shows `text` in the program at `program`, whose web engine's folders are named
    // `launcherName`, and returns once the program has answered or ended. `why` says what
    // happened when the outcome is not Closed.
    static Outcome show(const std::string& program, const std::string& launcherName, const std::string& text,
        std::string& why);
};
