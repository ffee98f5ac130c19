// The windowed launcher's side of its alert program, with a small stand-in program in its
// place: what the program is given (the text, its descriptors, signals, folder), and how each
// way it ends is told apart, also in a process that reaps every child itself.
#include "AlertProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Outcome = AlertProcess::Outcome;

const char* const STAND_IN = ALERT_STAND_IN;

// The text the stand-in received, and the rest of its report after the "--" line.
struct Report {
    std::string text;
    std::string rest;
};

Report readReport(const std::string& path)
{
    const std::string all = unit::readFile(path);
    const std::string::size_type end = all.rfind("\n--\n");
    if (end == std::string::npos) {
        return {"(no report)", all};
    }
    return {all.substr(0, end), all.substr(end + 4)};
}

// Outcomes are turned into words so that failed expectations print readable names. Values outside
// the enum give "?".
std::string describe(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Closed: return "closed";
    case Outcome::TextWritten: return "text written";
    case Outcome::NotShown: return "not shown";
    }
    return "?";
}

// readlink writes no terminator, so the length it returns bounds the string. A failure gives "?".
std::string fdTarget(int fd)
{
    char target[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    return length > 0 ? std::string(target, static_cast<size_t>(length)) : "?";
}

TEST(AlertProcess, TheTextArrivesWholeWhateverItsBytes)
{
    // This is 3 MiB of 'x' with every 4099th byte set to i % 256, so zero and high bytes appear
    // throughout.
    std::string large(3 << 20, 'x');
    for (size_t i = 0; i < large.size(); i += 4099) {
        large[i] = static_cast<char>(i % 256);
    }
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"markup and quotes", "<b>bold</b> &amp; 'single' \"double\" $$replace"},
        {"line breaks", "first\n\nlast\n"},
        {"bytes that are no UTF-8", "caf\xc3\xa9 \xff\xfe \xe2\x82"},
        {"a zero byte", std::string("before\0after", 12)},
        {"larger than a socket's buffer", large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unit::TempDir dir;
        std::string why;
        const Outcome outcome = AlertProcess::show(STAND_IN, "C " + dir.at("report"), c.text, why);
        EXPECT_EQ("closed", describe(outcome)) << why;
        // EXPECT_TRUE is used instead of EXPECT_EQ so that a mismatch does not print megabytes of
        // text.
        EXPECT_TRUE(readReport(dir.at("report")).text == c.text) << "the text differs";
    }
}

TEST(AlertProcess, TheProgramGetsNothingElseOfTheProcess)
{
    unit::TempDir dir;
    // The setup runs in a child process so that its open files, signal changes and folder leave
    // the test process untouched. The child prints its results as '|'-separated fields.
    const unit::ChildOutcome child = unit::runInChild([&dir] {
        // What a Java program's process may hold: open files, ignored and blocked signals, a
        // folder of its own.
        const int kept = open("/dev/zero", O_RDONLY);
        const int kept2 = dup(kept);
        signal(SIGPIPE, SIG_IGN);
        signal(SIGHUP, SIG_IGN);
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGUSR1);
        sigaddset(&blocked, SIGTERM);
        sigprocmask(SIG_BLOCK, &blocked, nullptr);
        // Exit status 3 marks a failed setup, which makes the status check below fail.
        if (chdir(dir.path().c_str()) != 0 || kept < 0 || kept2 < 0) {
            _exit(3);
        }
        std::string why;
        const Outcome outcome = AlertProcess::show(STAND_IN, "W " + dir.at("report"), "text", why);
        // The trailing '|' yields a fifth, empty field.
        std::printf("%s|%s|%s|%s|", describe(outcome).c_str(), why.c_str(), fdTarget(1).c_str(),
            fdTarget(2).c_str());
        std::fflush(stdout);
        _exit(0);
    });
    ASSERT_TRUE(child.exited && child.status == 0) << child;
    const std::vector<std::string> fields = unit::split(child.out, '|');
    ASSERT_EQ(5u, fields.size()) << child.out;
    const std::string& out = fields[2];
    const std::string& err = fields[3];
    EXPECT_EQ("text written", fields[0]);
    EXPECT_EQ("The alert window could not be shown or ended before it was closed", fields[1]);
    const Report report = readReport(dir.at("report"));
    EXPECT_EQ("text", report.text);
    // Standard input is /dev/null, standard output and error are the launcher's, and the
    // channel is the only other descriptor; no signal is blocked, and those the process
    // ignored are not ignored there.
    std::istringstream lines(report.rest);
    std::string line;
    std::string descriptors;
    std::string blocked;
    // All bits start set, so a report without a SigIgn line fails the check.
    unsigned long long ignored = ~0ull;
    std::string folder;
    while (std::getline(lines, line)) {
        if (line.rfind("fd ", 0) == 0) {
            descriptors += line + "\n";
        } else if (line.rfind("SigBlk:", 0) == 0) {
            // The value comes after the 7-character "SigBlk:" with its leading blanks skipped.
            blocked = line.substr(line.find_first_not_of(" \t", 7));
        } else if (line.rfind("SigIgn:", 0) == 0) {
            // SigIgn is a hex mask in which bit n-1 stands for signal n.
            ignored = std::stoull(line.substr(7), nullptr, 16);
        } else if (line.rfind("cwd ", 0) == 0) {
            folder = line.substr(4);
        }
    }
    // The two descriptors opened on /dev/zero must be absent. Descriptor 3, the channel, is a
    // socket.
    EXPECT_EQ("fd 0 /dev/null\nfd 1 " + out + "\nfd 2 " + err + "\nfd 3 socket\n", descriptors);
    EXPECT_EQ("0000000000000000", blocked);
    EXPECT_EQ(0ull, ignored & ((1ull << (SIGPIPE - 1)) | (1ull << (SIGHUP - 1)))) << std::hex << ignored;
    EXPECT_EQ(dir.path(), folder);
}

struct EndCase {
    const char* name;
    std::string program; // empty: the stand-in
    const char* mode;
    Outcome outcome;
    std::string why; // "{program}" stands for the program's path
};

// Only the first "{program}" is replaced.
std::string expand(std::string text, const std::string& program)
{
    const std::string mark = "{program}";
    const std::string::size_type at = text.find(mark);
    return at == std::string::npos ? text : text.replace(at, mark.size(), program);
}

std::vector<EndCase> endCases(const unit::TempDir& dir)
{
    // From the expected reasons: the script left at mode 0644 fails with Permission denied, the
    // plain-text file at 0755 with Exec format error, and the folder with Permission denied.
    const std::string notExecutable = dir.file("not-executable", "#!/bin/sh\n");
    chmod(notExecutable.c_str(), 0644);
    const std::string notAProgram = dir.file("not-a-program", "plain text\n");
    chmod(notAProgram.c_str(), 0755);
    const std::string folder = dir.dir("folder");
    return {
        {"answers C", "", "C", Outcome::Closed, ""},
        {"answers W", "", "W", Outcome::TextWritten,
            "The alert window could not be shown or ended before it was closed"},
        {"ends without an answer", "", "exit-0", Outcome::NotShown,
            "The alert program {program} ended without showing the alert (exit status 0)"},
        {"ends with status 5", "", "exit-5", Outcome::NotShown,
            "The alert program {program} ended without showing the alert (exit status 5)"},
        {"is killed", "", "kill", Outcome::NotShown,
            "The alert program {program} ended without showing the alert (killed by signal 9)"},
        {"leaves the text unread", "", "leave", Outcome::NotShown,
            "The alert program {program} ended without showing the alert (exit status 0)"},
        {"missing", dir.at("missing"), "C", Outcome::NotShown,
            "Could not start the alert program {program}: No such file or directory"},
        {"not executable", notExecutable, "C", Outcome::NotShown,
            "Could not start the alert program {program}: Permission denied"},
        {"not a program", notAProgram, "C", Outcome::NotShown,
            "Could not start the alert program {program}: Exec format error"},
        {"a folder", folder, "C", Outcome::NotShown,
            "Could not start the alert program {program}: Permission denied"},
    };
}

TEST(AlertProcess, EachEndIsToldApart)
{
    unit::TempDir dir;
    for (const EndCase& c : endCases(dir)) {
        SCOPED_TRACE(c.name);
        const std::string program = c.program.empty() ? STAND_IN : c.program;
        // Only modes C and W take a report path. The other modes are passed on as they are.
        const std::string mode = c.mode[0] == 'C' || c.mode[0] == 'W' ? c.mode + (" " + dir.at("report")) : c.mode;
        // Large enough that the program which leaves it unread cannot take it all.
        const std::string text(1 << 20, 't');
        std::string why;
        const Outcome outcome = AlertProcess::show(program, mode, text, why);
        EXPECT_EQ(describe(c.outcome), describe(outcome));
        EXPECT_EQ(expand(c.why, program), why);
    }
}

// A program may reap every child of its process as soon as it ends.
void reapEveryChild(int)
{
    // errno is saved and restored so the handler cannot change it for the code it interrupted.
    // WNOHANG reaps children until none is left to reap.
    const int saved = errno;
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    errno = saved;
}

TEST(AlertProcess, AProgramThatReapsEveryChildChangesNoOutcome)
{
    unit::TempDir dir;
    const unit::ChildOutcome child = unit::runInChild([&dir] {
        struct sigaction action = {};
        action.sa_handler = &reapEveryChild;
        // SA_RESTART restarts system calls the handler interrupts. SA_NOCLDSTOP sends no SIGCHLD
        // when a child merely stops.
        action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
        sigaction(SIGCHLD, &action, nullptr);
        for (const char* mode : {"C", "W", "exit-5", "kill"}) {
            // Single-letter modes (C, W) get the report path.
            const std::string argument = mode[1] == '\0' ? mode + (" " + dir.at("report")) : mode;
            std::string why;
            std::printf("%s: %s\n", mode, describe(AlertProcess::show(STAND_IN, argument, "text", why)).c_str());
        }
        std::fflush(stdout);
        _exit(0);
    });
    ASSERT_TRUE(child.exited && child.status == 0) << child;
    // With the reaping handler installed, each mode still gives the same outcome as in
    // EachEndIsToldApart.
    EXPECT_EQ("C: closed\nW: text written\nexit-5: not shown\nkill: not shown\n", child.out);
}

}
