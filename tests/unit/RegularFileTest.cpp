/*
 * Checks RegularFile::read, which fills the string only when the path opens to a regular file and
 * all of it is read, and otherwise reports through Outcome why it did not. It also checks
 * RegularFile::opens. Test subjects are built in a TempDir from files, folders, symbolic links, a
 * FIFO and a bound UNIX socket, with kernel files under /proc and /sys for unusual sizes.
 */
#include "RegularFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

using unit::TempDir;
using Outcome = RegularFile::Outcome;

// Gives the outcome as text so a failed expectation prints a name rather than a number; "?" covers
// any value outside the four.
const char* outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Read:
        return "Read";
    case Outcome::NotOpened:
        return "NotOpened";
    case Outcome::NotRegular:
        return "NotRegular";
    case Outcome::ReadFailed:
        return "ReadFailed";
    }
    return "?";
}

// A listening-free UNIX socket bound at `path`; closed at scope end, the entry stays.
class BoundSocket {
public:
    // The name is copied with room left for the terminating zero. A path too long for sun_path
    // counts as unbound rather than binding a truncated name, and bound is also false when socket
    // creation fails.
    explicit BoundSocket(const std::string& path)
        : m_fd(socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        bound = m_fd >= 0 && path.size() < sizeof address.sun_path
            && bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    // Closing the descriptor leaves the socket entry in the folder, where TempDir removes it
    // later.
    ~BoundSocket()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    bool bound = false;

private:
    int m_fd;
};

TEST(RegularFile, ReadsOnlyARegularFileWhole)
{
    TempDir dir;
    const std::string big(200000, 'b');
    dir.file("plain", "kavri.main.class=Main\n");
    dir.file("empty");
    dir.file("big", big);
    dir.dir("folder");
    dir.link("link-to-plain", "plain");
    dir.link("link-to-folder", "folder");
    dir.link("dangling", "missing");
    dir.link("zero-device", "/dev/zero");
    // Reading from offset 0 of a process's own memory fails (nothing is mapped there).
    dir.link("unreadable", "/proc/self/mem");
    ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0600), 0);
    const BoundSocket socket(dir.at("socket"));
    ASSERT_TRUE(socket.bound);

    struct Case {
        const char* name;
        std::string path;
        Outcome expected;
        std::string content;
    };
    // Links are followed. Missing paths, dangling links, components that are not folders, and
    // sockets give NotOpened. Folders, FIFOs and devices open but give NotRegular. A /proc file
    // reporting no size is still read to its end.
    const Case cases[] = {
        {"regular file", dir.at("plain"), Outcome::Read, "kavri.main.class=Main\n"},
        {"empty regular file", dir.at("empty"), Outcome::Read, ""},
        {"file larger than one read", dir.at("big"), Outcome::Read, big},
        {"link to a regular file", dir.at("link-to-plain"), Outcome::Read, "kavri.main.class=Main\n"},
        {"kernel file without a size, read to its end", "/proc/sys/kernel/ostype", Outcome::Read, "Linux\n"},
        {"missing file", dir.at("missing"), Outcome::NotOpened, ""},
        {"dangling link", dir.at("dangling"), Outcome::NotOpened, ""},
        {"component that is no folder", dir.at("plain/inner"), Outcome::NotOpened, ""},
        {"socket", dir.at("socket"), Outcome::NotOpened, ""},
        {"folder", dir.at("folder"), Outcome::NotRegular, ""},
        {"link to a folder", dir.at("link-to-folder"), Outcome::NotRegular, ""},
        {"FIFO without a writer", dir.at("fifo"), Outcome::NotRegular, ""},
        {"character device", dir.at("zero-device"), Outcome::NotRegular, ""},
        {"read error", dir.at("unreadable"), Outcome::ReadFailed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The leftover text shows that every failing outcome clears the output instead of leaving
        // old content in it.
        std::string content = "left over";
        const Outcome outcome = RegularFile::read(c.path, content);
        EXPECT_STREQ(outcomeName(outcome), outcomeName(c.expected));
        EXPECT_EQ(content, c.content);
    }
}

TEST(RegularFile, FileEndingBeforeItsReportedSizeIsNotReadWhole)
{
    // Attribute files of sysfs report a size of one page and hold a few bytes.
    const std::string path = "/sys/devices/system/cpu/online";
    struct stat info;
    // The size mismatch this test needs exists only when the file is regular and reports at least
    // 64 bytes; otherwise the test skips.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 64) {
        GTEST_SKIP() << path << " is not a sysfs attribute file here";
    }
    std::string content;
    // Reaching end of file before the reported size counts as ReadFailed, and the output stays
    // empty.
    EXPECT_STREQ(outcomeName(RegularFile::read(path, content)), outcomeName(Outcome::ReadFailed));
    EXPECT_EQ(content, "");
}

TEST(RegularFile, OpensTestsWhetherTheFileCanBeOpenedWithoutBlocking)
{
    TempDir dir;
    dir.file("plain", "x");
    dir.dir("folder");
    ASSERT_EQ(mkfifo(dir.at("fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;
        bool expected;
    };
    // opens only checks that opening succeeds, so a folder and a FIFO with no writer both count as
    // opened.
    const Case cases[] = {
        {"regular file", dir.at("plain"), true},
        {"folder", dir.at("folder"), true},
        {"FIFO without a writer", dir.at("fifo"), true},
        {"missing file", dir.at("missing"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RegularFile::opens(c.path), c.expected);
    }
}

}
