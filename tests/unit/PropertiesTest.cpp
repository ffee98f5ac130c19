/*
 * Tests Properties, the settings model, setter by setter. Many setters normalise what they get:
 * the JVM type and Java bundle are lower-cased and plain values become required ones; the JVM path
 * and Java home are stored absolute only when the entry exists; the splash, loader, jar and
 * library folders are taken from the executable's folder; and memory limits keep the low 32 bits
 * of a leading number. Fixtures build temporary trees of files, links and folders, and the
 * Permissions fixture removes rights and skips when run as root. Several tests read state back
 * through toString, whose comma-separated dump gives fixed labels and then indexed JVM options and
 * argument slots.
 */
#include "Properties.h"

#include "JVMInfo.h"
#include "PropertyFileEntry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using unit::TempDir;

TEST(Properties, ExecutablePathGivesTheSelfHome)
{
    struct Case {
        const char* name;
        std::string exe;
        std::string expected;
    };
    // The self home is the lexical parent of the executable path: runs of slashes fold, a trailing
    // slash makes the path itself the folder, the root stays "/", "//srv" is kept as a root name,
    // and a bare name gives empty text.
    const Case cases[] = {
        {"absolute path", "/opt/app/bin/launcher", "/opt/app/bin"},
        {"runs of slashes fold", "/opt/app//bin///launcher", "/opt/app/bin"},
        {"trailing slash", "/opt/app/bin/", "/opt/app/bin"},
        {"file in the root", "/launcher", "/"},
        {"the root", "/", "/"},
        {"root name", "//srv/launcher", "//srv/"},
        {"relative with a folder", "bin/launcher", "bin"},
        {"dot folder", "./launcher", "."},
        {"bare name", "launcher", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        properties.setFullPathAndNameOfExe(c.exe);
        EXPECT_EQ(properties.getFullPathAndNameOfExe(), c.exe);
        EXPECT_EQ(properties.getSelfHomePath(), c.expected);
        Properties direct;
        // setSelfHomePath takes the executable path, not the folder, applies the same parent step
        // itself and leaves the full path empty.
        direct.setSelfHomePath(c.exe);
        EXPECT_EQ(direct.getSelfHomePath(), c.expected);
        EXPECT_EQ(direct.getFullPathAndNameOfExe(), "");
    }
}

TEST(Properties, JvmTypeIsLowerCasedAndPlainTypesBecomeRequired)
{
    struct Case {
        const char* name;
        std::string value;
        std::string stored;
        bool required;
    };
    // Only ASCII letters are lower-cased and blanks are not trimmed. "server" and "client" get a
    // "require_" prefix and count as required, "prefer_" values are only lower-cased, and unknown
    // values are stored lower-cased but are not required.
    const Case cases[] = {
        {"capitalised server", "Server", "require_server", true},
        {"plain client", "client", "require_client", true},
        {"upper-case required server", "REQUIRE_SERVER", "require_server", true},
        {"preferred server unchanged", "prefer_server", "prefer_server", false},
        {"preferred client lower-cased", "PREFER_CLIENT", "prefer_client", false},
        {"unknown value lower-cased", "Hotspot", "hotspot", false},
        {"only ASCII letters change", "S\xC3\x89RVER", "s\xC3\x89rver", false},
        {"blanks make another value", "server ", "server ", false},
        {"empty", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        properties.setCustomBinJvmDir(c.value);
        EXPECT_EQ(properties.getCustomBinJvmDir(), c.stored);
        EXPECT_EQ(properties.isCustomBinJvmDirRequired(), c.required);
    }
}

TEST(Properties, JavaBundleIsLowerCasedAndPlainBundlesBecomeRequired)
{
    struct Case {
        const char* name;
        std::string value;
        std::string stored;
        bool required;
        bool preferred;
    };
    // "jre" and "sdk" become "require_" values and count as required; "prefer_" values count as
    // preferred; anything else, such as "jdk", counts as neither.
    const Case cases[] = {
        {"upper-case jre", "JRE", "require_jre", true, false},
        {"plain sdk", "sdk", "require_sdk", true, false},
        {"required sdk", "Require_SDK", "require_sdk", true, false},
        {"preferred sdk", "prefer_sdk", "prefer_sdk", false, true},
        {"preferred jre lower-cased", "PREFER_JRE", "prefer_jre", false, true},
        {"unknown value", "jdk", "jdk", false, false},
        {"empty", "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        properties.setCustomJavaBundle(c.value);
        EXPECT_EQ(properties.getCustomJavaBundle(), c.stored);
        EXPECT_EQ(properties.isCustomJavaBundleRequired(), c.required);
        EXPECT_EQ(properties.isCustomJavaBundlePreferred(), c.preferred);
    }
}

// A fixture folder that is also the current directory, as during the reading.
class PathSettings : public ::testing::Test {
protected:
    // "JDK" and "jdk" both hold a library, so keeping the case can be seen; "regular.txt" makes
    // paths below a file; "dead" is a dangling link; loop1 and loop2 point at each other, so
    // examining a path through them fails. The current-folder object is made last, once the tree
    // exists.
    void SetUp() override
    {
        m_dir.file("JDK/lib/server/libjvm.so");
        m_dir.file("jdk/lib/server/libjvm.so");
        m_dir.dir("jre");
        m_dir.file("regular.txt");
        m_dir.link("dead", m_dir.at("missing"));
        m_dir.link("loop1", m_dir.at("loop2"));
        m_dir.link("loop2", m_dir.at("loop1"));
        m_inside = std::make_unique<unit::CurrentDir>(m_dir.path());
    }

    void TearDown() override
    {
        // Releases the current-folder object before the fixture's other members are destroyed.
        m_inside.reset();
    }

    TempDir m_dir;
    std::unique_ptr<unit::CurrentDir> m_inside;
};

TEST_F(PathSettings, JvmPathKeepsItsCaseAndIsStoredAbsoluteWhenPresent)
{
    const std::string earlier = m_dir.at("jdk/lib/server/libjvm.so");
    struct Case {
        const char* name;
        std::string value;
        std::string expected;
    };
    // The path is stored in absolute, slash-folded form whenever the entry itself exists, whether
    // it is a file, a folder or a dangling link; a missing entry, a path below a regular file or
    // empty text leaves the earlier value unchanged.
    const Case cases[] = {
        {"existing file with capitals", m_dir.at("JDK/lib/server/libjvm.so"), m_dir.at("JDK/lib/server/libjvm.so")},
        {"folder", m_dir.at("jre"), m_dir.at("jre")},
        {"link whose target is missing", m_dir.at("dead"), m_dir.at("dead")},
        {"relative path, made absolute against the current folder", "JDK/lib/server/libjvm.so",
            m_dir.at("JDK/lib/server/libjvm.so")},
        {"doubled slashes fold", m_dir.path() + "//jre", m_dir.at("jre")},
        {"missing entry keeps the earlier value", m_dir.at("nothing/libjvm.so"), earlier},
        {"below a regular file keeps the earlier value", m_dir.at("regular.txt/libjvm.so"), earlier},
        {"empty value keeps the earlier value", "", earlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        // A valid path is set first so that a rejected value can be seen keeping it.
        properties.setCustomJvmPath(earlier);
        properties.setCustomJvmPath(c.value);
        EXPECT_EQ(properties.getCustomJvmPath(), c.expected);
    }
}

TEST_F(PathSettings, JvmPathExaminationFailuresLeaveTheSetter)
{
    Properties properties;
    // A link loop and a name too long to examine throw filesystem_error out of the setter rather
    // than being treated as missing, and the stored value stays empty.
    EXPECT_THROW(properties.setCustomJvmPath(m_dir.at("loop1/libjvm.so")), std::filesystem::filesystem_error);
    EXPECT_THROW(properties.setCustomJvmPath(std::string(300, 'n')), std::filesystem::filesystem_error);
    EXPECT_EQ(properties.getCustomJvmPath(), "");
}

TEST_F(PathSettings, JavaHomeIsStoredAbsoluteWhenTheEntryIsPresent)
{
    const std::string earlier = m_dir.at("jdk");
    struct Case {
        const char* name;
        std::string value;
        std::string expected;
    };
    // Relative text is made absolute against the current folder without resolving links, so "."
    // and ".." stay, slash runs fold but a trailing slash stays, and the text ends at its first
    // zero byte: "jre\0junk" is read as "jre".
    const Case cases[] = {
        {"relative folder", "jre", m_dir.at("jre")},
        {"dot stays", ".", m_dir.at(".")},
        {"dot-dot stays, links not resolved", "jre/../jdk", m_dir.at("jre/../jdk")},
        {"doubled slashes fold, trailing slash stays", m_dir.path() + "//jdk/", m_dir.at("jdk/")},
        {"relative with doubled slashes", "jdk//lib//", m_dir.at("jdk/lib/")},
        {"absolute folder", m_dir.at("jre"), m_dir.at("jre")},
        {"regular file counts as present", "regular.txt", m_dir.at("regular.txt")},
        {"link whose target is missing", "dead", m_dir.at("dead")},
        {"text up to its first zero byte", std::string("jre\0junk", 8), m_dir.at("jre")},
        {"missing folder keeps the earlier value", "missing", earlier},
        {"below a regular file keeps the earlier value", "regular.txt/x", earlier},
        {"empty value keeps the earlier value", "", earlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        // Relative "jdk" becomes the absolute earlier value that the rejected cases must keep.
        properties.setCustomJavaHomePath("jdk");
        properties.setCustomJavaHomePath(c.value);
        EXPECT_EQ(properties.getCustomJavaHomePath(), c.expected);
    }
}

TEST_F(PathSettings, JavaHomeIsShownAbsoluteInTheDump)
{
    Properties properties;
    properties.setCustomJavaHomePath("jre");
    // The dump shows the absolute form between its neighbouring labels.
    EXPECT_NE(properties.toString().find(",m_customJavaHomePath=" + m_dir.at("jre") + ",m_customBinJvmDir="),
        std::string::npos);
}

TEST_F(PathSettings, JavaHomeExaminationFailuresLeaveTheSetter)
{
    Properties properties;
    EXPECT_THROW(properties.setCustomJavaHomePath("loop1/jdk"), std::filesystem::filesystem_error);
    EXPECT_THROW(properties.setCustomJavaHomePath(std::string(300, 'n')), std::filesystem::filesystem_error);
    EXPECT_EQ(properties.getCustomJavaHomePath(), "");
}

TEST(Properties, OptionTests)
{
    struct Case {
        const char* name;
        bool (Properties::*test)(const std::string&) const;
        std::string text;
        bool expected;
    };
    // The option tests look only at the start of the text: a leading '-' makes a JVM option, and
    // the class-path and library-path tests are case-sensitive prefix matches that accept the bare
    // prefix without '='.
    const Case cases[] = {
        {"option line", &Properties::isJavaSystemProperty, "-Xmx512m", true},
        {"a dash alone", &Properties::isJavaSystemProperty, "-", true},
        {"empty line", &Properties::isJavaSystemProperty, "", false},
        {"dash not first", &Properties::isJavaSystemProperty, " -Xmx512m", false},
        {"setting line", &Properties::isJavaSystemProperty, "kavri.main.class=-X", false},
        {"class path option", &Properties::isClasspathSystemProperty, "-Djava.class.path=/x", true},
        {"class path prefix alone", &Properties::isClasspathSystemProperty, "-Djava.class.path", true},
        {"class path prefix cut short", &Properties::isClasspathSystemProperty, "-Djava.class.pat", false},
        {"class path in capitals", &Properties::isClasspathSystemProperty, "-DJAVA.CLASS.PATH=/x", false},
        {"-cp is no class path option", &Properties::isClasspathSystemProperty, "-cp", false},
        {"library path option", &Properties::isLibrarypathSystemProperty, "-Djava.library.path=/x", true},
        {"library path prefix cut short", &Properties::isLibrarypathSystemProperty, "-Djava.library.pat", false},
        {"class path is no library path", &Properties::isLibrarypathSystemProperty, "-Djava.class.path=/x", false},
        {"empty option", &Properties::isLibrarypathSystemProperty, "", false},
    };
    const Properties properties;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tests are const members, so they are called through a const object and
        // member-function pointers.
        EXPECT_EQ((properties.*c.test)(c.text), c.expected);
    }
}

TEST(Properties, JvmOptionsKeepOrderAndDuplicates)
{
    Properties properties;
    properties.addJavaSystemProperty("-Xmx512m");
    properties.addJavaSystemProperty("-Dx=1");
    properties.addJavaSystemProperty("-Xmx512m");
    // Options are appended in order with no removal of duplicates.
    EXPECT_EQ(properties.getJavaSystemProperties(), (std::vector<std::string>{"-Xmx512m", "-Dx=1", "-Xmx512m"}));
}

TEST(Properties, ProcessIdOptionIsAddedForEachTrueValue)
{
    const std::string option = "-Dprocess.id=" + std::to_string(getpid());
    struct Case {
        const char* name;
        std::vector<std::string> values;
        std::vector<std::string> expected;
    };
    // Each true value, trimmed and read without regard to case, appends the option once more; "1"
    // does not count as true, and a false value removes nothing already added.
    const Case cases[] = {
        {"yes", {"yes"}, {option}},
        {"true with blanks", {"  true "}, {option}},
        {"two true lines add it twice", {"yes", "Y"}, {option, option}},
        {"1 is not true", {"1"}, {}},
        {"no", {"no"}, {}},
        {"empty", {""}, {}},
        {"a false line removes nothing", {"yes", "no"}, {option}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        for (const std::string& value : c.values) {
            properties.setSystemPropertyProcessId(value);
        }
        EXPECT_EQ(properties.getJavaSystemProperties(), c.expected);
    }
}

TEST(Properties, ArgumentSlotsGrowToTheSlotAndSkipEmptiesInTheList)
{
    Properties properties;
    properties.addCommandLineArgument("c", 3);
    // Adding at slot 3 grows the slot list to four and fills the gap with empty slots, which the
    // dump shows as empty labels.
    EXPECT_EQ(properties.toString().substr(properties.toString().find(",m_commandLineArguments")),
        ",m_commandLineArguments[0]=,m_commandLineArguments[1]=,m_commandLineArguments[2]=,"
        "m_commandLineArguments[3]=c");
    properties.addCommandLineArgument("a", 0);
    properties.addCommandLineArgument("x", 3);
    properties.addCommandLineArgument("", 1);
    // Slot 3 was overwritten with "x", and with no initial command-line count every empty slot is
    // dropped from the list, leaving "a" and "x".
    EXPECT_EQ(*properties.getCommandLineArguments(), (std::vector<std::string>{"a", "x"}));
    EXPECT_EQ(properties.toString().substr(properties.toString().find(",m_commandLineArguments")),
        ",m_commandLineArguments[0]=a,m_commandLineArguments[1]=,m_commandLineArguments[2]=,"
        "m_commandLineArguments[3]=x");
}

TEST(Properties, ConfigurationArgumentFollowsTheCommandLineWordsByRowNumber)
{
    Properties properties;
    properties.addCommandLineArgument("a", 0);
    properties.addCommandLineArgument("b", 1);
    properties.setNumberOfInitialCommandLineArgs(2);
    PropertyFileEntry entry;
    entry.setRowNumber(10);
    entry.setValue("c");
    // With 2 initial words, row 10 goes to slot 2 + 10 = 12; slots 2 to 11 stay empty and are left
    // out of the list.
    properties.addCommandLineArgument(entry);
    std::string expected = ",m_commandLineArguments[0]=a,m_commandLineArguments[1]=b";
    for (int slot = 2; slot <= 11; ++slot) {
        expected += ",m_commandLineArguments[" + std::to_string(slot) + "]=";
    }
    expected += ",m_commandLineArguments[12]=c";
    const std::string dump = properties.toString();
    EXPECT_EQ(dump.substr(dump.find(",m_commandLineArguments")), expected);
    EXPECT_EQ(*properties.getCommandLineArguments(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Properties, CommandLineWordsKeepTheirPlaceAndEmptyConfiguredValuesLeaveNoTrace)
{
    struct Row {
        unsigned int number;
        std::string value;
    };
    struct Case {
        const char* name;
        std::vector<std::string> words;
        std::vector<Row> rows;
        std::vector<std::string> expected;
    };
    // Slots below the initial count keep their empty words, but an empty configured value is
    // dropped. In "rows after empty words", rows 2, 3 and 5 go to slots 4, 5 and 7, and the empty
    // slot 5 leaves nothing, giving two empty words, "x" and "y".
    const Case cases[] = {
        {"empty word between two", {"a", "", "b"}, {}, {"a", "", "b"}},
        {"one empty word", {""}, {}, {""}},
        {"two empty words", {"", ""}, {}, {"", ""}},
        {"empty word last", {"a", ""}, {}, {"a", ""}},
        {"empty word first", {"", "a"}, {}, {"", "a"}},
        {"rows after empty words, empty row left out", {"", ""}, {{2, "x"}, {3, ""}, {5, "y"}}, {"", "", "x", "y"}},
        {"rows only", {}, {{1, ""}, {4, "x"}}, {"x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        // The count is set before any row is added because each row's slot is offset by it.
        properties.setNumberOfInitialCommandLineArgs(static_cast<int>(c.words.size()));
        for (std::size_t i = 0; i < c.words.size(); ++i) {
            properties.addCommandLineArgument(c.words[i], static_cast<unsigned int>(i));
        }
        for (const Row& row : c.rows) {
            PropertyFileEntry entry;
            entry.setRowNumber(row.number);
            entry.setValue(row.value);
            properties.addCommandLineArgument(entry);
        }
        EXPECT_EQ(*properties.getCommandLineArguments(), c.expected);
    }
}

TEST(Properties, FreshModelDumpsFifteenEmptyLabels)
{
    Properties properties;
    // Empty lists add no indexed entries, so a fresh model dumps just the fifteen labels.
    EXPECT_EQ(properties.toString(),
        "m_fullPathAndNameOfExe=,m_selfHomePath=,m_customJavaHomePath=,m_customBinJvmDir=,m_mainClass=,"
        "m_customJvmPath=,m_minJavaVersion=,m_maxJavaVersion=,m_trapConsoleCtrl=,m_jarsInClasspath=,"
        "m_libraryPath=,m_debugFile=,m_callerDir=,m_exeBitness=,m_operatingSystemBitness=");
}

TEST(Properties, DumpShowsTheSettingsOptionsAndSlotsButNoLoaderSettings)
{
    TempDir dir;
    dir.file("lib/a.jar");
    dir.dir("native");
    Properties properties;
    properties.setFullPathAndNameOfExe(dir.at("launcher"));
    // "server" is dumped as "require_server", and the JVM path setter accepts the jar because it
    // checks only that the entry exists.
    properties.setCustomBinJvmDir("server");
    properties.setMainClass("com.example.Main");
    properties.setCustomJvmPath(dir.at("lib/a.jar"));
    properties.setMinJavaVersion("1.8");
    properties.setMaxJavaVersion("17");
    properties.setTrapConsoleCtrl("no");
    std::string lib = "lib";
    properties.addJarsToClasspath(lib, false);
    std::string native = "native";
    properties.addToLibraryPath(native, false);
    properties.setDebugFile("debug.txt");
    properties.setCallerDir("/home/user");
    properties.setHelmgateLoaderPath("/opt/app/loader.jar");
    properties.setHelmgateLoaderDb("db");
    properties.addJavaSystemProperty("-Xmx512m");
    properties.addJavaSystemProperty("-Dx=1");
    properties.addCommandLineArgument("a", 0);
    properties.addCommandLineArgument("", 1);
    properties.addCommandLineArgument("b", 2);
    // The loader settings are set but do not appear in the dump; "lib" and "native" are resolved
    // against the executable's folder, and the jar folder contributes its single jar.
    EXPECT_EQ(properties.toString(),
        "m_fullPathAndNameOfExe=" + dir.at("launcher") + ",m_selfHomePath=" + dir.path()
            + ",m_customJavaHomePath=,m_customBinJvmDir=require_server,m_mainClass=com.example.Main,m_customJvmPath="
            + dir.at("lib/a.jar")
            + ",m_minJavaVersion=1.8,m_maxJavaVersion=17,m_trapConsoleCtrl=no,m_jarsInClasspath="
            + dir.at("lib/a.jar") + ",m_libraryPath=" + dir.at("native")
            + ",m_debugFile=debug.txt,m_callerDir=/home/user,m_exeBitness=,m_operatingSystemBitness="
              ",m_javaSystemProperties[0]=-Xmx512m,m_javaSystemProperties[1]=-Dx=1,m_commandLineArguments[0]=a,"
              "m_commandLineArguments[1]=,m_commandLineArguments[2]=b");
}

TEST(Properties, SplashAndLoaderPathsAreTakenFromTheExecutableFolder)
{
    struct Case {
        const char* name;
        std::string value;
        std::string expected;
    };
    // Relative text is joined to the executable's folder with slash runs folded and "./" kept;
    // absolute text and empty text stay as given. The splash and the loader path follow the same
    // rule.
    const Case cases[] = {
        {"relative name", "splash.png", "/opt/app/splash.png"},
        {"relative path", "images//splash.png", "/opt/app/images/splash.png"},
        {"dot stays", "./splash.png", "/opt/app/./splash.png"},
        {"absolute path stays", "/srv/splash.png", "/srv/splash.png"},
        {"empty value stays empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        properties.setFullPathAndNameOfExe("/opt/app/launcher");
        properties.setSplash(c.value);
        properties.setHelmgateLoaderPath(c.value);
        EXPECT_EQ(properties.getSplash(), c.expected);
        EXPECT_EQ(properties.getHelmgateLoaderPath(), c.expected);
    }
}

TEST(Properties, MainClassTurnsIntoTheSlashFormOnFirstRead)
{
    Properties properties;
    properties.setMainClass("com.example.Main");
    // The first read turns dots into slashes and stores the result, so the second read and the
    // dump also give the slash form.
    EXPECT_EQ(properties.getMainClass(), "com/example/Main");
    EXPECT_EQ(properties.getMainClass(), "com/example/Main");
    EXPECT_NE(properties.toString().find(",m_mainClass=com/example/Main,"), std::string::npos);
}

TEST(Properties, CopyHasItsOwnTextsAndListsButSharesTheRuntime)
{
    JVMInfo runtime;
    runtime.setJavaHomePath("/opt/jdk");
    Properties original;
    original.setFullPathAndNameOfExe("/opt/app/launcher");
    original.setMainClass("app.Main");
    original.addJavaSystemProperty("-Xmx1g");
    original.addCommandLineArgument("a", 0);
    original.setBestJvmInfo(&runtime);
    const std::string before = original.toString();

    // Copying duplicates the texts and lists but copies only the address of the runtime.
    auto copy = std::make_unique<Properties>(original);
    EXPECT_EQ(copy->toString(), before);
    EXPECT_EQ(copy->getBestJvmInfo(), &runtime);
    copy->setMainClass("other.Main");
    copy->getJavaSystemProperties().push_back("-Dcopy=1");
    copy->addCommandLineArgument("b", 1);
    copy->setFullPathAndNameOfExe("/srv/launcher");
    // Reading the main class rewrites it in the copy alone.
    copy->getMainClass();
    EXPECT_EQ(original.toString(), before);

    Properties assigned;
    assigned = original;
    EXPECT_EQ(assigned.toString(), before);
    EXPECT_EQ(assigned.getBestJvmInfo(), &runtime);

    copy.reset();
    // Destroying the copy leaves the runtime unchanged, so the copy does not free it.
    EXPECT_EQ(runtime.getJavaHomePath(), "/opt/jdk") << "the copy does not own the runtime";
    EXPECT_EQ(original.getBestJvmInfo(), &runtime);
}

TEST(Properties, MemoryLimitsKeepTheLow32BitsOfTheLeadingNumber)
{
    const bool wideLong = sizeof(long) == 8;
    struct Case {
        const char* name;
        std::string value;
        long expected;
    };
    // The expectations match a parse that stops at the range of long and then keeps the low 32
    // bits as a signed number. With a 64-bit long, 2147483648 wraps to the smallest 32-bit value
    // and 2^32 + 1 keeps 1; a positive overflow stops at the largest long, whose low 32 bits are
    // all ones and read as -1; a negative overflow stops at the smallest long, whose low bits are
    // all zero. With a 32-bit long, only the stop at the limits applies.
    const Case cases[] = {
        {"number with a unit", "512m", 512},
        {"kilobytes suffix", "4096k", 4096},
        {"negative", "-5", -5},
        {"plus sign and leading blanks", "  +42", 42},
        {"no digits", "abc", 0},
        {"empty", "", 0},
        {"largest 32-bit number", "2147483647", 2147483647},
        {"one beyond 32 bits wraps or clamps", "2147483648", wideLong ? -2147483647L - 1 : 2147483647L},
        {"2^32 + 1", "4294967297", wideLong ? 1L : 2147483647L},
        {"beyond the range of long", "99999999999999999999", wideLong ? -1L : 2147483647L},
        {"beyond the range of long, negative", "-99999999999999999999", wideLong ? 0L : -2147483647L - 1},
    };
    struct Limit {
        const char* name;
        void (Properties::*set)(const std::string&);
        long (Properties::*get)() const;
    };
    const Limit limits[] = {
        {"maximum upper", &Properties::setMaxMemoryUpperLimit, &Properties::getMaxMemoryUpperLimit},
        {"maximum lower", &Properties::setMaxMemoryLowerLimit, &Properties::getMaxMemoryLowerLimit},
        {"initial upper", &Properties::setInitMemoryUpperLimit, &Properties::getInitMemoryUpperLimit},
        {"initial lower", &Properties::setInitMemoryLowerLimit, &Properties::getInitMemoryLowerLimit},
    };
    for (const Case& c : cases) {
        for (const Limit& limit : limits) {
            SCOPED_TRACE(std::string(c.name) + ", " + limit.name);
            Properties properties;
            (properties.*limit.set)(c.value);
            EXPECT_EQ((properties.*limit.get)(), c.expected);
        }
    }
}

TEST(Properties, MemoryDefaults)
{
    const Properties properties;
    // The upper limits default to the largest 32-bit number, the lower ones to 0; no memory size
    // is computed and limit checking is off.
    EXPECT_EQ(properties.getMaxMemoryUpperLimit(), 2147483647);
    EXPECT_EQ(properties.getInitMemoryUpperLimit(), 2147483647);
    EXPECT_EQ(properties.getMaxMemoryLowerLimit(), 0);
    EXPECT_EQ(properties.getInitMemoryLowerLimit(), 0);
    EXPECT_EQ(properties.getMaxMemory(), 0);
    EXPECT_EQ(properties.getInitMemory(), 0);
    EXPECT_FALSE(properties.isMemoryCheckLimits());
}

TEST(Properties, MemoryPercentagesOfNoReportedMemoryGiveZero)
{
    struct Setter {
        const char* name;
        void (Properties::*set)(const std::string&);
        long (Properties::*get)() const;
    };
    const Setter setters[] = {
        {"maximum of available", &Properties::setMaxMemoryPercentOfAvailable, &Properties::getMaxMemory},
        {"maximum of total", &Properties::setMaxMemoryPercentOfTotal, &Properties::getMaxMemory},
        {"initial of available", &Properties::setInitMemoryPercentOfAvailable, &Properties::getInitMemory},
        {"initial of total", &Properties::setInitMemoryPercentOfTotal, &Properties::getInitMemory},
    };
    for (const Setter& setter : setters) {
        // A fresh Properties reports no memory, so every percentage gives 0, whether it is above
        // 100, negative or not a number.
        for (const char* value : {"50", "100", "150", "-5", "abc"}) {
            SCOPED_TRACE(std::string(setter.name) + ", " + value);
            Properties properties;
            (properties.*setter.set)(value);
            EXPECT_EQ((properties.*setter.get)(), 0);
        }
    }
}

// The names of a folder in the order the system lists them.
std::vector<std::string> listingOrder(const std::string& dir)
{
    std::vector<std::string> names;
    // readdir order is not defined, so tests build expected orders from this same listing; the
    // names include "." and "..", which callers filter out.
    DIR* stream = opendir(dir.c_str());
    while (dirent* entry = readdir(stream)) {
        names.push_back(entry->d_name);
    }
    closedir(stream);
    return names;
}

class JarFolder : public ::testing::Test {
protected:
    // Only regular files, or links to them, whose names end in lower-case ".jar" count, and a name
    // that is only ".jar" does not. A.JAR, a.jar.bak and the dangling link are left out.
    // "jars.jar" is a folder, entered only by recursion, and linkdir is a link to a folder.
    void SetUp() override
    {
        m_lib = m_dir.dir("lib");
        m_dir.file("lib/b.jar");
        m_dir.file("lib/a.JAR");
        m_dir.file("lib/notes.txt");
        m_dir.file("lib/a.b.jar");
        m_dir.file("lib/.x.jar");
        m_dir.file("lib/.jar");
        m_dir.file("lib/a.jar.bak");
        m_dir.link("lib/link.jar", m_lib + "/b.jar");
        m_dir.link("lib/dead.jar", m_lib + "/missing.jar");
        m_dir.file("lib/ext/c.jar");
        m_dir.file("lib/ext/deeper/e.jar");
        m_dir.file("lib/jars.jar/d.jar");
        m_dir.link("lib/linkdir", m_lib + "/ext");
        m_properties.setFullPathAndNameOfExe(m_dir.at("app"));
    }

    // The folder is copied into a local string because addJarsToClasspath takes it by non-const
    // reference; the result is split at ':' for comparison.
    std::vector<std::string> add(std::string dir, bool recursive)
    {
        m_properties.addJarsToClasspath(dir, recursive);
        return unit::split(m_properties.getJarsInClasspath(), ':');
    }

    TempDir m_dir;
    std::string m_lib;
    Properties m_properties;
};

TEST_F(JarFolder, TakesRegularJarFilesInListingOrder)
{
    // Hidden ".x.jar" and the link to a jar count; the expected order comes from the system
    // listing.
    const std::set<std::string> jars = {"b.jar", "link.jar", "a.b.jar", ".x.jar"};
    std::vector<std::string> expected;
    for (const std::string& name : listingOrder(m_lib)) {
        if (jars.count(name) != 0) {
            expected.push_back(m_lib + "/" + name);
        }
    }
    EXPECT_EQ(add(m_lib, false), expected);
}

TEST_F(JarFolder, RecursiveListingEntersFoldersButNotLinksToFolders)
{
    // Recursion enters ext, ext/deeper and the folder named jars.jar, but not linkdir, since no
    // path below it appears.
    const std::vector<std::string> entries = add(m_lib, true);
    EXPECT_EQ(unit::sorted(entries),
        unit::sorted({m_lib + "/b.jar", m_lib + "/link.jar", m_lib + "/a.b.jar", m_lib + "/.x.jar",
            m_lib + "/ext/c.jar", m_lib + "/ext/deeper/e.jar", m_lib + "/jars.jar/d.jar"}));
    // Depth first: the jars below ext stand together.
    const auto first = std::find(entries.begin(), entries.end(), m_lib + "/ext/c.jar");
    const auto second = std::find(entries.begin(), entries.end(), m_lib + "/ext/deeper/e.jar");
    ASSERT_NE(first, entries.end());
    ASSERT_NE(second, entries.end());
    EXPECT_EQ(std::abs(std::distance(first, second)), 1);
}

TEST_F(JarFolder, FolderTextForms)
{
    struct Case {
        const char* name;
        std::string dir;
        std::string expected;
    };
    // A relative folder is taken from the executable's folder, a trailing slash does not double
    // the separator, slash runs fold, and a link to a folder is listed under the link's own name.
    const Case cases[] = {
        {"relative folder taken from the executable's folder", "lib/ext/deeper", m_lib + "/ext/deeper/e.jar"},
        {"trailing slash gives one slash", "lib/ext/deeper/", m_lib + "/ext/deeper/e.jar"},
        {"doubled slashes fold", m_dir.path() + "//lib//ext/deeper", m_lib + "/ext/deeper/e.jar"},
        {"link to a folder is listed", "lib/linkdir/deeper", m_lib + "/linkdir/deeper/e.jar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        properties.setFullPathAndNameOfExe(m_dir.at("app"));
        std::string dir = c.dir;
        properties.addJarsToClasspath(dir, false);
        EXPECT_EQ(properties.getJarsInClasspath(), c.expected);
        // Although the parameter is a non-const reference, the caller's text is left as given.
        EXPECT_EQ(dir, c.dir) << "the argument is not changed";
    }
}

TEST_F(JarFolder, FoldersAccumulateWithColons)
{
    add("lib/ext/deeper", false);
    add("lib/jars.jar", false);
    // Each call appends with ':' and adding the same folder again repeats its jars.
    EXPECT_EQ(add("lib/ext/deeper", false),
        (std::vector<std::string>{m_lib + "/ext/deeper/e.jar", m_lib + "/jars.jar/d.jar", m_lib + "/ext/deeper/e.jar"}));
}

TEST_F(JarFolder, AbsentFoldersAddNothing)
{
    // getJarsInClasspath gives a modifiable reference, so the list is preset to show that nothing,
    // not even a separator, is added.
    m_properties.getJarsInClasspath() = "/kept.jar";
    for (const std::string& dir : {std::string(), m_dir.at("missing"), m_dir.at("lib/notes.txt/x")}) {
        SCOPED_TRACE(dir);
        EXPECT_EQ(add(dir, false), std::vector<std::string>{"/kept.jar"});
        EXPECT_EQ(add(dir, true), std::vector<std::string>{"/kept.jar"});
    }
}

TEST_F(JarFolder, FoldersThatCannotBeListedEndTheLaunch)
{
    struct Case {
        const char* name;
        std::string dir;
        bool recursive;
    };
    // An entry that exists but cannot be listed as a folder, such as a regular file or a dangling
    // link, or a name too long to examine, ends the process with the shared error line, so each
    // case runs in a child.
    const Case cases[] = {
        {"regular file", "lib/notes.txt", false},
        {"regular file, recursive", "lib/notes.txt", true},
        {"dangling link", "lib/dead.jar", false},
        {"name too long", std::string(300, 'n'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unit::ChildOutcome outcome = unit::runInChild([this, &c] {
            std::string dir = c.dir;
            m_properties.addJarsToClasspath(dir, c.recursive);
        });
        EXPECT_TRUE(unit::endedWithError(outcome, unit::errorLine("Error adding jars to classpath.")));
    }
}

class LibraryFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // "cur" links to x86, libfoo.so is a file and "dead" is a dangling link, so the folder
        // tests can tell folders from what only looks like one.
        m_native = m_dir.dir("native");
        m_dir.dir("native/x86/ext");
        m_dir.dir("native/arm");
        m_dir.link("native/cur", m_native + "/x86");
        m_dir.file("native/libfoo.so");
        m_dir.link("native/dead", m_native + "/missing");
        m_dir.dir("jni");
        m_properties.setFullPathAndNameOfExe(m_dir.at("app"));
    }

    std::vector<std::string> add(std::string dir, bool recursive)
    {
        m_properties.addToLibraryPath(dir, recursive);
        return unit::split(m_properties.getLibraryPath(), ':');
    }

    TempDir m_dir;
    std::string m_native;
    Properties m_properties;
};

TEST_F(LibraryFolder, FoldersJoinWithColons)
{
    // The folders themselves are added, not their contents; relative "jni" is taken from the
    // executable's folder, and the path through the link is kept as given.
    EXPECT_EQ(add(m_native, false), std::vector<std::string>{m_native});
    EXPECT_EQ(add("jni", false), (std::vector<std::string>{m_native, m_dir.at("jni")}));
    EXPECT_EQ(add(m_native + "/cur", false), (std::vector<std::string>{m_native, m_dir.at("jni"), m_native + "/cur"}));
}

TEST_F(LibraryFolder, RecursiveFormAddsEverySubFolderDepthFirst)
{
    // The recursive form adds the folder first and then each subfolder depth first; the link "cur"
    // is added, but nothing below it, and x86 is followed directly by x86/ext.
    const std::vector<std::string> entries = add(m_native, true);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), m_native);
    EXPECT_EQ(unit::sorted(entries),
        unit::sorted({m_native, m_native + "/x86", m_native + "/x86/ext", m_native + "/arm", m_native + "/cur"}));
    const auto x86 = std::find(entries.begin(), entries.end(), m_native + "/x86");
    ASSERT_NE(x86, entries.end());
    ASSERT_NE(x86 + 1, entries.end());
    EXPECT_EQ(*(x86 + 1), m_native + "/x86/ext");
}

TEST_F(LibraryFolder, PlainFormIgnoresWhatIsNoFolder)
{
    m_properties.getLibraryPath() = "/kept";
    // The plain form skips anything that is not a folder, including a file, a dangling link and a
    // path below a file, and leaves the list unchanged.
    for (const std::string& dir : {std::string(), m_dir.at("missing"), m_native + "/libfoo.so", m_native + "/dead",
             m_native + "/libfoo.so/x"}) {
        SCOPED_TRACE(dir);
        EXPECT_EQ(add(dir, false), std::vector<std::string>{"/kept"});
    }
}

TEST_F(LibraryFolder, RecursiveFormThrowsForWhatIsNoFolder)
{
    // The recursive form throws filesystem_error for the same inputs that the plain form skips
    // quietly.
    for (const std::string& dir : {std::string(), m_dir.at("missing"), m_native + "/libfoo.so"}) {
        SCOPED_TRACE(dir);
        std::string text = dir;
        EXPECT_THROW(m_properties.addToLibraryPath(text, true), std::filesystem::filesystem_error);
    }
}

TEST_F(LibraryFolder, RecursiveFormThrowsForALinkLoopInside)
{
    // The two links inside native/arm point at each other, so the walk fails while examining them.
    m_dir.link("native/arm/loop1", m_native + "/arm/loop2");
    m_dir.link("native/arm/loop2", m_native + "/arm/loop1");
    std::string dir = m_native;
    EXPECT_THROW(m_properties.addToLibraryPath(dir, true), std::filesystem::filesystem_error);
}

// Permission failures; root passes every permission check, so these skip there.
class Permissions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Root passes every permission check, so these tests would not fail in the way they
        // expect.
        if (geteuid() == 0) {
            GTEST_SKIP() << "permission checks do not apply to root";
        }
        m_properties.setFullPathAndNameOfExe(m_dir.at("app"));
    }

    void TearDown() override
    {
        // Gives each locked folder full owner rights again, so nothing stays locked after the
        // test.
        for (const std::string& dir : m_locked) {
            chmod(dir.c_str(), 0755);
        }
    }

    // Creates the folder, gives it the mode and records it for TearDown; 0300 leaves the owner
    // write and search but not read, so the folder cannot be listed, and 0600 leaves read and
    // write but not search, so nothing inside it can be examined.
    std::string locked(const std::string& relative, mode_t mode)
    {
        const std::string dir = m_dir.dir(relative);
        chmod(dir.c_str(), mode);
        m_locked.push_back(dir);
        return dir;
    }

    TempDir m_dir;
    Properties m_properties;
    std::vector<std::string> m_locked;
};

TEST_F(Permissions, UnreadableJarFolderEndsTheLaunch)
{
    m_dir.file("lib/a.jar");
    const std::string lib = locked("lib", 0300);
    // A folder that exists but cannot be listed ends the launch with the same line as a regular
    // file, so it runs in a child.
    const unit::ChildOutcome outcome = unit::runInChild([this, &lib] {
        std::string dir = lib;
        m_properties.addJarsToClasspath(dir, false);
    });
    EXPECT_TRUE(unit::endedWithError(outcome, unit::errorLine("Error adding jars to classpath.")));
}

TEST_F(Permissions, PathSettingsBelowAFolderWithoutSearchPermissionThrow)
{
    m_dir.file("jdk/lib/server/libjvm.so");
    const std::string jdk = locked("jdk", 0600);
    // Without search permission, an entry inside cannot be examined, so both path setters throw
    // instead of keeping the earlier value as they do for a missing entry.
    EXPECT_THROW(m_properties.setCustomJvmPath(jdk + "/lib/server/libjvm.so"), std::filesystem::filesystem_error);
    EXPECT_THROW(m_properties.setCustomJavaHomePath(jdk + "/lib"), std::filesystem::filesystem_error);
}

TEST_F(Permissions, UnreadableSubFolderOfALibraryFolderThrows)
{
    m_dir.dir("native/x86/ext");
    locked("native/x86", 0300);
    std::string dir = m_dir.at("native");
    // The recursive walk reaches the unreadable x86 and throws from inside, although native itself
    // can be read.
    EXPECT_THROW(m_properties.addToLibraryPath(dir, true), std::filesystem::filesystem_error);
}

}
