/*
 * Checks the PathText helpers that work on path text. collapse folds runs of slashes. parent and
 * extension take apart the last component. resolveAgainst and absolute join a relative path to a
 * base or to the current folder. entryExists tests an entry without following a final link. Only
 * absolute and entryExists touch the file system: TempDir gives them a folder of their own, and
 * their expectations rely on CurrentDir making that folder current.
 */
#include "PathText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using unit::TempDir;

TEST(PathText, CollapseFoldsRunsOfSlashes)
{
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // A leading pair of slashes is kept when a name follows, as a POSIX root name. Three or more
    // leading slashes fold to one, and a pair alone folds to "/".
    const Case cases[] = {
        {"nothing to fold", "/opt/app/launcher", "/opt/app/launcher"},
        {"runs inside", "/opt//app///launcher", "/opt/app/launcher"},
        {"trailing run keeps one slash", "/opt/app//", "/opt/app/"},
        {"leading pair before a name stays", "//srv//launcher", "//srv/launcher"},
        {"three leading slashes fold", "///srv/launcher", "/srv/launcher"},
        {"a lone pair folds", "//", "/"},
        {"relative", "lib//ext", "lib/ext"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathText::collapse(c.text), c.expected);
    }
}

TEST(PathText, ParentOfAnExecutablePath)
{
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // A trailing slash is dropped before the last name is cut, and a bare name has an empty
    // parent. The root and the bare root name "//srv" are their own parents, while
    // "//srv/launcher" gives "//srv/" with its slash.
    const Case cases[] = {
        {"absolute path", "/opt/app/bin/launcher", "/opt/app/bin"},
        {"runs of slashes fold", "/opt/app//bin///launcher", "/opt/app/bin"},
        {"trailing slash", "/opt/app/bin/", "/opt/app/bin"},
        {"file in the root", "/launcher", "/"},
        {"the root", "/", "/"},
        {"root name keeps its pair and slash", "//srv/launcher", "//srv/"},
        {"bare root name", "//srv", "//srv"},
        {"relative with a folder", "bin/launcher", "bin"},
        {"dot folder", "./launcher", "."},
        {"bare name", "launcher", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathText::parent(c.text), c.expected);
    }
}

TEST(PathText, ExtensionOfTheLastComponent)
{
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // Only the last component counts, and its last dot starts the extension unless that dot is the
    // first character: ".jar" has none, but ".x.jar" has ".jar". "." and ".." have none, "name."
    // has ".", and a trailing slash leaves an empty last component.
    const Case cases[] = {
        {"jar file", "/opt/app/lib/a.jar", ".jar"},
        {"last dot counts", "a.b.jar", ".jar"},
        {"leading dot then an extension", ".x.jar", ".jar"},
        {"name that is only a leading dot and letters", ".jar", ""},
        {"case kept", "/opt/app/launcher.Exe", ".Exe"},
        {"no dot", "/opt/app/launcher", ""},
        {"dot in a folder name only", "/opt/app.d/launcher", ""},
        {"trailing dot", "name.", "."},
        {"dot entry", "/opt/.", ""},
        {"dot-dot entry", "/opt/..", ""},
        {"trailing slash leaves no name", "/opt/a.jar/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathText::extension(c.text), c.expected);
    }
}

TEST(PathText, ResolveAgainstTakesRelativePathsFromTheBase)
{
    struct Case {
        const char* name;
        std::string base;
        std::string text;
        std::string expected;
    };
    // Relative text is appended to the base and slash runs fold, but "." and ".." stay as written.
    // A trailing slash of the text is kept, and one on the base is not doubled.
    const Case cases[] = {
        {"relative folder", "/opt/app", "lib", "/opt/app/lib"},
        {"relative folder with a trailing slash", "/opt/app", "lib/", "/opt/app/lib/"},
        {"base with a trailing slash", "/opt/app/", "lib", "/opt/app/lib"},
        {"root as base", "/", "lib", "/lib"},
        {"base with doubled slashes", "/opt//app", "lib//ext", "/opt/app/lib/ext"},
        {"dot stays", "/opt/app", ".", "/opt/app/."},
        {"dot-dot stays", "/opt/app", "../lib", "/opt/app/../lib"},
        {"absolute path ignores the base, folded", "/opt/app", "/usr//lib/", "/usr/lib/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathText::resolveAgainst(c.base, c.text), c.expected);
    }
}

TEST(PathText, AbsoluteUsesTheCurrentDirectory)
{
    TempDir dir;
    // The expected values come from dir.at, so they hold only while `inside` keeps dir as the
    // current folder.
    unit::CurrentDir inside(dir.path());
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"relative name", "jre", dir.at("jre")},
        {"dot", ".", dir.at(".")},
        {"doubled slashes fold, trailing slash stays", "jdk//home/", dir.at("jdk/home/")},
        {"absolute path folded", "/usr//lib", "/usr/lib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathText::absolute(c.text), c.expected);
    }
}

TEST(PathText, AbsoluteThrowsWhenTheCurrentDirectoryIsGone)
{
    TempDir dir;
    // Removing the current folder after entering it leaves no name for it, and absolute is
    // expected to throw rather than return a partial path.
    const std::string gone = dir.dir("gone");
    unit::CurrentDir inside(gone);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    EXPECT_THROW(PathText::absolute("x"), std::filesystem::filesystem_error);
}

TEST(PathText, EntryExistsTestsTheEntryItself)
{
    TempDir dir;
    dir.file("file", "x");
    dir.dir("folder");
    dir.link("dangling", dir.at("missing"));
    dir.link("tofile", dir.at("file"));
    struct Case {
        const char* name;
        std::string path;
        bool expected;
    };
    // A link counts as an entry by itself, even when dangling. A name below a regular file, a name
    // below a missing folder, and an empty text all give false rather than an error.
    const Case cases[] = {
        {"regular file", dir.at("file"), true},
        {"folder", dir.at("folder"), true},
        {"link to a file", dir.at("tofile"), true},
        {"link whose target is missing", dir.at("dangling"), true},
        {"missing entry", dir.at("missing"), false},
        {"below a regular file", dir.at("file/x"), false},
        {"below a missing folder", dir.at("missing/x"), false},
        {"empty text", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathText::entryExists(c.path), c.expected);
    }
}

TEST(PathText, EntryExistsThrowsForOtherFailures)
{
    TempDir dir;
    // The two links point at each other, so resolving any name below loop1 never ends.
    dir.link("loop1", dir.at("loop2"));
    dir.link("loop2", dir.at("loop1"));
    struct Case {
        const char* name;
        std::string path;
    };
    // Failures other than a missing entry or a non-folder on the way, here a link loop and a
    // 300-character name, are thrown instead of being read as absent.
    const Case cases[] = {
        {"too many levels of links", dir.at("loop1/x")},
        {"name too long", dir.at(std::string(300, 'n'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(PathText::entryExists(c.path), std::filesystem::filesystem_error);
    }
}

}
