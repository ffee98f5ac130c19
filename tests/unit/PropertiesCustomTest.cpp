/*
 * Checks how PropertiesFile dispatches one logical settings line into a Properties model. Lines
 * starting with the prefix word are keys whose trimmed values go to their setters, lines starting
 * with "-" go whole to the JVM options, and other lines set nothing. process() follows the
 * reader's path for a single line, and everything() snapshots the model so that a line which sets
 * nothing can be told apart. The Dispatch fixtures give the model an executable path so
 * ${SELF_HOME} expands. Lines whose failure ends the launch run in a child process and are judged
 * by its outcome.
 */
#include "PropertiesCustom.h"

#include "ErrHandler.h"
#include "Properties.h"
#include "PropertiesFile.h"
#include "PropertyFileEntry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using unit::TempDir;

TEST(PropertiesCustom, SettingsLinesBeginWithTheKeyPrefixWord)
{
    struct Case {
        const char* name;
        std::string text;
        bool expected;
    };
    // The test is a case-sensitive match of "kavri" at the very start, before any trimming.
    // Whatever follows still counts, even when no "." does.
    const Case cases[] = {
        {"known key", "kavri.main.class=X", true},
        {"prefix word alone", "kavri", true},
        {"unknown key", "kavrix=1", true},
        {"variable behind the prefix", "kavri${env.X}=1", true},
        {"too short", "kavr", false},
        {"capital letter", "Kavri.main.class=X", false},
        {"upper case", "KAVRI.main.class=X", false},
        {"leading blank", " kavri.main.class=X", false},
        {"option line", "-Dkavri=1", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PropertiesCustom::isCustomProperty(c.text), c.expected);
    }
}

// Applies one logical line to the model as the reader does.
void process(Properties& properties, const std::string& line, uint32_t row = 1)
{
    // Each call builds a new reader over the same model, so only the model carries state from one
    // line to the next. The row defaults to 1, which matters only for program arguments.
    PropertiesFile reader(&properties);
    PropertyFileEntry entry;
    entry.setRowNumber(row);
    entry.setText(line);
    reader.processProperty(&entry);
}

std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items) {
        // "|" goes between items and never before the first, so {a, b} gives "a|b" and an empty
        // list gives an empty text.
        out += (out.empty() ? "" : "|") + item;
    }
    return out;
}

// Every setting of the model in one text, so that a line that sets nothing shows.
std::string everything(Properties& p)
{
    std::ostringstream s;
    // The getters cover the fields a key could set; if a line changed any of them, the joined text
    // would differ.
    s << p.toString() << '|' << p.getCustomJavaBundle() << '|' << p.getCustomErrorDefaultText() << '|'
      << p.getShowErrorDetail() << '|' << p.getJVMDLL() << '|' << p.getTrapConsoleCtrl() << '|'
      << p.getHelmgateLoaderPath() << '|' << p.getHelmgateLoaderDb() << '|' << p.getWorkingDir() << '|'
      << p.getSplash() << '|' << p.getServiceName() << '|' << p.getServiceDisplayName() << '|'
      << p.getServiceDescription() << '|' << p.getServiceOptionInstall() << '|' << p.getServiceOptionUninstall()
      << '|' << p.isMemoryCheckLimits() << '|' << p.getMaxMemory() << '|' << p.getInitMemory() << '|'
      << p.getMaxMemoryUpperLimit() << '|' << p.getMaxMemoryLowerLimit() << '|' << p.getInitMemoryUpperLimit()
      << '|' << p.getInitMemoryLowerLimit() << '|' << p.getNumberOfInitialCommandLineArgs();
    return s.str();
}

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An executable at /opt/app/launcher makes ${SELF_HOME} expand to /opt/app in the tests
        // that use this model.
        m_properties.setFullPathAndNameOfExe("/opt/app/launcher");
    }

    Properties m_properties;
    unit::ErrHandlerDefaults m_errorDefaults;
};

TEST_F(Dispatch, EachKeyHandsItsTrimmedValueToItsSetter)
{
    using Observe = std::function<std::string(Properties&)>;
    struct Case {
        const char* name;
        std::string earlier; // processed first when not empty
        std::string line;
        Observe observe;
        std::string expected;
    };
    // The three adapters turn getters of text, flag and number into one Observe that renders the
    // value as text, so a single table can check setters of every type.
    const auto text = [](std::string& (Properties::*get)()) -> Observe {
        return [get](Properties& p) { return (p.*get)(); };
    };
    const auto flag = [](bool (Properties::*get)() const) -> Observe {
        return [get](Properties& p) { return std::string((p.*get)() ? "true" : "false"); };
    };
    const auto number = [](long (Properties::*get)() const) -> Observe {
        return [get](Properties& p) { return std::to_string((p.*get)()); };
    };
    // Worked values for the cases below. Dots in the main class become slashes, and the value
    // starts after the first "=", so "a=b" survives whole. "JRE" becomes "require_jre", and
    // "4096k" keeps its leading 4096. A line without "=" hands its own name to the setter. An
    // `earlier` line shows that a later one overrides it, even with an empty value.
    const Case cases[] = {
        {"main class, blanks around name and value", "", "kavri.main.class = com.example.Main",
            text(&Properties::getMainClass), "com/example/Main"},
        {"main class holding '='", "", "kavri.main.class=a=b", text(&Properties::getMainClass), "a=b"},
        {"Java bundle", "", "kavri.java.bundle=JRE", text(&Properties::getCustomJavaBundle), "require_jre"},
        {"JVM type", "", "kavri.bin.jvm.dir=Server", text(&Properties::getCustomBinJvmDir), "require_server"},
        {"minimum version", "", "kavri.min.java.version=1.8", text(&Properties::getMinJavaVersion), "1.8"},
        {"maximum version", "", "kavri.max.java.version=17", text(&Properties::getMaxJavaVersion), "17"},
        {"console control", "", "kavri.trap.console.ctrl=Yes", flag(&Properties::getTrapConsoleCtrl), "true"},
        {"debug file", "", "kavri.debug.file=debug.txt", text(&Properties::getDebugFile), "debug.txt"},
        {"debug file set to empty", "kavri.debug.file=old.txt", "kavri.debug.file=", text(&Properties::getDebugFile),
            ""},
        {"working folder", "", "kavri.working.dir=/tmp/work", text(&Properties::getWorkingDir), "/tmp/work"},
        {"service name", "", "kavri.service.name=svc", text(&Properties::getServiceName), "svc"},
        {"service display name", "", "kavri.service.display.name=My Service",
            text(&Properties::getServiceDisplayName), "My Service"},
        {"service description", "", "kavri.service.description=Runs it", text(&Properties::getServiceDescription),
            "Runs it"},
        {"service install option", "", "kavri.service.option.install=-i",
            text(&Properties::getServiceOptionInstall), "-i"},
        {"service uninstall option", "", "kavri.service.option.uninstall=-u",
            text(&Properties::getServiceOptionUninstall), "-u"},
        {"splash with a hash in it", "", "kavri.splash=a.png # logo", text(&Properties::getSplash), "a.png # logo"},
        {"line without '=' sets its own name", "", "kavri.splash", text(&Properties::getSplash), "kavri.splash"},
        {"memory check", "", "kavri.memory.check.limits=true", flag(&Properties::isMemoryCheckLimits), "true"},
        {"maximum heap upper limit", "", "kavri.memory.max.upper.limit=4096k",
            number(&Properties::getMaxMemoryUpperLimit), "4096"},
        {"initial heap upper limit", "", "kavri.memory.init.upper.limit=512",
            number(&Properties::getInitMemoryUpperLimit), "512"},
        {"maximum heap lower limit", "", "kavri.memory.max.lower.limit=64",
            number(&Properties::getMaxMemoryLowerLimit), "64"},
        {"initial heap lower limit", "", "kavri.memory.init.lower.limit=32",
            number(&Properties::getInitMemoryLowerLimit), "32"},
        {"generic error text", "", "kavri.error.default.text=Start failed",
            text(&Properties::getCustomErrorDefaultText), "Start failed"},
        {"error detail on", "", "kavri.error.show.detail=Yes", flag(&Properties::getShowErrorDetail), "true"},
        {"error detail off", "kavri.error.show.detail=true", "kavri.error.show.detail=no",
            flag(&Properties::getShowErrorDetail), "false"},
        {"extra JVM libraries", "", "kavri.jvm.dll=libawt.so;libnet.so", text(&Properties::getJVMDLL),
            "libawt.so;libnet.so"},
        {"process id option", "", "kavri.sysprop.process.id=true",
            [](Properties& p) { return joined(p.getJavaSystemProperties()); },
            "-Dprocess.id=" + std::to_string(getpid())},
        {"program argument, trimmed", "", "kavri.main.argument=  a b  ",
            [](Properties& p) { return joined(*p.getCommandLineArguments()); }, "a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case keeps one case's setting from showing in another; it has no
        // executable path, which none of these lines needs.
        Properties properties;
        if (!c.earlier.empty()) {
            process(properties, c.earlier);
        }
        process(properties, c.line);
        EXPECT_EQ(c.observe(properties), c.expected);
    }
}

TEST_F(Dispatch, LinesThatNameNoKeySetNothing)
{
    // The variable is made absent, so the last case expands to nothing.
    unit::EnvVar unset("LAUNCHER_UNIT_UNSET", nullptr);
    struct Case {
        const char* name;
        std::string line;
    };
    // Keys match exactly and case-sensitively. The loader keys are ignored by this launcher, and a
    // line that expands to an empty text is dropped.
    const Case cases[] = {
        {"upper-case prefix", "KAVRI.main.class=X"},
        {"capitals inside the key", "kavri.Main.Class=X"},
        {"unknown key", "kavri.other=1"},
        {"prefix word alone", "kavri"},
        {"empty name", "=x"},
        {"key without the prefix word", "main.class=X"},
        {"loader path, which the console launcher has not", "kavri.helmgateloader.path=/opt/app/loader.jar"},
        {"loader database", "kavri.helmgateloader.db=x"},
        {"line that expands to nothing", "${env.LAUNCHER_UNIT_UNSET}"},
    };
    // All lines go into the same model in turn, and after each one the snapshot must still equal
    // the one taken before the first.
    const std::string before = everything(m_properties);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        process(m_properties, c.line);
        EXPECT_EQ(everything(m_properties), before);
    }
}

TEST_F(Dispatch, OptionLinesGoWholeToTheJvmOptions)
{
    unit::EnvVar options("LAUNCHER_UNIT_OPTS", "-Xmx1g");
    struct Case {
        const char* name;
        std::string line;
        std::string expected;
    };
    // Option lines are neither trimmed nor parsed as keys, even when they hold one. Expansion
    // comes first, so a line naming a variable that holds "-Xmx1g" becomes that option.
    const Case cases[] = {
        {"option as written", "-Xmx512m", "-Xmx512m"},
        {"'=' and blanks kept", "-Da = b ", "-Da = b "},
        {"option looking like a key", "-kavri.main.class=X", "-kavri.main.class=X"},
        {"expanded first", "-Dlib=${SELF_HOME}/lib", "-Dlib=/opt/app/lib"},
        {"option from an environment variable", "${env.LAUNCHER_UNIT_OPTS}", "-Xmx1g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        properties.setFullPathAndNameOfExe("/opt/app/launcher");
        process(properties, c.line);
        // The option list must hold just this line, and the main class stays empty even for the
        // option that looks like a key.
        EXPECT_EQ(properties.getJavaSystemProperties(), std::vector<std::string>{c.expected});
        EXPECT_EQ(properties.getMainClass(), "");
    }
}

TEST_F(Dispatch, ExpansionRewritesTheEntryText)
{
    PropertiesFile reader(&m_properties);
    PropertyFileEntry entry;
    entry.setText("kavri.splash=${SELF_HOME}/splash.png");
    reader.processProperty(&entry);
    // processProperty writes the expanded text back into the entry, not only into the model.
    EXPECT_EQ(entry.getText(), "kavri.splash=/opt/app/splash.png");
    EXPECT_EQ(m_properties.getSplash(), "/opt/app/splash.png");
}

TEST_F(Dispatch, ProgramArgumentsArePlacedByRowNumber)
{
    // One initial argument takes index 0. Argument lines then go to the count of initial arguments
    // plus their row: row 2 to index 3 and row 4 to index 5, in whatever order they arrive.
    m_properties.addCommandLineArgument("w", 0);
    m_properties.setNumberOfInitialCommandLineArgs(1);
    PropertiesFile reader(&m_properties);
    PropertyFileEntry later;
    later.setRowNumber(4);
    later.setText("kavri.main.argument=b");
    PropertyFileEntry earlier;
    earlier.setRowNumber(2);
    earlier.setText("kavri.main.argument = a ");
    reader.processProperty(&later);
    reader.processProperty(&earlier);
    // The entry's value is the trimmed text after "=".
    EXPECT_EQ(earlier.getValue(), "a");
    EXPECT_EQ(*m_properties.getCommandLineArguments(), (std::vector<std::string>{"w", "a", "b"}));
    const std::string dump = m_properties.toString();
    // The dump shows every slot, including the empty ones between the rows, while
    // getCommandLineArguments above yields only the filled ones, in order.
    EXPECT_EQ(dump.substr(dump.find(",m_commandLineArguments[0]")),
        ",m_commandLineArguments[0]=w,m_commandLineArguments[1]=,m_commandLineArguments[2]=,"
        "m_commandLineArguments[3]=a,m_commandLineArguments[4]=,m_commandLineArguments[5]=b");
}

TEST_F(Dispatch, ErrorTextSettingsReachTheErrorDisplay)
{
    // Each severeError call runs in a child and is judged by how it ended and what it printed. A
    // custom text is printed before the detail.
    const unit::ChildOutcome custom = unit::runInChild([this] {
        process(m_properties, "kavri.error.default.text=Start failed");
        ErrHandler::severeError("detail");
    });
    EXPECT_TRUE(unit::endedWithError(custom, "Start failed detail\n"));
    // The second child's output shows only the default text, so the first child's custom text did
    // not carry over, and with detail off the detail is left out.
    const unit::ChildOutcome detailOff = unit::runInChild([this] {
        process(m_properties, "kavri.error.show.detail=false");
        ErrHandler::severeError("detail");
    });
    EXPECT_TRUE(unit::endedWithError(detailOff, "Error in Java launcher.\n"));
}

// Keys whose setters look at the file system, on a fixture folder.
class PathDispatch : public Dispatch {
protected:
    // Builds a tree with jars at two depths, a JVM library, a native folder, a regular file, a
    // link loop and a dangling link. It then makes that tree the current folder, so relative
    // values resolve inside it.
    void SetUp() override
    {
        Dispatch::SetUp();
        m_dir.file("lib/a.jar");
        m_dir.file("lib/ext/b.jar");
        m_dir.file("jdk/lib/server/libjvm.so");
        m_dir.dir("native/x86");
        m_dir.file("regular.txt");
        m_dir.link("loop1", m_dir.at("loop2"));
        m_dir.link("loop2", m_dir.at("loop1"));
        m_dir.link("dangling", m_dir.at("missing"));
        m_inside = std::make_unique<unit::CurrentDir>(m_dir.path());
    }

    void TearDown() override
    {
        // Drops the CurrentDir while m_dir still exists.
        m_inside.reset();
    }

    TempDir m_dir;
    std::unique_ptr<unit::CurrentDir> m_inside;
};

TEST_F(PathDispatch, PathKeysReachTheirSetters)
{
    using Observe = std::string& (Properties::*)();
    struct Case {
        const char* name;
        std::string line;
        Observe observe;
        std::string expected;
    };
    const std::string home = m_dir.path();
    // A relative Java home is made absolute against the current folder. The plain jar folder
    // yields only its own a.jar, not ext/b.jar. The recursive library folder lists itself and its
    // sub-folder, joined by ":".
    const Case cases[] = {
        {"JVM library", "kavri.jvm.path=" + home + "/jdk/lib/server/libjvm.so", &Properties::getCustomJvmPath,
            home + "/jdk/lib/server/libjvm.so"},
        {"Java home, made absolute", "kavri.java.home.path=jdk", &Properties::getCustomJavaHomePath, home + "/jdk"},
        {"jar folder", "kavri.classpath.jars.dir=" + home + "/lib", &Properties::getJarsInClasspath,
            home + "/lib/a.jar"},
        {"jar folder with sub-folders", "kavri.classpath.jars.dir.recursive=" + home + "/lib/ext",
            &Properties::getJarsInClasspath, home + "/lib/ext/b.jar"},
        {"library folder", "kavri.library.path.dir=" + home + "/native/x86", &Properties::getLibraryPath,
            home + "/native/x86"},
        {"library folder with sub-folders", "kavri.library.path.dir.recursive=" + home + "/native",
            &Properties::getLibraryPath, home + "/native:" + home + "/native/x86"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        properties.setFullPathAndNameOfExe(home + "/app");
        process(properties, c.line);
        EXPECT_EQ((properties.*c.observe)(), c.expected);
    }
}

TEST_F(PathDispatch, FailuresOfThePathSettersEndTheLaunch)
{
    struct Case {
        const char* name;
        std::string line;
        std::string detail;
    };
    const std::string home = m_dir.path();
    // Link loops, an over-long name and a missing recursive folder end with the generic processing
    // detail. A jar folder that is a regular file or a dangling link ends with the classpath
    // detail.
    const Case cases[] = {
        {"JVM library below a link loop", "kavri.jvm.path=" + home + "/loop1/libjvm.so", "Error processing property."},
        {"Java home below a link loop", "kavri.java.home.path=loop1/jdk", "Error processing property."},
        {"Java home name too long", "kavri.java.home.path=" + std::string(300, 'n'), "Error processing property."},
        {"library folder below a link loop", "kavri.library.path.dir=" + home + "/loop1/x",
            "Error processing property."},
        {"missing library folder with sub-folders", "kavri.library.path.dir.recursive=" + home + "/missing",
            "Error processing property."},
        {"jar folder that is a regular file", "kavri.classpath.jars.dir=" + home + "/regular.txt",
            "Error adding jars to classpath."},
        {"jar folder that is a dangling link", "kavri.classpath.jars.dir.recursive=" + home + "/dangling",
            "Error adding jars to classpath."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each line runs in a child on the fixture's model, because the failure ends that process;
        // errorLine turns the detail into the expected output.
        const unit::ChildOutcome outcome = unit::runInChild([this, &c] { process(m_properties, c.line); });
        EXPECT_TRUE(unit::endedWithError(outcome, unit::errorLine(c.detail)));
    }
}

}
