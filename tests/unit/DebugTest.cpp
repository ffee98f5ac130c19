/*
 * Checks that Debug::displayMessage appends the message as one line to the named file. The tests
 * cover appending after existing text, creating a missing file, resolving a relative name from the
 * current directory, and cutting the message at its first zero byte. They also check that
 * unwritable names and reader-less FIFOs are dropped without an exception, and that new files get
 * the mode the umask leaves. Each test works in its own TempDir.
 */
#include "Debug.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>

namespace {

using unit::readFile;
using unit::TempDir;

TEST(Debug, DisplayMessageAppendsOneLinePerCall)
{
    TempDir dir;
    const std::string file = dir.file("debug.txt", "earlier\n");
    Debug::displayMessage(file, "first");
    Debug::displayMessage(file, "second");
    // An empty message still adds its line break, so the file ends with a blank line.
    Debug::displayMessage(file, "");
    EXPECT_EQ(readFile(file), "earlier\nfirst\nsecond\n\n");
}

TEST(Debug, DisplayMessageCreatesAMissingFile)
{
    TempDir dir;
    Debug::displayMessage(dir.at("new.txt"), "line");
    EXPECT_EQ(readFile(dir.at("new.txt")), "line\n");
}

TEST(Debug, DisplayMessageTakesARelativeNameFromTheCurrentDirectory)
{
    TempDir dir;
    {
        unit::CurrentDir inside(dir.path());
        Debug::displayMessage("relative.txt", "here");
    }
    EXPECT_EQ(readFile(dir.at("relative.txt")), "here\n");
}

TEST(Debug, DisplayMessageWritesTheMessageUpToItsFirstZeroByte)
{
    TempDir dir;
    const std::string file = dir.at("debug.txt");
    // The explicit length keeps the zero byte and "hidden" inside the std::string, so only the
    // writing stops at it.
    Debug::displayMessage(file, std::string("shown\0hidden", 12));
    EXPECT_EQ(readFile(file), "shown\n");
}

TEST(Debug, DisplayMessageIgnoresNamesThatCannotBeWritten)
{
    TempDir dir;
    dir.dir("folder");
    struct Case {
        const char* name;
        std::string fileName;
    };
    const Case cases[] = {
        {"empty name", ""},
        {"missing folder", dir.at("missing/debug.txt")},
        {"a folder", dir.at("folder")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs from inside the folder, so anything the empty name created would show up
        // in the entry count below.
        unit::CurrentDir inside(dir.path());
        EXPECT_NO_THROW(Debug::displayMessage(c.fileName, "lost"));
    }
    // A count of one entry leaves only "folder" in the TempDir, so no case created a file or a
    // parent folder.
    EXPECT_FALSE(std::filesystem::exists(dir.at("missing")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.at("folder")));
    // The empty name wrote nothing into the current folder either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}


TEST(Debug, DisplayMessageDropsTheLineForAFifoWithoutAReader)
{
    // Opening a FIFO for writing would wait for a reader: the line is dropped instead
    // and the call returns.
    TempDir dir;
    const std::string fifo = dir.at("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Debug::displayMessage(fifo, "lost");
    struct stat info;
    ASSERT_EQ(stat(fifo.c_str(), &info), 0);
    // The path is still a FIFO, so the call returned without replacing it with a regular file.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST(Debug, DisplayMessageCreatesTheFileWithTheModeThatTheUmaskLeaves)
{
    struct Case {
        const char* name;
        mode_t umask;
        mode_t expected;
    };
    const Case cases[] = {
        {"no umask", 0, 0666},
        {"usual umask", 022, 0644},
        {"private umask", 077, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const mode_t previous = ::umask(c.umask);
        Debug::displayMessage(dir.at("debug.txt"), "line");
        ::umask(previous);
        struct stat info;
        ASSERT_EQ(stat(dir.at("debug.txt").c_str(), &info), 0);
        // The mask 07777 keeps the permission and special bits and drops the file-type bits; umask
        // 022 turns the 0666 of the first case into 0644.
        EXPECT_EQ(info.st_mode & 07777, c.expected);
    }
}

}
