#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Gives the process's first thread, on which the JVM runs, the stack the JVM gives
// the thread that runs main under `java`: the size of the last -Xss option, or else
// the JVM's own default thread stack size. The JVM takes that thread's stack as the
// smaller of that size and the soft stack limit, and under a soft limit of a few
// pages it overflows or crashes while it starts; so while a StackLimit lives the soft
// limit is at least that size (within the hard limit and the free address space below
// the stack). When it ends, the limit the launcher was started with is back: the JVM
// keeps the stack it mapped at its creation, and the processes the Java program starts
// get the limit they would get under `java`.
class StackLimit {
public:
    // `defaultSize`: the stack size in bytes the JVM gives a thread without an -Xss
    // option, as the JVM tells it; none when it does not.
    StackLimit(const std::vector<std::string>& options, std::optional<uint64_t> defaultSize);
    ~StackLimit();
    StackLimit(const StackLimit&) = delete;
    StackLimit& operator=(const StackLimit&) = delete;

    // A line for the debug file when the stack cannot be made as large as asked;
    // empty otherwise.
    const std::string& note() const { return m_note; }

    // For the rest of the process, the soft stack limit, which the processes started
    // from now on inherit, and the stack size of the threads started from now on are at
    // least `bytes` (the limit within the hard limit), so that libraries written for the
    // usual limits, such as a window toolkit, run under a small soft limit too.
    static void widenForTheRestOfTheProcess(uint64_t bytes);

    // The stack size in bytes that the JVM takes from the last -Xss option among
    // `options`; none without such an option, when its size is zero (the JVM's default
    // then) or when the JVM would refuse its value.
    static std::optional<uint64_t> requestedStackSize(const std::vector<std::string>& options);
    // A size as the JVM reads it: decimal digits (or 0x and hexadecimal digits) with
    // at most one of the suffixes k, m, g, t (either case); none for anything else.
    static std::optional<uint64_t> parseSize(const std::string& text);

private:
    struct rlimit m_original = {};
    bool m_raised = false;
    std::string m_note;
};
