#pragma once

// Helpers shared by the unit tests: throw-away folders, scoped process state, and a
// forked child whose standard output is captured, for the paths that end the process.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace unit {

// The generic error text the launcher starts with.
extern const char* const GENERIC_ERROR;

// Name of the runtime folder beside the executable in this build.
std::string embeddedRuntimeName();

// How a forked child ended and what it wrote on standard output.
struct ChildOutcome {
    bool exited = false; // ended through exit, not by a signal
    int status = -1;     // exit status, or the signal number
    std::string out;
};
std::ostream& operator<<(std::ostream& os, const ChildOutcome& outcome);

// Status of a child whose body returned instead of ending the process.
constexpr int BODY_RETURNED = 77;

// Runs `body` in a forked child with standard output going into a pipe.
ChildOutcome runInChild(const std::function<void()>& body);

// The child ended with status 1 after writing exactly `out` on standard output.
::testing::AssertionResult endedWithError(const ChildOutcome& outcome, const std::string& out);
// The console line of a severe error with the default texts: generic text, blank, detail.
std::string errorLine(const std::string& detail);

// A fresh folder below the temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's real path (no symbolic links in it).
    const std::string& path() const { return m_path; }
    std::string at(const std::string& relative) const { return m_path + "/" + relative; }
    // Each creates the missing parent folders and returns the absolute path.
    std::string file(const std::string& relative, const std::string& content = std::string()) const;
    std::string dir(const std::string& relative) const;
    std::string link(const std::string& relative, const std::string& target) const;

private:
    std::string m_path;
};

// Changes the current directory for the scope.
class CurrentDir {
public:
    explicit CurrentDir(const std::string& dir);
    ~CurrentDir();

private:
    std::string m_previous;
};

// Sets (or, with a null value, unsets) an environment variable for the scope.
class EnvVar {
public:
    EnvVar(const std::string& name, const char* value);
    ~EnvVar();

private:
    std::string m_name;
    bool m_hadValue;
    std::string m_previous;
};

// Puts the error display's class-wide texts back to their start values at scope end.
class ErrHandlerDefaults {
public:
    ErrHandlerDefaults() = default;
    ~ErrHandlerDefaults();
};

std::string readFile(const std::string& path);
std::vector<std::string> split(const std::string& text, char separator);
std::vector<std::string> sorted(std::vector<std::string> items);

}
