/*
 * Implements the shared test helpers. runInChild forks, sends the child's standard output through
 * a pipe, and reports how the child ended. TempDir, CurrentDir and EnvVar undo their process
 * changes in their destructors. Small file and string helpers round out the set.
 */
#include "TestSupport.h"

#include "ErrHandler.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace unit {

const char* const GENERIC_ERROR = "Error in Java launcher.";

std::string embeddedRuntimeName()
{
    // An 8-byte pointer selects jre64, and any other width selects jre32.
    return sizeof(void*) == 8 ? "jre64" : "jre32";
}

std::ostream& operator<<(std::ostream& os, const ChildOutcome& outcome)
{
    return os << (outcome.exited ? "exit status " : "signal ") << outcome.status << ", stdout \""
              << outcome.out << "\"";
}

ChildOutcome runInChild(const std::function<void()>& body)
{
    // Flushing every stdio buffer before fork keeps text already buffered in the parent from being
    // written again by the child.
    std::fflush(nullptr);
    int fds[2];
    if (pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        close(fds[0]);
        // Standard output now goes to the pipe. The extra descriptor is closed so the pipe reaches
        // end of file once the child is gone.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        // If body ends the process, its own exit status is reported. If it returns, the child
        // flushes and leaves with BODY_RETURNED through _exit, which skips exit handlers inherited
        // from the parent.
        body();
        std::fflush(stdout);
        _exit(BODY_RETURNED);
    }
    // The parent must close its write end, or the read loop would never see end of file.
    close(fds[1]);
    ChildOutcome outcome;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            outcome.out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // When the child neither exited nor was signalled, exited stays false and status stays -1.
    if (WIFEXITED(status)) {
        outcome.exited = true;
        outcome.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        outcome.status = WTERMSIG(status);
    }
    return outcome;
}

::testing::AssertionResult endedWithError(const ChildOutcome& outcome, const std::string& out)
{
    // Success needs all three: a normal exit, status 1, and output matching byte for byte.
    if (outcome.exited && outcome.status == 1 && outcome.out == out) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected exit status 1, stdout \"" << out << "\"; got " << outcome;
}

std::string errorLine(const std::string& detail)
{
    // For example, errorLine("x") gives "Error in Java launcher. x\n".
    return std::string(GENERIC_ERROR) + " " + detail + "\n";
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the XXXXXX in place inside the
    // string's buffer.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/launcher-unit-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed for " + pattern);
    }
    char real[PATH_MAX];
    // Resolving links keeps paths built from m_path equal to the resolved paths the code under
    // test reports.
    if (realpath(pattern.c_str(), real) == nullptr) {
        throw std::runtime_error("realpath failed for " + pattern);
    }
    m_path = real;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    fs::remove_all(m_path, ignored);
}

std::string TempDir::file(const std::string& relative, const std::string& content) const
{
    const fs::path path = at(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    // The stream state is checked after writing, so a failed open or write throws here.
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
    return path.string();
}

std::string TempDir::dir(const std::string& relative) const
{
    const std::string path = at(relative);
    fs::create_directories(path);
    return path;
}

std::string TempDir::link(const std::string& relative, const std::string& target) const
{
    const fs::path path = at(relative);
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
    return path.string();
}

CurrentDir::CurrentDir(const std::string& dir)
    : m_previous(fs::current_path().string())
{
    fs::current_path(dir);
}

CurrentDir::~CurrentDir()
{
    std::error_code ignored;
    fs::current_path(m_previous, ignored);
}

EnvVar::EnvVar(const std::string& name, const char* value)
    : m_name(name)
{
    // The old value is copied before setenv or unsetenv can replace it, so the destructor can
    // restore it or unset a name that had no value.
    const char* previous = std::getenv(name.c_str());
    m_hadValue = previous != nullptr;
    if (m_hadValue) {
        m_previous = previous;
    }
    if (value != nullptr) {
        setenv(name.c_str(), value, 1);
    } else {
        unsetenv(name.c_str());
    }
}

EnvVar::~EnvVar()
{
    if (m_hadValue) {
        setenv(m_name.c_str(), m_previous.c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

ErrHandlerDefaults::~ErrHandlerDefaults()
{
    // Restores the texts errorLine assumes: the generic message followed by the shown detail.
    ErrHandler::setGenericErrorMessage(GENERIC_ERROR);
    ErrHandler::setShowErrorDetail(true);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened yields an empty string.
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    // Empty text gives no fields. Otherwise n separators give n+1 fields, so "a,,b" gives a,
    // empty, b, and "a," gives a and an empty field.
    if (text.empty()) {
        return fields;
    }
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, start);
        fields.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return fields;
        }
        start = end + 1;
    }
}

std::vector<std::string> sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

}
