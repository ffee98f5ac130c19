/*
 * Tests the reader that turns configuration text into numbered logical lines, and the start-up
 * path that applies those lines to a Properties. The first tests pass text straight to
 * loadProps_NoCommentsBlanks through readLines, or call the static line helpers, and need no
 * files. The ApplicationFolder fixture builds a temporary folder with an executable path, an
 * "app.lap" beside it and an embedded runtime whose JVM library is an empty file, then runs
 * loadPropertiesFromFile with that folder current. Those tests fix the order of the expansion
 * passes around the runtime lookup, and the cases that end the process run in a child through
 * unit::runInChild.
 */
#include "PropertiesFile.h"

#include "JVMInfo.h"
#include "Properties.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using unit::TempDir;

using Lines = std::vector<std::pair<uint32_t, std::string>>;

// Reduces the reader's output to (row, text) pairs so that a whole case can be checked with one
// EXPECT_EQ. A new Properties and a new list are made on every call because the reader is built
// around a Properties pointer and appends to the list it is given.
Lines readLines(const std::string& input)
{
    Properties properties;
    PropertiesFile reader(&properties);
    PropertiesFile::Entries entries;
    // The reader appends to entries and never clears it, as AppendsToTheGivenList shows, so a
    // fresh list is needed for each input.
    reader.loadProps_NoCommentsBlanks(input, entries);
    Lines lines;
    for (const auto& entry : entries) {
        lines.emplace_back(entry->getRowNumber(), entry->getText());
    }
    return lines;
}

TEST(PropertiesFileReader, SplitsTheInputIntoLogicalLines)
{
    struct Case {
        const char* name;
        std::string input;
        Lines expected;
    };
    // Traces: in "group takes the row of its first line", rows 1 and 2 are blank, "x ^" on row 3
    // opens a group that takes in rows 4 and 5 as "xyz" at row 3, and "w" keeps its own row 6. A
    // carriage return stays in the text, so "a=1 ^\r" ends in '\r', not '^', and joins nothing. A
    // zero byte cuts off the rest of its physical line but does not stop the counting of rows.
    const Case cases[] = {
        {"empty input", "", {}},
        {"only blank lines and comments", "\n   \n# comment\n\t# indented comment\n", {}},
        {"last line without a line feed", "a=1\nb=2", {{1, "a=1"}, {2, "b=2"}}},
        {"lines trimmed of spaces and tabs", "  \tkavri.splash = x \t\n", {{1, "kavri.splash = x"}}},
        {"continuation joins without a separator", "a ^\n  b\n", {{1, "ab"}}},
        {"continuation inside a value", "name=x ^\ny\n", {{1, "name=xy"}}},
        {"blank and comment lines inside a group are left out",
            "kavri.main.argument=a ^\n\n# note\nb\n", {{1, "kavri.main.argument=ab"}}},
        {"group takes the row of its first line", "\n\nx ^\ny ^\nz\nw\n", {{3, "xyz"}, {6, "w"}}},
        {"caret on the last line, with a line feed", "kavri.splash=x ^\n", {{1, "kavri.splash=x"}}},
        {"caret on the last line, without a line feed", "a=1\nb^", {{1, "a=1"}, {2, "b"}}},
        {"caret followed only by blank lines", "a ^\n\n\n", {{1, "a"}}},
        {"blanks before the caret are trimmed", "a=1   ^   \n  2\n", {{1, "a=12"}}},
        {"a line of only a caret joins the next", "^\nb\n", {{1, "b"}}},
        {"caret inside a line is ordinary text", "a^b\n", {{1, "a^b"}}},
        {"hash inside a value is ordinary text", "kavri.splash=a.png # logo\n", {{1, "kavri.splash=a.png # logo"}}},
        {"comment ending in a caret continues nothing", "# note ^\nb=1\n", {{2, "b=1"}}},
        {"row numbers count comment lines", "# one\n# two\nkavri.main.class=Main\n", {{3, "kavri.main.class=Main"}}},
        {"carriage return line ends keep the carriage return", "kavri.main.class=Main\r\nb\r\n",
            {{1, "kavri.main.class=Main\r"}, {2, "b\r"}}},
        {"carriage return after a caret stops the continuation", "a=1 ^\r\nb\r\n", {{1, "a=1 ^\r"}, {2, "b\r"}}},
        {"zero byte ends the line", std::string("a=1\0junk\nb=2\n", 13), {{1, "a=1"}, {2, "b=2"}}},
        {"zero byte at the start leaves a blank line", std::string("\0x\nb\n", 5), {{2, "b"}}},
        {"line of 4999 bytes read whole", std::string(4999, 'x') + "\nb\n", {{1, std::string(4999, 'x')}, {2, "b"}}},
        {"line of 10000 bytes read whole", "k=" + std::string(9998, 'v') + "\nb\n",
            {{1, "k=" + std::string(9998, 'v')}, {2, "b"}}},
        {"a leading byte-order mark is skipped", "\xEF\xBB\xBFkavri.main.class=Main\n", {{1, "kavri.main.class=Main"}}},
        {"only one byte-order mark is skipped", "\xEF\xBB\xBF\xEF\xBB\xBF" "a=1\n", {{1, "\xEF\xBB\xBF" "a=1"}}},
        {"a byte-order mark alone is an empty file", "\xEF\xBB\xBF", {}},
        {"a byte-order mark on its own line leaves row 1 blank", "\xEF\xBB\xBF\nb\n", {{2, "b"}}},
        {"a comment after the byte-order mark", "\xEF\xBB\xBF# note\nb\n", {{2, "b"}}},
        {"a byte-order mark on a later line stays", "a=1\n\xEF\xBB\xBF" "b=2\n", {{1, "a=1"}, {2, "\xEF\xBB\xBF" "b=2"}}},
        {"a byte-order mark after blanks stays", " \xEF\xBB\xBF" "a=1\n", {{1, "\xEF\xBB\xBF" "a=1"}}},
        {"two bytes of a byte-order mark stay", "\xEF\xBB" "a=1\n", {{1, "\xEF\xBB" "a=1"}}},
    };
    for (const Case& c : cases) {
        // Labels each failure with the case name while the loop still runs every case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readLines(c.input), c.expected);
    }
}

TEST(PropertiesFileReader, EntriesStartWithoutNameAndValue)
{
    Properties properties;
    PropertiesFile reader(&properties);
    PropertiesFile::Entries entries;
    // The line reader fills in only the row and the text of each entry.
    reader.loadProps_NoCommentsBlanks("kavri.main.argument=a\n", entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->getName(), "");
    EXPECT_EQ(entries[0]->getValue(), "");
}

TEST(PropertiesFileReader, AppendsToTheGivenList)
{
    Properties properties;
    PropertiesFile reader(&properties);
    PropertiesFile::Entries entries;
    reader.loadProps_NoCommentsBlanks("a\n", entries);
    reader.loadProps_NoCommentsBlanks("b\n", entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->getText(), "a");
    EXPECT_EQ(entries[1]->getText(), "b");
    // Rows start again at 1 for each content, so row numbers give no order across two calls on the
    // same list.
    EXPECT_EQ(entries[1]->getRowNumber(), 1u) << "rows count from the start of each content";
}

TEST(PropertiesFileReader, LineTests)
{
    struct Case {
        const char* name;
        // A plain function pointer fits because the tested helpers are static members taking the
        // text by const reference.
        bool (*test)(const std::string&);
        std::string text;
        bool expected;
    };
    // The helpers work on text that is already trimmed: a comment needs '#' as its first character
    // and a continuation needs '^' as its last, so empty text is neither. isAssignmentProperty
    // accepts text with no '=' at all.
    const Case cases[] = {
        {"comment", PropertiesFile::isComment, "# note", true},
        {"comment of a hash alone", PropertiesFile::isComment, "#", true},
        {"hash not first is no comment", PropertiesFile::isComment, "a # note", false},
        {"empty text is no comment", PropertiesFile::isComment, "", false},
        {"caret last continues", PropertiesFile::isLineTerminatorEscaped, "a=1 ^", true},
        {"caret alone continues", PropertiesFile::isLineTerminatorEscaped, "^", true},
        {"caret not last", PropertiesFile::isLineTerminatorEscaped, "a^b", false},
        {"empty text does not continue", PropertiesFile::isLineTerminatorEscaped, "", false},
        {"line without '=' is an assignment too", PropertiesFile::isAssignmentProperty, "kavri.splash", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.test(c.text), c.expected);
    }
}

TEST(PropertiesFileReader, NameAndValueSplitAtTheFirstEquals)
{
    struct Case {
        const char* name;
        std::string text;
        std::string expectedName;
        std::string expectedValue;
    };
    // Neither parser trims blanks and both split at the first '=' only, so "a=b=c" gives name "a"
    // and value "b=c". Text without '=' is returned whole by both, which is why "kavri.splash"
    // serves as both name and value.
    const Case cases[] = {
        {"plain assignment", "kavri.main.class=Main", "kavri.main.class", "Main"},
        {"only the first '=' splits", "a=b=c", "a", "b=c"},
        {"no '=': the whole text both times", "kavri.splash", "kavri.splash", "kavri.splash"},
        {"empty name", "=x", "", "x"},
        {"empty value", "kavri.debug.file=", "kavri.debug.file", ""},
        {"blanks are not trimmed", " k = v ", " k ", " v "},
        {"empty text", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PropertiesFile::parsePropertyName(c.text), c.expectedName);
        EXPECT_EQ(PropertiesFile::parsePropertyValue(c.text), c.expectedValue);
    }
}

TEST(PropertiesFileReader, ConfigurationFileNameFollowsTheExecutable)
{
    struct Case {
        const char* name;
        std::string exe;
        std::string expected;
    };
    // The file name is the executable path with ".lap" appended, after removing one final ".exe"
    // or ".EXE" only; other spellings such as ".Exe" stay. "/opt/app/launcher.exe.exe" loses just
    // its last ".exe". A file name that is only ".exe" counts as having no extension, so ".lap" is
    // added after it, and an extension on a folder name is never looked at.
    const Case cases[] = {
        {"no extension", "/opt/app/launcher", "/opt/app/launcher.lap"},
        {"lower-case .exe removed", "/opt/app/launcher.exe", "/opt/app/launcher.lap"},
        {"upper-case .EXE removed", "/opt/app/launcher.EXE", "/opt/app/launcher.lap"},
        {"mixed-case .Exe kept", "/opt/app/launcher.Exe", "/opt/app/launcher.Exe.lap"},
        {"only the last .exe removed", "/opt/app/launcher.exe.exe", "/opt/app/launcher.exe.lap"},
        {"other extension kept", "/opt/app/launcher.bin", "/opt/app/launcher.bin.lap"},
        {"name that is only .exe has no extension", "/opt/app/.exe", "/opt/app/.exe.lap"},
        {"extension of a folder does not count", "/opt/app.exe/launcher", "/opt/app.exe/launcher.lap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        // The configuration name is derived from this executable path, so the path is set before
        // the reader is asked for it.
        properties.setFullPathAndNameOfExe(c.exe);
        PropertiesFile reader(&properties);
        EXPECT_EQ(reader.getPropertiesFileName(), c.expected);
    }
}

// An application folder: the executable's path (the file itself is not needed), its
// configuration file beside it and a runtime folder whose JVM library is an empty file.
class ApplicationFolder : public ::testing::Test {
protected:
    // m_exe is only a path, and no file is created for it. The library is created under the
    // runtime folder's lib/server so that the lookup finds an embedded JVM, and the caller folder
    // is fixed so that ${CALLER_DIR} expands to a known value.
    void SetUp() override
    {
        m_exe = m_dir.at("app");
        m_runtime = m_dir.at(unit::embeddedRuntimeName());
        m_dir.file(unit::embeddedRuntimeName() + "/lib/server/libjvm.so");
        m_properties.setFullPathAndNameOfExe(m_exe);
        m_properties.setCallerDir("/home/user");
    }

    void TearDown() override
    {
        // Frees the JVMInfo chosen by the lookup; when no runtime was chosen the pointer is null,
        // and deleting null does nothing.
        delete m_properties.getBestJvmInfo();
    }

    // Reads `configuration` the way start-up does, from inside the application folder.
    void load(const std::string& configuration)
    {
        m_dir.file("app.lap", configuration);
        // The reading runs with the application folder as the current folder, as it does at
        // start-up.
        unit::CurrentDir inside(m_dir.path());
        PropertiesFile reader(&m_properties);
        reader.loadPropertiesFromFile();
    }

    TempDir m_dir;
    std::string m_exe;
    std::string m_runtime;
    Properties m_properties;
    unit::ErrHandlerDefaults m_errorDefaults;
};

TEST_F(ApplicationFolder, ReadsSettingsAndChoosesTheEmbeddedRuntime)
{
    load("# demo application\n"
         "kavri.main.class=com.example.Main\n"
         "kavri.classpath.jars.dir=lib\n"
         "-Xmx256m\n");
    // The main class is read back in slash form even though the file gives it with dots.
    EXPECT_EQ(m_properties.getMainClass(), "com/example/Main");
    // "-Xmx256m" starts with '-', so it goes to the JVM options; the comment line and the setting
    // lines add no option.
    EXPECT_EQ(m_properties.getJavaSystemProperties(), std::vector<std::string>{"-Xmx256m"});
    ASSERT_NE(m_properties.getBestJvmInfo(), nullptr);
    EXPECT_EQ(m_properties.getBestJvmInfo()->getJvmPath(), m_runtime + "/lib/server/libjvm.so");
    EXPECT_EQ(m_properties.getBestJvmInfo()->getJavaHomePath(), m_runtime);
}

TEST_F(ApplicationFolder, FileWithoutSettingsKeepsTheDefaultsAndStillLooksUpTheRuntime)
{
    // The whole dump is compared before and after loading to show that blank and comment lines
    // change no setting.
    const std::string before = m_properties.toString();
    load("\n# nothing here\n\n");
    EXPECT_EQ(m_properties.toString(), before);
    ASSERT_NE(m_properties.getBestJvmInfo(), nullptr);
    EXPECT_EQ(m_properties.getBestJvmInfo()->getJavaHomePath(), m_runtime);
}

TEST_F(ApplicationFolder, SettingWithAnEarlyVariableOverridesThePlainOneWhereverItStands)
{
    // Plain lines are applied before lines with early variables, so "plain.png" is set first and
    // the ${SELF_HOME} line then overwrites it, whichever order the two lines have in the file.
    load("kavri.splash=${SELF_HOME}/early.png\n"
         "kavri.splash=plain.png\n");
    EXPECT_EQ(m_properties.getSplash(), m_dir.at("early.png"));
}

TEST_F(ApplicationFolder, LinesWithTheFoundJavaHomeComeAfterTheLookup)
{
    // The library is created because the JVM path setter keeps only paths that exist; without it
    // the setting would not be stored at all.
    m_dir.file("other/lib/server/libjvm.so");
    load("-Dhome=${FOUND_JAVA_HOME}\n"
         "kavri.jvm.path=${FOUND_JAVA_HOME}/../other/lib/server/libjvm.so\n"
         "kavri.splash=${FOUND_JAVA_HOME}/splash.png\n");
    // ${FOUND_JAVA_HOME} lines are handled only after the runtime lookup, so they see the embedded
    // runtime folder.
    EXPECT_EQ(m_properties.getJavaSystemProperties(), std::vector<std::string>{"-Dhome=" + m_runtime});
    EXPECT_EQ(m_properties.getSplash(), m_runtime + "/splash.png");
    // The library setting is stored, but too late to affect the lookup.
    EXPECT_EQ(m_properties.getCustomJvmPath(), m_runtime + "/../other/lib/server/libjvm.so");
    ASSERT_NE(m_properties.getBestJvmInfo(), nullptr);
    EXPECT_EQ(m_properties.getBestJvmInfo()->getJvmPath(), m_runtime + "/lib/server/libjvm.so");
}

TEST_F(ApplicationFolder, JvmOptionsFollowPassOrderThenFileOrder)
{
    // Expected order: the plain pass comes first, and in it the process-id option from the setting
    // comes before -Dplain1 even though its line stands after it. The early pass follows with
    // -Dearly and -Dearly2 in file order, and -Dlate comes last.
    load("-Dlate=${FOUND_JAVA_HOME}\n"
         "-Dearly=${SELF_HOME}\n"
         "-Dplain1\n"
         "kavri.sysprop.process.id=yes\n"
         "-Dplain2\n"
         "-Dearly2=${CALLER_DIR}\n");
    const std::vector<std::string> expected = {
        "-Dprocess.id=" + std::to_string(getpid()),
        "-Dplain1",
        "-Dplain2",
        "-Dearly=" + m_dir.path(),
        "-Dearly2=/home/user",
        "-Dlate=" + m_runtime,
    };
    EXPECT_EQ(m_properties.getJavaSystemProperties(), expected);
}

TEST_F(ApplicationFolder, ProgramArgumentsKeepFileOrderWhateverTheirPass)
{
    // The command-line words fill slots 0 to 2, including an empty word, and the count of 3 says
    // where file arguments begin.
    m_properties.addCommandLineArgument("one", 0);
    m_properties.addCommandLineArgument("", 1);
    m_properties.addCommandLineArgument("two", 2);
    m_properties.setNumberOfInitialCommandLineArgs(3);
    load("# arguments\n"
         "kavri.main.class=app.Main\n"
         "kavri.main.argument=${SELF_HOME}/data\n"
         "kavri.main.argument=--fast\n"
         "kavri.main.argument=\n"
         "kavri.main.argument=${FOUND_JAVA_HOME}\n");
    // A file argument goes to slot initial count plus row number: "${SELF_HOME}/data" on row 3
    // goes to slot 6, "--fast" to slot 7, the empty value on row 5 to slot 8, where it leaves
    // nothing in the list, and the runtime folder to slot 9. Because slots follow rows, the list
    // keeps file order whichever pass expands each line.
    const std::vector<std::string> expected = {"one", "", "two", m_dir.at("data"), "--fast", m_runtime};
    EXPECT_EQ(*m_properties.getCommandLineArguments(), expected);
}

TEST_F(ApplicationFolder, ExpandedLineIsProcessedAgainWhenItMeetsALaterPass)
{
    // The early pass inserts a late reference, which the late pass then expands.
    unit::EnvVar late("LAUNCHER_UNIT_LATE", "${FOUND_JAVA_HOME}");
    load("kavri.main.argument=${env.LAUNCHER_UNIT_LATE}\n");
    // The second expansion fills the same slot again, so the argument appears once.
    EXPECT_EQ(*m_properties.getCommandLineArguments(), std::vector<std::string>{m_runtime});
}

TEST_F(ApplicationFolder, InsertedFoundJavaHomeIsExpandedAgainWithEveryOtherReference)
{
    // The early pass adds the option as inserted; the late pass expands the whole
    // current text and adds it a second time.
    unit::EnvVar late("LAUNCHER_UNIT_LATE", "-Dhome=${FOUND_JAVA_HOME}|${SELF_HOME}");
    load("${env.LAUNCHER_UNIT_LATE}\n");
    const std::vector<std::string> expected = {
        "-Dhome=${FOUND_JAVA_HOME}|${SELF_HOME}", "-Dhome=" + m_runtime + "|" + m_dir.path()};
    EXPECT_EQ(m_properties.getJavaSystemProperties(), expected);
}

TEST_F(ApplicationFolder, ExpansionIntoAKeyNameSetsThatKey)
{
    unit::EnvVar key("LAUNCHER_UNIT_KEY", "kavri.splash");
    // Variables are expanded before the line is split at '=', so a variable can supply the name of
    // the setting.
    load("${env.LAUNCHER_UNIT_KEY}=from-variable.png\n");
    EXPECT_EQ(m_properties.getSplash(), m_dir.at("from-variable.png"));
}

TEST_F(ApplicationFolder, ErrorTextSettingsApplyToTheLookupFailure)
{
    // Removing the runtime folder makes the lookup fail. The failure ends the process, so the
    // reading runs in a child, and the file is written directly because load would run in this
    // process.
    std::filesystem::remove_all(m_runtime);
    m_dir.file("app.lap", "kavri.error.default.text=Start failed\n");
    const unit::ChildOutcome outcome = unit::runInChild([this] {
        unit::CurrentDir inside(m_dir.path());
        PropertiesFile reader(&m_properties);
        reader.loadPropertiesFromFile();
    });
    // The error text from the file is already applied when the lookup fails, so the message begins
    // with it.
    EXPECT_TRUE(unit::endedWithError(outcome, "Start failed JVM embedded not found in " + m_runtime + "\n"));
}

TEST_F(ApplicationFolder, EmptyRuntimeFolderChoosesNoRuntime)
{
    std::filesystem::remove_all(m_runtime);
    m_dir.dir(unit::embeddedRuntimeName());
    // With no runtime chosen, ${FOUND_JAVA_HOME} expands to nothing, and "/splash.png" is then
    // absolute, so it is not placed under the executable's folder.
    load("kavri.splash=${FOUND_JAVA_HOME}/splash.png\n");
    EXPECT_EQ(m_properties.getBestJvmInfo(), nullptr);
    EXPECT_EQ(m_properties.getSplash(), "/splash.png");
}

TEST_F(ApplicationFolder, MissingConfigurationFileEndsTheLaunch)
{
    const unit::ChildOutcome outcome = unit::runInChild([this] {
        PropertiesFile reader(&m_properties);
        reader.loadPropertiesFromFile();
    });
    // No configuration file is written, and the current folder is left as it is, so the message
    // shows that the file is looked up by the executable's path.
    EXPECT_TRUE(unit::endedWithError(outcome, unit::errorLine("Could not open file " + m_dir.at("app.lap"))));
}

TEST_F(ApplicationFolder, LoadPropertiesReadsTheFileBesideTheExecutable)
{
    m_dir.file("app.lap", "kavri.main.class=Main\n");
    unit::CurrentDir inside(m_dir.path());
    // Properties::loadProperties reaches the same reading and the same runtime lookup.
    m_properties.loadProperties();
    EXPECT_EQ(m_properties.getMainClass(), "Main");
    EXPECT_NE(m_properties.getBestJvmInfo(), nullptr);
}

}
