#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Lets a configured -Xss size the process's first thread, on which the JVM runs.
// The JVM takes that thread's stack from the soft stack limit, so while a StackLimit
// lives the soft limit is at least what the last -Xss option asks for (within the
// hard limit and the free address space below the stack); when it ends, the limit
// the launcher was started with is back. The JVM keeps the stack it mapped at its
// creation, and the processes the Java program starts get the limit they would get
// under `java`. Without an -Xss option nothing changes.
class StackLimit {
public:
    explicit StackLimit(const std::vector<std::string>& options);
    ~StackLimit();
    StackLimit(const StackLimit&) = delete;
    StackLimit& operator=(const StackLimit&) = delete;

    // A line for the debug file when the stack cannot be made as large as asked;
    // empty otherwise.
    const std::string& note() const { return m_note; }

    // The stack size in bytes that the JVM takes from the last -Xss option among
    // `options`; none without such an option or when the JVM would refuse its value.
    static std::optional<uint64_t> requestedStackSize(const std::vector<std::string>& options);
    // A size as the JVM reads it: decimal digits (or 0x and hexadecimal digits) with
    // at most one of the suffixes k, m, g, t (either case); none for anything else.
    static std::optional<uint64_t> parseSize(const std::string& text);

private:
    struct rlimit m_original = {};
    bool m_raised = false;
    std::string m_note;
};
