/*
 * Checks how JVMChooser finds a libjvm.so and builds a JVMInfo record from the Properties it
 * points to. The lookups are from a Java home and JVM type, from the custom Java home or custom
 * library setting, and from the runtime folder beside the executable; another test covers the
 * order in which getEmbeddedJVM prefers them. The tests build trees of empty files, folders and
 * links in TempDirs. A lookup that finds nothing returns null, while failures that end the launch
 * run in a child process and are judged by their error line.
 */
#include "JVMChooser.h"

#include "JVMInfo.h"
#include "Properties.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using unit::TempDir;

TEST(JVMInfo, ToStringShowsTheFieldsInItsOwnOrder)
{
    JVMInfo fresh;
    EXPECT_EQ(fresh.toString(),
        "m_jvmPath=,m_javaBundle=,m_binJvmDir=,m_comparableVersion=,m_javaHomePath=,m_version=,m_jrePath=,"
        "m_acceptable=true");

    JVMInfo filled;
    filled.setJvmPath("/opt/jdk/lib/server/libjvm.so");
    filled.setJavaBundle("sdk");
    filled.setBinJvmDir("server");
    // The setters store text as given; toString shows the comparable version unchanged, spaces
    // included.
    filled.setComparableVersion(" 17.  0.  0.  0.");
    filled.setJavaHomePath("/opt/jdk");
    filled.setVersion("17");
    filled.getJrePath();
    filled.setAcceptable(false);
    EXPECT_EQ(filled.toString(),
        "m_jvmPath=/opt/jdk/lib/server/libjvm.so,m_javaBundle=sdk,m_binJvmDir=server,"
        "m_comparableVersion= 17.  0.  0.  0.,m_javaHomePath=/opt/jdk,m_version=17,m_jrePath=/opt/jdk\\jre\\bin\\,"
        "m_acceptable=false");
}

// A fixture folder holding the executable's path /…/app; the folder is the current
// directory, as while the configuration is read.
class Lookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // m_runtime is the absolute place of the runtime folder beside "app", against which record
        // paths are compared.
        m_runtime = m_dir.at(unit::embeddedRuntimeName());
        m_properties.setFullPathAndNameOfExe(m_dir.at("app"));
        m_inside = std::make_unique<unit::CurrentDir>(m_dir.path());
    }

    void TearDown() override
    {
        m_inside.reset();
    }

    using Record = std::unique_ptr<JVMInfo>;

    TempDir m_dir;
    std::string m_runtime;
    Properties m_properties;
    std::unique_ptr<unit::CurrentDir> m_inside;
};

TEST_F(Lookup, GetJvmTriesTheLibFolderThenTheJreFolder)
{
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::string home;
        std::string type;
        std::string expectedJvm; // empty: no record
        std::string expectedHome;
    };
    // getJvm tries home/lib/<type>/libjvm.so before home/jre/lib/<type>/libjvm.so, and a jre hit
    // reports home/jre as the Java home. The home is joined as given, so "jdk/" yields
    // "jdk//lib/server/libjvm.so".
    const Case cases[] = {
        {"lib layout", {"jdk/lib/server/libjvm.so"}, "jdk", "server", "jdk/lib/server/libjvm.so", "jdk"},
        {"jre layout", {"jdk/jre/lib/server/libjvm.so"}, "jdk", "server", "jdk/jre/lib/server/libjvm.so", "jdk/jre"},
        {"both layouts, lib first", {"jdk/lib/client/libjvm.so", "jdk/jre/lib/client/libjvm.so"}, "jdk", "client",
            "jdk/lib/client/libjvm.so", "jdk"},
        {"only the other type", {"jdk/lib/client/libjvm.so"}, "jdk", "server", "", ""},
        {"trailing slash is kept and doubled", {"jdk/lib/server/libjvm.so"}, "jdk/", "server",
            "jdk//lib/server/libjvm.so", "jdk/"},
        {"nothing there", {}, "jdk", "server", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const std::string& file : c.files) {
            dir.file(file);
        }
        JVMChooser chooser(&m_properties);
        // Record takes ownership of the returned pointer, which is null when no library is found.
        const Record record(chooser.getJvm(dir.at(c.home), c.type));
        if (c.expectedJvm.empty()) {
            EXPECT_EQ(record, nullptr);
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getJvmPath(), dir.at(c.expectedJvm));
        EXPECT_EQ(record->getJavaHomePath(), dir.at(c.expectedHome));
        EXPECT_TRUE(record->isAcceptable());
        // getJvm fills only the library path and Java home; bundle and bin-folder fields stay
        // empty.
        EXPECT_EQ(record->getJavaBundle(), "");
        EXPECT_EQ(record->getBinJvmDir(), "");
    }
}

TEST_F(Lookup, GetJvmCountsAnyEntryNamedLikeTheLibrary)
{
    // Neither entry is a loadable file: one is a dangling link and one a folder, yet both are
    // found by name alone.
    m_dir.link("dangling/lib/server/libjvm.so", m_dir.at("missing"));
    m_dir.dir("folder/lib/server/libjvm.so");
    JVMChooser chooser(&m_properties);
    for (const std::string& home : {m_dir.at("dangling"), m_dir.at("folder")}) {
        SCOPED_TRACE(home);
        const Record record(chooser.getJvm(home, "server"));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getJvmPath(), home + "/lib/server/libjvm.so");
    }
}

TEST_F(Lookup, GetJvmReportsExaminationFailuresWithItsSentence)
{
    const unit::ChildOutcome outcome = unit::runInChild([this] {
        JVMChooser chooser(&m_properties);
        // A 300-character name exceeds the usual 255-byte limit for one name, so examining the
        // path fails rather than finding nothing, and the launch ends with getJvm's sentence.
        chooser.getJvm(m_dir.at(std::string(300, 'n')), "server");
    });
    EXPECT_TRUE(unit::endedWithError(outcome,
        unit::errorLine("Error while getting the JVM from the Java home path and JVM type.")));
}

TEST_F(Lookup, CustomJavaHomeIsSearchedAsTheJvmTypeSays)
{
    struct Case {
        const char* name;
        std::vector<std::string> files; // below the Java home
        std::string type;
        std::string expectedJvm;   // below the Java home; empty when an error is expected
        std::string expectedError; // followed by the Java home
    };
    // The setting picks the type order: require_server, server or Server allow only server and
    // client allows only client. No setting, prefer_client or an unknown word try client then
    // server, while prefer_server tries server then client. The type order outranks the
    // lib-before-jre order, as the jre client case shows.
    const Case cases[] = {
        {"required server, both layouts", {"lib/server/libjvm.so", "jre/lib/server/libjvm.so"}, "require_server",
            "lib/server/libjvm.so", ""},
        {"plain server means required", {"lib/server/libjvm.so", "lib/client/libjvm.so"}, "Server",
            "lib/server/libjvm.so", ""},
        {"no setting: client first, jre layout", {"jre/lib/client/libjvm.so", "lib/server/libjvm.so"}, "",
            "jre/lib/client/libjvm.so", ""},
        {"no setting falls back to server", {"lib/server/libjvm.so"}, "", "lib/server/libjvm.so", ""},
        {"preferred client: client first", {"lib/client/libjvm.so", "lib/server/libjvm.so"}, "prefer_client",
            "lib/client/libjvm.so", ""},
        {"preferred server: server first", {"lib/client/libjvm.so", "lib/server/libjvm.so"}, "prefer_server",
            "lib/server/libjvm.so", ""},
        {"preferred server falls back to client", {"lib/client/libjvm.so"}, "prefer_server",
            "lib/client/libjvm.so", ""},
        {"unknown setting: client first", {"lib/client/libjvm.so", "lib/server/libjvm.so"}, "hotspot",
            "lib/client/libjvm.so", ""},
        {"required server with only a client library", {"lib/client/libjvm.so"}, "require_server", "",
            "The server JVM could not be found for Java home: "},
        {"required client with only a server library", {"lib/server/libjvm.so"}, "client", "",
            "The client JVM could not be found for Java home: "},
        {"preferred server with no library", {}, "prefer_server", "", "A JVM could not be found for Java home: "},
        {"no setting and no library", {"lib/README"}, "", "", "A JVM could not be found for Java home: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.dir("jdk");
        for (const std::string& file : c.files) {
            dir.file("jdk/" + file);
        }
        const std::string home = dir.at("jdk");
        Properties properties;
        properties.setCustomJavaHomePath(home);
        properties.setCustomBinJvmDir(c.type);
        ASSERT_EQ(properties.getCustomJavaHomePath(), home);
        JVMChooser chooser(&properties);
        // When a required type is missing, the error names it; otherwise the message says "A JVM",
        // followed by the Java home.
        if (!c.expectedError.empty()) {
            const unit::ChildOutcome outcome = unit::runInChild([&chooser] { chooser.getJvmFromCustomJavaHomePath(); });
            EXPECT_TRUE(unit::endedWithError(outcome, unit::errorLine(c.expectedError + home)));
            continue;
        }
        const Record record(chooser.getJvmFromCustomJavaHomePath());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getJvmPath(), home + "/" + c.expectedJvm);
    }
}

TEST_F(Lookup, RelativeCustomJavaHomeGivesAbsoluteRecords)
{
    m_dir.file("jdk/lib/server/libjvm.so");
    // The record holds the relative home resolved against the current directory, m_dir, with its
    // trailing slash kept, hence "jdk//lib".
    m_properties.setCustomJavaHomePath("jdk/");
    m_properties.setCustomBinJvmDir("prefer_server");
    JVMChooser chooser(&m_properties);
    const Record record(chooser.getJvmFromCustomJavaHomePath());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getJvmPath(), m_dir.path() + "/jdk//lib/server/libjvm.so");
    EXPECT_EQ(record->getJavaHomePath(), m_dir.path() + "/jdk/");
}

TEST_F(Lookup, NoSettingsGiveNoCustomRecords)
{
    JVMChooser chooser(&m_properties);
    // With neither custom setting, both custom lookups return null instead of ending the launch.
    EXPECT_EQ(chooser.getJvmFromCustomJvmPath(), nullptr);
    EXPECT_EQ(chooser.getJvmFromCustomJavaHomePath(), nullptr);
}

TEST_F(Lookup, CustomJvmPathGivesTheThirdParentOfAFileAsJavaHome)
{
    m_dir.file("jdk/lib/server/libjvm.so");
    m_dir.file("jdk8/jre/lib/amd64/server/libjvm.so");
    m_dir.file("jre/lib/server/libjvm.so");
    m_dir.dir("folder");
    m_dir.link("links/a/b/libjvm.so", m_dir.at("jdk/lib/server/libjvm.so"));
    m_dir.link("dangling.so", m_dir.at("missing.so"));
    struct Case {
        const char* name;
        std::string path;
        std::string expectedHome;
    };
    // For a file, the Java home is the third parent of the path with no check of the layout, so
    // jdk8/jre/lib/amd64/server/libjvm.so gives jdk8/jre/lib. A link counts where it sits, not
    // where it points. A folder or dangling link is taken as the Java home itself.
    const Case cases[] = {
        {"lib layout", m_dir.at("jdk/lib/server/libjvm.so"), m_dir.at("jdk")},
        {"older layout, whatever it is", m_dir.at("jdk8/jre/lib/amd64/server/libjvm.so"), m_dir.at("jdk8/jre/lib")},
        {"relative path, stored absolute", "jre/lib/server/libjvm.so", m_dir.at("jre")},
        {"link to a file: parents of the link itself", m_dir.at("links/a/b/libjvm.so"), m_dir.at("links")},
        {"folder: the path itself", m_dir.at("folder"), m_dir.at("folder")},
        {"dangling link: the path itself", m_dir.at("dangling.so"), m_dir.at("dangling.so")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Properties properties;
        properties.setCustomJvmPath(c.path);
        // A relative setting is stored resolved against m_dir, and the record's library path is
        // that stored text.
        const std::string stored = c.path[0] == '/' ? c.path : m_dir.at(c.path);
        ASSERT_EQ(properties.getCustomJvmPath(), stored);
        JVMChooser chooser(&properties);
        const Record record(chooser.getJvmFromCustomJvmPath());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getJvmPath(), stored);
        EXPECT_EQ(record->getJavaHomePath(), c.expectedHome);
    }
}

TEST_F(Lookup, CustomJvmPathThatIsGoneEndsTheLaunch)
{
    const std::string library = m_dir.file("jdk/lib/server/libjvm.so");
    m_properties.setCustomJvmPath(library);
    // Removing the file after the setting is stored makes the lookup meet a path that is gone.
    std::filesystem::remove(library);
    const unit::ChildOutcome outcome = unit::runInChild([this] {
        JVMChooser chooser(&m_properties);
        chooser.getJvmFromCustomJvmPath();
    });
    EXPECT_TRUE(unit::endedWithError(outcome, unit::errorLine("This JVM file could not be found: " + library)));
}

TEST_F(Lookup, CustomJvmPathThatCannotBeExaminedShowsItsSentence)
{
    // The link itself is present, so the setting is stored; its target cannot be examined.
    const std::string loop = m_dir.link("loop.so", m_dir.at("loop.so"));
    m_properties.setCustomJvmPath(loop);
    ASSERT_EQ(m_properties.getCustomJvmPath(), loop);
    const unit::ChildOutcome outcome = unit::runInChild([this] {
        JVMChooser chooser(&m_properties);
        chooser.getJvmFromCustomJvmPath();
    });
    // A link to itself cannot be resolved, so the launch ends with the examination sentence rather
    // than the not-found one.
    EXPECT_TRUE(unit::endedWithError(outcome,
        unit::errorLine("Error while getting the JVM from the custom jvm path setting.")));
}

TEST_F(Lookup, EmbeddedRuntimeFolderBesideTheExecutable)
{
    struct Case {
        const char* name;
        std::vector<std::string> files; // below the runtime folder
        std::string expectedJvm;        // below the runtime folder; empty: no record
        std::string expectedHome;
    };
    // In the runtime folder, server is searched before client, each in lib before jre. A server
    // library under jre therefore wins over a client one under lib, and the Java home becomes the
    // jre subfolder.
    const Case cases[] = {
        {"server library", {"lib/server/libjvm.so"}, "lib/server/libjvm.so", ""},
        {"server before client", {"lib/client/libjvm.so", "jre/lib/server/libjvm.so"}, "jre/lib/server/libjvm.so",
            "jre"},
        {"client library only", {"lib/client/libjvm.so"}, "lib/client/libjvm.so", ""},
        {"no library: no runtime", {"lib/README"}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string runtime = dir.dir(unit::embeddedRuntimeName());
        for (const std::string& file : c.files) {
            dir.file(unit::embeddedRuntimeName() + "/" + file);
        }
        Properties properties;
        properties.setFullPathAndNameOfExe(dir.at("app"));
        JVMChooser chooser(&properties);
        const Record record(chooser.getEmbeddedJVM());
        // A runtime folder without a library gives null, unlike a missing runtime folder, which
        // ends the launch.
        if (c.expectedJvm.empty()) {
            EXPECT_EQ(record, nullptr);
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getJvmPath(), runtime + "/" + c.expectedJvm);
        EXPECT_EQ(record->getJavaHomePath(), c.expectedHome.empty() ? runtime : runtime + "/" + c.expectedHome);
    }
}

TEST_F(Lookup, EmbeddedRuntimeFolderReachedThroughLinks)
{
    m_dir.file("real/lib/server/libjvm.so");
    // The runtime folder may be a link; the record keeps the path through the link, m_runtime, not
    // its target.
    m_dir.link(unit::embeddedRuntimeName(), m_dir.at("real"));
    JVMChooser chooser(&m_properties);
    const Record linked(chooser.getEmbeddedJVM());
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->getJvmPath(), m_runtime + "/lib/server/libjvm.so");

    TempDir other;
    other.link(unit::embeddedRuntimeName() + "/lib/server/libjvm.so", other.at("missing.so"));
    Properties properties;
    properties.setFullPathAndNameOfExe(other.at("app"));
    JVMChooser danglingLibrary(&properties);
    const Record dangling(danglingLibrary.getEmbeddedJVM());
    ASSERT_NE(dangling, nullptr);
    EXPECT_EQ(dangling->getJvmPath(), other.at(unit::embeddedRuntimeName() + "/lib/server/libjvm.so"));
}

TEST_F(Lookup, EmbeddedRuntimeFolderThatIsNoFolderEndsTheLaunch)
{
    struct Case {
        const char* name;
        void (*make)(const TempDir& dir, const std::string& runtime);
    };
    // A missing entry, a regular file and a dangling link at the runtime's place all end the
    // launch, naming that place.
    const Case cases[] = {
        {"missing", [](const TempDir&, const std::string&) {}},
        {"regular file", [](const TempDir& dir, const std::string& runtime) { dir.file(runtime); }},
        {"dangling link", [](const TempDir& dir, const std::string& runtime) { dir.link(runtime, dir.at("gone")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir, unit::embeddedRuntimeName());
        Properties properties;
        properties.setFullPathAndNameOfExe(dir.at("app"));
        const unit::ChildOutcome outcome = unit::runInChild([&properties] {
            JVMChooser chooser(&properties);
            chooser.getEmbeddedJVM();
        });
        EXPECT_TRUE(unit::endedWithError(outcome,
            unit::errorLine("JVM embedded not found in " + dir.at(unit::embeddedRuntimeName()))));
    }
}

TEST_F(Lookup, EmbeddedRuntimeExaminationFailureShowsItsSentence)
{
    // The over-long folder name makes examining the runtime folder fail, which gives its own
    // sentence rather than the not-found one.
    m_properties.setFullPathAndNameOfExe(m_dir.at(std::string(300, 'n') + "/app"));
    const unit::ChildOutcome outcome = unit::runInChild([this] {
        JVMChooser chooser(&m_properties);
        chooser.getEmbeddedJVM();
    });
    EXPECT_TRUE(unit::endedWithError(outcome,
        unit::errorLine("Error while getting the JVM from the embedded jvm path setting")));
}

TEST_F(Lookup, JvmPathBeatsJavaHomeWhichBeatsTheRuntimeFolder)
{
    m_dir.file(unit::embeddedRuntimeName() + "/lib/server/libjvm.so");
    m_dir.file("jdk/lib/server/libjvm.so");
    m_dir.file("other/lib/server/libjvm.so");
    JVMChooser chooser(&m_properties);

    const Record embedded(chooser.getEmbeddedJVM());
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded->getJavaHomePath(), m_runtime);

    // The chooser reads the Properties through its pointer, so this later custom Java home already
    // wins over the runtime folder.
    m_properties.setCustomJavaHomePath("jdk");
    const Record home(chooser.getEmbeddedJVM());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->getJavaHomePath(), m_dir.at("jdk"));

    // A custom library path wins over both, and its Java home is its third parent, m_dir/other.
    m_properties.setCustomJvmPath(m_dir.at("other/lib/server/libjvm.so"));
    const Record library(chooser.getEmbeddedJVM());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->getJvmPath(), m_dir.at("other/lib/server/libjvm.so"));
    EXPECT_EQ(library->getJavaHomePath(), m_dir.at("other"));
}

TEST_F(Lookup, JvmPathIsUsedWithoutExaminingTheJavaHome)
{
    m_dir.file("other/lib/server/libjvm.so");
    m_dir.dir("empty-jdk");
    m_properties.setCustomJavaHomePath("empty-jdk");
    // Searching the empty Java home would end the launch, so a record here shows the library path
    // is used without looking at the home.
    m_properties.setCustomJvmPath(m_dir.at("other/lib/server/libjvm.so"));
    JVMChooser chooser(&m_properties);
    const Record record(chooser.getEmbeddedJVM());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getJvmPath(), m_dir.at("other/lib/server/libjvm.so"));
}

TEST_F(Lookup, ConfiguredRuntimeWithoutALibraryIsAnErrorEvenBesideAGoodRuntimeFolder)
{
    m_dir.file(unit::embeddedRuntimeName() + "/lib/server/libjvm.so");
    m_dir.dir("empty-jdk");
    // A configured home without a library ends the launch; getEmbeddedJVM does not fall back to
    // the good runtime folder.
    m_properties.setCustomJavaHomePath("empty-jdk");
    const unit::ChildOutcome outcome = unit::runInChild([this] {
        JVMChooser chooser(&m_properties);
        chooser.getEmbeddedJVM();
    });
    EXPECT_TRUE(unit::endedWithError(outcome,
        unit::errorLine("A JVM could not be found for Java home: " + m_dir.at("empty-jdk"))));
}

TEST_F(Lookup, RecordOfTheRuntimeFolderInOneLine)
{
    m_dir.file(unit::embeddedRuntimeName() + "/lib/server/libjvm.so");
    JVMChooser chooser(&m_properties);
    const Record record(chooser.getEmbeddedJVM());
    ASSERT_NE(record, nullptr);
    // The runtime record fills only the library path and Java home; the version fields and
    // m_jrePath stay empty.
    EXPECT_EQ(record->toString(),
        "m_jvmPath=" + m_runtime + "/lib/server/libjvm.so,m_javaBundle=,m_binJvmDir=,m_comparableVersion=,"
            "m_javaHomePath=" + m_runtime + ",m_version=,m_jrePath=,m_acceptable=true");
}

}
