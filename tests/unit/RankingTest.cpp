/*
 * Checks how JVMChooser and JVMInfo rank candidate runtimes. Each candidate's version becomes a
 * fixed-width comparable string, bundle and JVM-type marks are appended to it according to the
 * settings, and candidates are ordered by comparing those strings byte by byte. Further tests
 * cover dropping unacceptable candidates, version bounds in Properties, library path forms,
 * splitting one home into one candidate per JVM type, and picking a configured runtime. Calls that
 * end the process with an error run in a forked child through runInChild, and the child's standard
 * output is matched against errorLine.
 */
#include "JVMChooser.h"

#include "JVMInfo.h"
#include "Properties.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using unit::endedWithError;
using unit::errorLine;
using unit::runInChild;
using unit::TempDir;

// Builds a bare candidate record from home, bundle, JVM type and an optional version. No
// comparable version is set here, so tests that need one either set it directly or run
// determineVersions.
JVMInfo candidate(const std::string& home, const std::string& bundle, const std::string& type,
    const std::string& version = std::string())
{
    JVMInfo info;
    info.setJavaHomePath(home);
    info.setJavaBundle(bundle);
    info.setBinJvmDir(type);
    info.setVersion(version);
    return info;
}

TEST(ComparableVersion, PadsFourComponentsWithBlanks)
{
    struct Row {
        const char* name;
        std::string version;
        std::string comparable;
    };
    // Each component is right-aligned in a three-character field and followed by a dot, and
    // missing components become 0, so "11.0.2" gives " 11.  0.  2.  0.". Dots and underscores both
    // split components. Pieces past the fourth are dropped, and empty pieces from separator runs
    // are skipped. A component longer than three characters, such as "9-ea", is written whole
    // without padding.
    const std::vector<Row> rows = {
        {"update release", "1.8.0_202", "  1.  8.  0.202."},
        {"three components", "11.0.2", " 11.  0.  2.  0."},
        {"one component", "17", " 17.  0.  0.  0."},
        {"fifth piece ignored", "1.8.0_202.5", "  1.  8.  0.202."},
        {"fifth piece after underscore ignored", "1.8.0_202_01", "  1.  8.  0.202."},
        {"long component written whole", "9-ea", "9-ea.  0.  0.  0."},
        {"empty text", "", "  0.  0.  0.  0."},
        {"separator runs and ends give nothing", "._1..2__", "  1.  2.  0.  0."},
        {"long texts beyond 99 characters", std::string(60, '7') + "." + std::string(60, '8'),
            std::string(60, '7') + "." + std::string(60, '8') + ".  0.  0."},
    };
    JVMInfo info;
    for (const Row& row : rows) {
        EXPECT_EQ(info.getComparableVersionUsingRegularVersion(row.version), row.comparable) << row.name;
    }
}

TEST(ComparableVersion, SortsInNumericOrderUpToThreeDigits)
{
    JVMInfo info;
    // The padding makes byte order follow numbers: "  9." is smaller than " 11." because a blank
    // sorts before a digit.
    EXPECT_LT(info.getComparableVersionUsingRegularVersion("9.0.4"), info.getComparableVersionUsingRegularVersion("11.0.2"));
    EXPECT_LT(info.getComparableVersionUsingRegularVersion("1.8.0_99"), info.getComparableVersionUsingRegularVersion("1.8.0_202"));
}

// One setting and candidate-value pair, the mark the adjust call appends, and whether the
// candidate stays acceptable afterwards.
struct GradeRow {
    const char* desired;
    const char* own;
    const char* mark; // what is appended; null when the setting is refused
    bool acceptable;
};

TEST(PreferenceMarks, JavaBundleGrades)
{
    // Grades: 3 for a required match, 2 for a preferred match, 1 for a preferred mismatch, and 0
    // for a required mismatch, which also makes the candidate unacceptable. An empty setting
    // grades like prefer_jre.
    const std::vector<GradeRow> rows = {
        {"require_jre", "jre", "B3.", true}, {"require_jre", "sdk", "B0.", false},
        {"prefer_jre", "jre", "B2.", true}, {"prefer_jre", "sdk", "B1.", true},
        {"", "jre", "B2.", true}, {"", "sdk", "B1.", true},
        {"prefer_sdk", "jre", "B1.", true}, {"prefer_sdk", "sdk", "B2.", true},
        {"require_sdk", "jre", "B0.", false}, {"require_sdk", "sdk", "B3.", true},
    };
    for (const GradeRow& row : rows) {
        JVMInfo info = candidate("/j", row.own, "server");
        // A placeholder prefix shows that the mark is appended after existing text rather than
        // replacing it.
        info.setComparableVersion("V.");
        std::string desired = row.desired;
        info.adjustComparableVersionForJavaBundle(desired);
        EXPECT_EQ(info.getComparableVersion(), std::string("V.") + row.mark) << row.desired << " on " << row.own;
        EXPECT_EQ(info.isAcceptable(), row.acceptable) << row.desired << " on " << row.own;
    }
}

TEST(PreferenceMarks, JvmTypeGrades)
{
    // The same grades apply to the JVM type with D marks, and an empty setting grades like
    // prefer_client. No prefix is set, so the comparable version holds only the mark.
    const std::vector<GradeRow> rows = {
        {"require_client", "client", "D3.", true}, {"require_client", "server", "D0.", false},
        {"prefer_client", "client", "D2.", true}, {"prefer_client", "server", "D1.", true},
        {"", "client", "D2.", true}, {"", "server", "D1.", true},
        {"prefer_server", "client", "D1.", true}, {"prefer_server", "server", "D2.", true},
        {"require_server", "client", "D0.", false}, {"require_server", "server", "D3.", true},
    };
    for (const GradeRow& row : rows) {
        JVMInfo info = candidate("/j", "jre", row.own);
        std::string desired = row.desired;
        info.adjustComparableVersionForBinJvmDir(desired);
        EXPECT_EQ(info.getComparableVersion(), row.mark) << row.desired << " on " << row.own;
        EXPECT_EQ(info.isAcceptable(), row.acceptable) << row.desired << " on " << row.own;
    }
}

TEST(PreferenceMarks, RefusedSettingsEndTheProcess)
{
    struct Row {
        const char* name;
        JVMInfo info;
        bool bundle;
        const char* desired;
        const char* message;
    };
    // Settings are matched exactly, so "JRE" or "Server" in another case is refused. A record
    // whose own bundle or type is empty also ends the process, with its own message.
    const std::vector<Row> rows = {
        {"bundle compared exactly", candidate("/j", "jre", "server"), true, "JRE",
            "Desired Java bundle settings are not correct."},
        {"bundle of the record unset", candidate("/j", "", "server"), true, "",
            "Java bundle must be set before adjusting comparable version"},
        {"type compared exactly", candidate("/j", "jre", "server"), false, "Server",
            "Desired JVM settings are not correct."},
        {"type of the record unset", candidate("/j", "jre", ""), false, "",
            "Bin Jvm Dir must be set before adjusting the comparable version."},
    };
    for (const Row& row : rows) {
        // A copy is needed because the rows are const and the adjust calls change the record.
        JVMInfo info = row.info;
        std::string desired = row.desired;
        EXPECT_TRUE(endedWithError(runInChild([&] {
            if (row.bundle) {
                info.adjustComparableVersionForJavaBundle(desired);
            } else {
                info.adjustComparableVersionForBinJvmDir(desired);
            }
        }), errorLine(row.message))) << row.name;
    }
}

TEST(DetermineVersions, OrdersTheMarksBySettings)
{
    struct Row {
        const char* name;
        const char* bundle;
        const char* type;
        const char* comparable;
    };
    // The candidate: 1.8.0_202, "jre", "server".
    const std::vector<Row> rows = {
        {"both settings empty: bundle first", "", "", "  1.  8.  0.202.B2.D1."},
        {"type setting alone: type first", "", "prefer_server", "  1.  8.  0.202.D2.B2."},
        {"required bundle: bundle first", "jre", "require_server", "  1.  8.  0.202.B3.D3."},
        {"preferred bundle, type not required: bundle first", "prefer_sdk", "prefer_server", "  1.  8.  0.202.B1.D2."},
        {"preferred bundle, type required: type first", "prefer_sdk", "server", "  1.  8.  0.202.D3.B1."},
    };
    for (const Row& row : rows) {
        Properties settings;
        settings.setCustomJavaBundle(row.bundle);
        settings.setCustomBinJvmDir(row.type);
        // Version 1.8.0_202 supplies the prefix "  1.  8.  0.202." to which the marks are
        // appended.
        std::vector<JVMInfo> list = {candidate("/j", "jre", "server", "1.8.0_202")};
        JVMChooser(&settings).determineVersions(&list);
        EXPECT_EQ(list[0].getComparableVersion(), row.comparable) << row.name;
    }
}

TEST(DetermineVersions, VersionBoundsMakeCandidatesUnacceptable)
{
    struct Row {
        const char* name;
        const char* min;
        const char* max;
        const char* version;
        bool acceptable;
    };
    // Bounds are compared in comparable form. A max of "1.8" becomes "  1.  8.  0.  0.", so
    // 1.8.0_202 lies above it. Empty bounds admit every version, and a version equal to both
    // bounds passes both.
    const std::vector<Row> rows = {
        {"no bounds", "", "", "1.8.0_202", true},
        {"within both", "1.8", "11", "1.8.0_202", true},
        {"update above a bound without one", "", "1.8", "1.8.0_202", false},
        {"below the minimum", "11", "", "1.8.0_202", false},
        {"equal to both", "17", "17", "17", true},
    };
    for (const Row& row : rows) {
        Properties settings;
        settings.setMinJavaVersion(row.min);
        settings.setMaxJavaVersion(row.max);
        std::vector<JVMInfo> list = {candidate("/j", "jre", "server", row.version)};
        JVMChooser(&settings).determineVersions(&list);
        EXPECT_EQ(list[0].isAcceptable(), row.acceptable) << row.name;
    }
}

TEST(RemoveUnacceptableJVMs, KeepsTheOthersInOrder)
{
    Properties settings;
    std::vector<JVMInfo> list = {candidate("/a", "jre", "server"), candidate("/b", "jre", "server"),
        candidate("/c", "jre", "server"), candidate("/d", "jre", "server")};
    // Only the acceptable flag decides removal; the survivors keep their relative order.
    list[0].setAcceptable(false);
    list[2].setAcceptable(false);
    JVMChooser(&settings).removeUnacceptableJVMs(&list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].getJavaHomePath(), "/b");
    EXPECT_EQ(list[1].getJavaHomePath(), "/d");
}

TEST(RemoveUnacceptableJVMs, RequiredMismatchRemovesTheCandidate)
{
    Properties settings;
    settings.setCustomBinJvmDir("require_client");
    std::vector<JVMInfo> list = {candidate("/a", "jre", "server", "17"), candidate("/b", "jre", "client", "17")};
    JVMChooser chooser(&settings);
    // determineVersions must run first because it sets the flags that removeUnacceptableJVMs
    // reads. Here /a is a server under require_client, so it gets D0 and is dropped.
    chooser.determineVersions(&list);
    chooser.removeUnacceptableJVMs(&list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].getJavaHomePath(), "/b");
}

TEST(IsFirstJvmBetter, ComparesComparableVersionsAsBytes)
{
    struct Row {
        const char* first;
        const char* second;
        bool better;
    };
    // isFirstJvmBetter is true exactly when the first string is byte-wise smaller. Equal strings
    // give false, and a string that is a prefix of the other counts as smaller.
    const std::vector<Row> rows = {
        {"  9.  0.  4.  0.B2.D2.", " 11.  0.  2.  0.B2.D2.", true},
        {" 11.  0.  2.  0.B2.D2.", "  9.  0.  4.  0.B2.D2.", false},
        {"  1.  8.  0.202.D2.B2.", "  1.  8.  0.202.D2.B2.", false},
        {"  1.  8.  0.202.", "  1.  8.  0.202.D1.", true},
    };
    for (const Row& row : rows) {
        JVMInfo first;
        JVMInfo second;
        first.setComparableVersion(row.first);
        second.setComparableVersion(row.second);
        EXPECT_EQ(isFirstJvmBetter(first, second), row.better) << row.first << " vs " << row.second;
    }
}

TEST(CandidateLibraries, JrePathAndLibraryPathUseTheirFixedForms)
{
    JVMInfo jre = candidate("/opt/j", "jre", "");
    // Library paths are joined with backslashes on every host. A jre bundle gives
    // home\bin\<type>\jvm.dll, and an sdk bundle's JRE path adds jre\bin\.
    EXPECT_EQ(jre.getJvmDLLPath("server"), "/opt/j\\bin\\server\\jvm.dll");
    JVMInfo sdk = candidate("/opt/j", "sdk", "");
    EXPECT_EQ(sdk.getJrePath(), "/opt/j\\jre\\bin\\");
    // Once computed, the path stays, whatever changes later.
    sdk.setJavaBundle("jre");
    sdk.setJavaHomePath("/elsewhere");
    EXPECT_EQ(sdk.getJrePath(), "/opt/j\\jre\\bin\\");

    JVMInfo unset = candidate("/opt/j", "", "");
    // An empty bundle ends the process with this message when the JRE path is requested.
    EXPECT_TRUE(endedWithError(runInChild([&] { unset.getJrePath(); }),
        errorLine("Java home path must be determined before the JRE path can be determined.")));
}

TEST(CandidateLibraries, PartialCloneCopiesHomeBundleAndVersionOnly)
{
    JVMInfo source = candidate("/opt/j", "sdk", "server", "17");
    source.setJvmPath("/opt/j/lib/server/libjvm.so");
    source.setComparableVersion("x");
    source.setAcceptable(false);
    // Only home, bundle and version carry over. The JVM path, type and comparable version come
    // back empty, and the acceptable flag returns to true even though the source had it false.
    std::unique_ptr<JVMInfo> clone(source.partialClone());
    EXPECT_EQ(clone->toString(),
        "m_jvmPath=,m_javaBundle=sdk,m_binJvmDir=,m_comparableVersion=,m_javaHomePath=/opt/j,m_version=17,"
        "m_jrePath=,m_acceptable=true");
}

TEST(BreakoutBinJvmDirs, GivesEachCandidateOneJvmType)
{
    TempDir dir;
    // Candidate library names carry backslashes, so each is one file beside the home.
    const std::string a = dir.at("A");
    const std::string b = dir.at("B");
    const std::string c = dir.at("C");
    dir.file("A\\bin\\client\\jvm.dll");
    dir.file("A\\bin\\server\\jvm.dll");
    dir.file("B\\bin\\client\\jvm.dll");
    Properties settings;
    std::vector<JVMInfo> list = {candidate(a, "jre", ""), candidate(b, "jre", ""), candidate(c, "jre", "")};
    JVMChooser(&settings).breakoutBinJvmDirs(&list);
    // A, which has both libraries, keeps its place with client, and its server form is appended at
    // the end. B has only client, and C, with no library, is dropped, so the list stays at three.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].getJavaHomePath(), a);
    EXPECT_EQ(list[0].getBinJvmDir(), "client");
    EXPECT_EQ(list[0].getJvmPath(), a + "\\bin\\client\\jvm.dll");
    EXPECT_EQ(list[1].getJavaHomePath(), b);
    EXPECT_EQ(list[1].getBinJvmDir(), "client");
    EXPECT_EQ(list[2].getJavaHomePath(), a);
    EXPECT_EQ(list[2].getBinJvmDir(), "server");
    EXPECT_EQ(list[2].getJvmPath(), a + "\\bin\\server\\jvm.dll");
    // existsJvmDLL looks for the named type's library under the record's home: A has a server
    // library and B does not.
    EXPECT_TRUE(list[0].existsJvmDLL("server"));
    EXPECT_FALSE(list[1].existsJvmDLL("server"));
}

TEST(GetBestJVM, ConfiguredRuntimeComesFirst)
{
    TempDir dir;
    const std::string library = dir.file("jdk/lib/server/libjvm.so");
    unit::CurrentDir inside(dir.path());

    Properties byLibrary;
    // From a library path, the home is taken as the folder three levels up; from a home, the
    // library is found at lib/server/libjvm.so below it.
    byLibrary.setCustomJvmPath(library);
    std::unique_ptr<JVMInfo> fromLibrary(JVMChooser(&byLibrary).getBestJVM());
    EXPECT_EQ(fromLibrary->getJvmPath(), library);
    EXPECT_EQ(fromLibrary->getJavaHomePath(), dir.at("jdk"));

    Properties byHome;
    byHome.setCustomJavaHomePath(dir.at("jdk"));
    std::unique_ptr<JVMInfo> fromHome(JVMChooser(&byHome).getBestJVM());
    EXPECT_EQ(fromHome->getJvmPath(), library);
}

TEST(GetBestJVM, WithoutConfiguredRuntimeFindsNoCandidate)
{
    Properties settings;
    // With no runtime configured in the settings, the chooser finds no candidate and the process
    // ends with this message.
    EXPECT_TRUE(endedWithError(runInChild([&] { JVMChooser(&settings).getBestJVM(); }),
        errorLine("No acceptable JVMs were found.")));
}

TEST(VersionBounds, CompareComparableForms)
{
    struct Row {
        const char* name;
        const char* bound;
        const char* version;
        bool notAboveMax;
        bool notBelowMin;
    };
    // Each row uses the same text for both bounds, so one version is checked against a max and a
    // min of equal value.
    const std::vector<Row> rows = {
        {"empty bound admits all", "", "1.8.0_202", true, true},
        {"update above its family", "1.8", "1.8.0_202", false, true},
        {"equal", "11.0.2", "11.0.2", true, true},
        {"lower", "17", "11", true, false},
        {"higher", "11", "17", false, true},
    };
    for (const Row& row : rows) {
        Properties settings;
        settings.setMaxJavaVersion(row.bound);
        settings.setMinJavaVersion(row.bound);
        EXPECT_EQ(settings.isVersionLessThanEqualMax(row.version), row.notAboveMax) << row.name;
        EXPECT_EQ(settings.isVersionGreaterThanEqualMin(row.version), row.notBelowMin) << row.name;
    }
}

}
