#include "StackLimit.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

const char* const STACK_OPTION = "-Xss";
// The JVM refuses a thread stack size above this.
const uint64_t LARGEST_STACK = uint64_t(1) << 30;
// The kernel keeps this many pages free below a growing stack (its stack guard gap).
const uint64_t GUARD_GAP_PAGES = 256;

uint64_t pageSize()
{
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<uint64_t>(size) : 4096;
}

uint64_t alignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// The bytes the stack of this thread may grow to before it meets the mapping below
// it, from /proc/self/maps; none when that cannot be told.
std::optional<uint64_t> roomForTheStack()
{
    std::ifstream maps("/proc/self/maps");
    const auto here = reinterpret_cast<uintptr_t>(&maps);
    uint64_t below = 0;
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long long start = 0;
        unsigned long long end = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx", &start, &end) != 2) {
            return std::nullopt;
        }
        if (start <= here && here < end) {
            const uint64_t gap = GUARD_GAP_PAGES * pageSize();
            return end - below > gap ? end - below - gap : 0;
        }
        below = end;
    }
    return std::nullopt;
}

}

std::optional<uint64_t> StackLimit::parseSize(const std::string& text)
{
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return std::nullopt;
    }
    const bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    errno = 0;
    char* rest = nullptr;
    const unsigned long long number = std::strtoull(text.c_str(), &rest, hex ? 16 : 10);
    if (errno != 0 || rest == text.c_str() || std::strlen(rest) > 1) {
        return std::nullopt;
    }
    uint64_t unit = 1;
    switch (*rest) {
    case '\0':
        break;
    case 'k':
    case 'K':
        unit = uint64_t(1) << 10;
        break;
    case 'm':
    case 'M':
        unit = uint64_t(1) << 20;
        break;
    case 'g':
    case 'G':
        unit = uint64_t(1) << 30;
        break;
    case 't':
    case 'T':
        unit = uint64_t(1) << 40;
        break;
    default:
        return std::nullopt;
    }
    if (number > UINT64_MAX / unit) {
        return std::nullopt;
    }
    return static_cast<uint64_t>(number) * unit;
}

std::optional<uint64_t> StackLimit::requestedStackSize(const std::vector<std::string>& options)
{
    const std::string prefix = STACK_OPTION;
    std::optional<std::string> last;
    for (const std::string& option : options) {
        if (option.compare(0, prefix.size(), prefix) == 0) {
            last = option.substr(prefix.size());
        }
    }
    if (!last) {
        return std::nullopt;
    }
    const std::optional<uint64_t> size = parseSize(*last);
    if (!size || *size > LARGEST_STACK) {
        return std::nullopt;
    }
    // The JVM counts the size in whole kilobytes, its stacks in whole pages.
    return alignUp(alignUp(*size, 1024), pageSize());
}

bool StackLimit::raiseSoftLimit(const struct rlimit& original, uint64_t wanted, uint64_t& target,
    const char*& shortBy)
{
    target = wanted;
    shortBy = nullptr;
    if (original.rlim_cur == RLIM_INFINITY || original.rlim_cur >= wanted) {
        return false;
    }
    if (original.rlim_max != RLIM_INFINITY && original.rlim_max < target) {
        target = original.rlim_max;
        shortBy = "the hard stack limit";
    }
    const std::optional<uint64_t> room = roomForTheStack();
    if (!room) {
        target = original.rlim_cur;
        shortBy = "an unknown address space below the stack";
    } else if (*room < target) {
        target = *room;
        shortBy = "the free address space below the stack";
    }
    if (target <= original.rlim_cur) {
        return false;
    }
    struct rlimit raised = original;
    raised.rlim_cur = static_cast<rlim_t>(target);
    return setrlimit(RLIMIT_STACK, &raised) == 0;
}

StackLimit::StackLimit(const std::vector<std::string>& options, std::optional<uint64_t> defaultSize)
{
    const std::optional<uint64_t> asked = requestedStackSize(options);
    if (!asked && defaultSize) {
        defaultSize = alignUp(*defaultSize, pageSize());
    }
    const std::optional<uint64_t> wanted = asked ? asked : defaultSize;
    if (!wanted || getrlimit(RLIMIT_STACK, &m_original) != 0) {
        return;
    }
    uint64_t target = 0;
    const char* shortBy = nullptr;
    m_raised = raiseSoftLimit(m_original, *wanted, target, shortBy);
    if (shortBy != nullptr) {
        m_note = "The main thread's stack gets " + std::to_string(std::max<uint64_t>(target, m_original.rlim_cur))
            + " of the " + std::to_string(*wanted) + " bytes " + (asked ? "-Xss asks for" : "the JVM gives a thread by default")
            + ": " + shortBy + " allows no more";
    }
}

void StackLimit::widenForTheRestOfTheProcess(uint64_t bytes)
{
    struct rlimit original;
    if (getrlimit(RLIMIT_STACK, &original) == 0) {
        uint64_t target = 0;
        const char* shortBy = nullptr;
        raiseSoftLimit(original, bytes, target, shortBy);
    }
    // The C library sized the threads it starts by default from the soft limit the
    // process was started with.
    pthread_attr_t attributes;
    if (pthread_getattr_default_np(&attributes) != 0) {
        return;
    }
    std::size_t size = 0;
    if (pthread_attr_getstacksize(&attributes, &size) == 0 && size < bytes
        && pthread_attr_setstacksize(&attributes, static_cast<std::size_t>(bytes)) == 0) {
        pthread_setattr_default_np(&attributes);
    }
    pthread_attr_destroy(&attributes);
}

StackLimit::~StackLimit()
{
    if (m_raised) {
        setrlimit(RLIMIT_STACK, &m_original);
    }
}
