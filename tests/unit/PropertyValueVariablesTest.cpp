/*
 * Unit tests that pin down how PropertyValueVariables expands "${...}" references in property
 * lines, using a fixture whose Properties describe an executable path, a caller folder and a
 * chosen runtime. Each test builds a fresh PropertyValueVariables over the fixture's Properties,
 * so values set on the fixture before a call are the ones seen. Table-driven cases cover full
 * expansion, the executable folder, the lookup of one reference, and the two checks that detect
 * references and late references.
 */
#include "PropertyValueVariables.h"

#include "JVMInfo.h"
#include "Properties.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A model for the executable /opt/app/launcher, started from /home/user, whose
// chosen runtime has the Java home /opt/jdk.
class Variables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The runtime is handed to the properties by address below, so later changes to m_runtime
        // also show up in expansions.
        m_runtime.setJavaHomePath("/opt/jdk");
        m_properties.setFullPathAndNameOfExe("/opt/app/launcher");
        m_properties.setCallerDir("/home/user");
        m_properties.setBestJvmInfo(&m_runtime);
    }

    // Builds a new PropertyValueVariables on every call and checks that the returned reference is
    // the argument itself, that is, expansion rewrites the string in place.
    std::string expand(const std::string& line)
    {
        PropertyValueVariables variables(&m_properties);
        std::string text = line;
        std::string& result = variables.resolvePropertyVariables(text);
        EXPECT_EQ(&result, &text) << "expands in place";
        return text;
    }

    JVMInfo m_runtime;
    Properties m_properties;
};

TEST_F(Variables, ExpansionReplacesEachReferenceByItsValue)
{
    // Sets the named environment variables, or clears one with nullptr, for the cases below;
    // LAUNCHER_UNIT_REF holds reference text to show that inserted values are not scanned again.
    unit::EnvVar set("LAUNCHER_UNIT_SET", "value");
    unit::EnvVar unset("LAUNCHER_UNIT_UNSET", nullptr);
    unit::EnvVar reference("LAUNCHER_UNIT_REF", "${SELF_HOME}");
    struct Case {
        const char* name;
        std::string line;
        std::string expected;
    };
    // Worked case: in "${${SELF_HOME}}" the reference runs from the first opener to the first
    // closing brace, so its name is "${SELF_HOME", which is unknown and becomes empty, leaving
    // only the last "}". A blank right after "${" stays part of the name, while one before "}" is
    // dropped.
    const Case cases[] = {
        {"executable folder", "kavri.splash=${SELF_HOME}/splash.png", "kavri.splash=/opt/app/splash.png"},
        {"caller folder", "-Dstart=${CALLER_DIR}", "-Dstart=/home/user"},
        {"executable folder from the executable path", "${FOUND_EXE_FOLDER}", "/opt/app"},
        {"Java home of the chosen runtime", "${FOUND_JAVA_HOME}/lib", "/opt/jdk/lib"},
        {"bitness texts are empty", "[${EXE_BITNESS}][${OS_BITNESS}]", "[][]"},
        {"set environment variable", "x=${env.LAUNCHER_UNIT_SET}", "x=value"},
        {"unset environment variable", "x=${env.LAUNCHER_UNIT_UNSET}", "x="},
        {"unknown name", "x=${OTHER}", "x="},
        {"names are case-sensitive", "x=${self_home}", "x="},
        {"blank after the opener belongs to the name", "x=${ SELF_HOME}", "x="},
        {"blank before the closing brace is ignored", "x=${SELF_HOME }", "x=/opt/app"},
        {"empty name", "x=${}", "x="},
        {"two references side by side", "${SELF_HOME}${CALLER_DIR}", "/opt/app/home/user"},
        {"dollar and brace apart are plain text", "a$b{c}d", "a$b{c}d"},
        {"opener without a closing brace stays", "x=${SELF_HOME", "x=${SELF_HOME"},
        {"rest after an unclosed opener stays", "${CALLER_DIR}/${SELF_HOME", "/home/user/${SELF_HOME"},
        {"reference ends at the first closing brace", "${${SELF_HOME}}", "}"},
        {"inserted text is not expanded again", "kavri.splash=${env.LAUNCHER_UNIT_REF}", "kavri.splash=${SELF_HOME}"},
        {"no reference", "kavri.main.class=Main", "kavri.main.class=Main"},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case name, since all cases share one test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expand(c.line), c.expected);
    }
}

TEST_F(Variables, FoundJavaHomeIsEmptyWithoutAChosenRuntime)
{
    // With no chosen runtime the Java home expands to nothing, leaving only the text after the
    // reference.
    m_properties.setBestJvmInfo(nullptr);
    EXPECT_EQ(expand("${FOUND_JAVA_HOME}/lib"), "/lib");
}

TEST_F(Variables, ValuesAreReadAtTheMomentOfExpansion)
{
    EXPECT_EQ(expand("${SELF_HOME}"), "/opt/app");
    // Changing the executable path and the runtime's home after a first expansion must change the
    // next one, so values are not kept between expansions.
    m_properties.setFullPathAndNameOfExe("/srv/other/launcher");
    m_runtime.setJavaHomePath("/opt/jdk17");
    EXPECT_EQ(expand("${SELF_HOME}|${FOUND_EXE_FOLDER}|${FOUND_JAVA_HOME}"), "/srv/other|/srv/other|/opt/jdk17");
}

TEST_F(Variables, ExecutableFolderIsThePathUpToItsLastSlash)
{
    struct Case {
        const char* name;
        std::string exe;
        std::string expected;
    };
    // The folder is the text before the last slash, except for a file in the root, where the slash
    // itself is kept; a path with no slash is returned whole.
    const Case cases[] = {
        {"executable in a folder", "/opt/app/launcher", "/opt/app"},
        {"executable directly in the root", "/launcher", "/"},
        {"executable two levels down", "/a/b/launcher", "/a/b"},
        {"path without a slash", "launcher", "launcher"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_properties.setFullPathAndNameOfExe(c.exe);
        EXPECT_EQ(expand("${FOUND_EXE_FOLDER}"), c.expected);
    }
}

TEST_F(Variables, GetValueFromVariableTakesTheReferenceWithoutItsClosingBrace)
{
    PropertyValueVariables variables(&m_properties);
    struct Case {
        const char* name;
        std::string reference;
        std::string expected;
    };
    // The argument includes the "${" opener but not the closing brace; "${env." names an empty
    // variable and yields empty text.
    const Case cases[] = {
        {"executable folder", "${SELF_HOME", "/opt/app"},
        {"Java home", "${FOUND_JAVA_HOME", "/opt/jdk"},
        {"environment prefix alone names no variable", "${env.", ""},
        {"opener only", "${", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(variables.getValueFromVariable(c.reference), c.expected);
    }
}

TEST_F(Variables, ContainsPropertyVariablesNeedsAnOpenerAndALaterClosingBrace)
{
    PropertyValueVariables variables(&m_properties);
    struct Case {
        const char* name;
        std::string line;
        bool expected;
    };
    // Only an opener followed somewhere later by "}" counts; the name and any text in between do
    // not matter, as "${a and then } later" shows.
    const Case cases[] = {
        {"known variable", "x=${SELF_HOME}", true},
        {"unknown name counts too", "x=${OTHER}", true},
        {"empty reference", "${}", true},
        {"closing brace far behind", "${a and then } later", true},
        {"no closing brace", "x=${SELF_HOME", false},
        {"closing brace only before the opener", "}x${a", false},
        {"dollar and brace apart", "a$b{c}d", false},
        {"no reference at all", "kavri.main.class=Main", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(variables.containsPropertyVariables(c.line), c.expected);
    }
}

TEST_F(Variables, ContainsLatePropertyVariablesLooksForTheFoundJavaHome)
{
    PropertyValueVariables variables(&m_properties);
    struct Case {
        const char* name;
        std::string line;
        bool expected;
    };
    // Blanks inside the braces are allowed on either side, but an env. prefix, other case, a
    // missing brace, or a reference whose first opener runs over a second one all give false.
    const Case cases[] = {
        {"plain reference", "x=${FOUND_JAVA_HOME}", true},
        {"blanks on both sides", "x=${ FOUND_JAVA_HOME }", true},
        {"blank after the opener", "x=${ FOUND_JAVA_HOME}", true},
        {"after an early reference", "${SELF_HOME}/${FOUND_JAVA_HOME}", true},
        {"early reference only", "x=${SELF_HOME}", false},
        {"environment variable of that name", "x=${env.FOUND_JAVA_HOME}", false},
        {"different case", "x=${found_java_home}", false},
        {"unclosed reference", "x=${FOUND_JAVA_HOME", false},
        {"reference running over a second opener", "${SELF_HOME ${FOUND_JAVA_HOME}", false},
        {"name as plain text", "FOUND_JAVA_HOME", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(variables.containsLatePropertyVariables(c.line), c.expected);
    }
}

TEST_F(Variables, BlankAfterTheOpenerMakesALateLineThatExpandsToNothing)
{
    PropertyValueVariables variables(&m_properties);
    // The late check accepts the blank after the opener while expansion keeps it in the name, so
    // this line counts as late yet expands to "x=".
    EXPECT_TRUE(variables.containsLatePropertyVariables("x=${ FOUND_JAVA_HOME}"));
    EXPECT_EQ(expand("x=${ FOUND_JAVA_HOME}"), "x=");
}

}
