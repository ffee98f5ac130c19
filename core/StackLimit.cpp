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

// `wanted`, or the hard limit of `limit` when that allows less.
uint64_t withinHardLimit(const struct rlimit& limit, uint64_t wanted)
{
    return limit.rlim_max != RLIM_INFINITY && limit.rlim_max < wanted ? limit.rlim_max : wanted;
}

bool softLimitBelow(const struct rlimit& limit, uint64_t bytes)
{
    return limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < bytes;
}

// Sets the soft limit of `original` to `bytes` when that raises it; true when it was raised.
bool raiseSoftLimit(const struct rlimit& original, uint64_t bytes)
{
    if (!softLimitBelow(original, bytes)) {
        return false;
    }
    struct rlimit raised = original;
    raised.rlim_cur = static_cast<rlim_t>(bytes);
    return setrlimit(RLIMIT_STACK, &raised) == 0;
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
    // To the JVM a size of zero asks for its default.
    if (!size || *size == 0 || *size > LARGEST_STACK) {
        return std::nullopt;
    }
    // The JVM counts the size in whole kilobytes, its stacks in whole pages.
    return alignUp(alignUp(*size, 1024), pageSize());
}

StackLimit::StackLimit(const std::vector<std::string>& options, std::optional<uint64_t> defaultSize)
{
    const std::optional<uint64_t> asked = requestedStackSize(options);
    if (!asked && defaultSize) {
        defaultSize = alignUp(*defaultSize, pageSize());
    }
    const std::optional<uint64_t> wanted = asked ? asked : defaultSize;
    if (!wanted || getrlimit(RLIMIT_STACK, &m_original) != 0 || !softLimitBelow(m_original, *wanted)) {
        return;
    }
    // The JVM maps its guard zone at the bottom of the stack the limit allows, so that
    // stack must fit in the free space below this thread's stack.
    const uint64_t allowed = withinHardLimit(m_original, *wanted);
    const std::optional<uint64_t> room = roomForTheStack();
    const uint64_t target = room ? std::min(allowed, *room) : m_original.rlim_cur;
    const char* const shortBy = !room ? "an unknown address space below the stack"
        : *room < allowed             ? "the free address space below the stack"
        : allowed < *wanted           ? "the hard stack limit"
                                      : nullptr;
    m_raised = raiseSoftLimit(m_original, target);
    if (shortBy != nullptr) {
        m_note = "The main thread's stack gets " + std::to_string(std::max<uint64_t>(target, m_original.rlim_cur))
            + " of the " + std::to_string(*wanted) + " bytes " + (asked ? "-Xss asks for" : "the JVM gives a thread by default")
            + ": " + shortBy + " allows no more";
    }
}

void StackLimit::widenForTheRestOfTheProcess(uint64_t bytes)
{
    // Only the hard limit bounds it, not the space below this thread's stack: that stack
    // grows no further than the space allows whatever the limit, and the processes started
    // from now on inherit the limit whole.
    struct rlimit original;
    if (getrlimit(RLIMIT_STACK, &original) == 0) {
        raiseSoftLimit(original, withinHardLimit(original, bytes));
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
