/*
 * Builds a candidate's text dump, its sortable version key and the paths derived from its bundle
 * and home. The key is the padded version followed by one bundle mark and one JVM-type mark,
 * appended by the adjust methods in the order the chooser picks. The adjust methods must therefore
 * run after setComparableVersion and after the bundle and JVM type are set. Most methods run
 * inside reportingFailures, so an unexpected value ends the process with a message.
 */
#include "JVMInfo.h"

std::string JVMInfo::toString() const
{
    return "m_jvmPath=" + m_jvmPath
        + ",m_javaBundle=" + m_javaBundle
        + ",m_binJvmDir=" + m_binJvmDir
        + ",m_comparableVersion=" + m_comparableVersion
        + ",m_javaHomePath=" + m_javaHomePath
        + ",m_version=" + m_version
        + ",m_jrePath=" + m_jrePath
        + ",m_acceptable=" + (m_acceptable ? "true" : "false");
}

#include "ErrHandler.h"
#include "PathText.h"

#include <vector>

namespace {

// The grade of a desired setting against the record's own value: 3 required
// match, 2 preferred match, 1 preferred mismatch, 0 required mismatch.
int gradeOf(const std::string& desired, const std::string& own, const std::string& first, const std::string& second,
    const char* badSetting)
{
    const bool ownIsFirst = own == first;
    if (desired == "require_" + first) {
        return ownIsFirst ? 3 : 0;
    }
    // An empty desire counts as preferring the first value.
    if (desired == "prefer_" + first || desired.empty()) {
        return ownIsFirst ? 2 : 1;
    }
    if (desired == "prefer_" + second) {
        return ownIsFirst ? 1 : 2;
    }
    if (desired == "require_" + second) {
        return ownIsFirst ? 0 : 3;
    }
    // Any other text is a configuration error that ends the process with the given sentence.
    throw std::string(badSetting);
}

}

std::string JVMInfo::getComparableVersionUsingRegularVersion(const std::string& version)
{
    return ErrHandler::reportingFailures("Error while getting comparable JVM version using regular version.", [&] {
        std::vector<std::string> pieces;
        std::string piece;
        for (const char c : version) {
            // Both '.' and '_' separate pieces, and empty pieces from doubled separators are
            // dropped: "1.8.0_202" gives 1, 8, 0, 202.
            if (c == '.' || c == '_') {
                if (!piece.empty()) {
                    pieces.push_back(piece);
                }
                piece.clear();
            } else {
                piece += c;
            }
        }
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
        // Pads to four pieces with "0" and truncates beyond four, so "11" becomes 11, 0, 0, 0 and
        // "1.8.0.1.2" loses its last piece.
        pieces.resize(4, "0");
        std::string comparable;
        for (const std::string& component : pieces) {
            // Each piece is right-aligned in three columns. A longer piece is kept whole and
            // widens its column.
            if (component.size() < 3) {
                comparable.append(3 - component.size(), ' ');
            }
            comparable += component + ".";
        }
        return comparable;
    });
}

void JVMInfo::adjustComparableVersionForJavaBundle(std::string& desired)
{
    ErrHandler::reportingFailures("Error while adjusting the comparable Java version bundle.", [&] {
        if (m_javaBundle != "jre" && m_javaBundle != "sdk") {
            throw std::string("Java bundle must be set before adjusting comparable version");
        }
        const int grade = gradeOf(desired, m_javaBundle, "jre", "sdk", "Desired Java bundle settings are not correct.");
        // A required mismatch marks the candidate unacceptable and also appends B0, the lowest
        // grade.
        if (grade == 0) {
            m_acceptable = false;
        }
        // A jre record with desired "prefer_sdk" grades 1, giving for example "  1.  8.
        // 0.202.B1.".
        m_comparableVersion += "B" + std::to_string(grade) + ".";
    });
}

void JVMInfo::adjustComparableVersionForBinJvmDir(std::string& desired)
{
    ErrHandler::reportingFailures("Error while adjusting the comparable Java JVM directories.", [&] {
        if (m_binJvmDir != "client" && m_binJvmDir != "server") {
            throw std::string("Bin Jvm Dir must be set before adjusting the comparable version.");
        }
        const int grade = gradeOf(desired, m_binJvmDir, "client", "server", "Desired JVM settings are not correct.");
        if (grade == 0) {
            m_acceptable = false;
        }
        // A server record with desired "require_client" grades 0, becomes unacceptable and gets
        // "D0.".
        m_comparableVersion += "D" + std::to_string(grade) + ".";
    });
}

JVMInfo* JVMInfo::partialClone()
{
    try {
        // Copies only the home, bundle and version; the JVM type, paths, key and flag start fresh
        // for the caller to set. The caller owns the record.
        JVMInfo* clone = new JVMInfo();
        clone->m_javaHomePath = m_javaHomePath;
        clone->m_javaBundle = m_javaBundle;
        clone->m_version = m_version;
        return clone;
    } catch (...) {
        ErrHandler::severeError();
    }
}

std::string& JVMInfo::getJrePath()
{
    // The lambda returns a pointer because a deduced lambda return type would copy. Dereferencing
    // it gives the caller a reference to the cached member.
    return *ErrHandler::reportingFailures("Error while getting the JRE path.", [&] {
        // Computed once and cached; a bundle other than jre or sdk ends the process.
        if (m_jrePath.empty()) {
            if (m_javaBundle == "jre") {
                m_jrePath = m_javaHomePath + "\\bin\\";
            } else if (m_javaBundle == "sdk") {
                m_jrePath = m_javaHomePath + "\\jre\\bin\\";
            } else {
                throw std::string("Java home path must be determined before the JRE path can be determined.");
            }
        }
        return &m_jrePath;
    });
}

std::string JVMInfo::getJvmDLLPath(const std::string& jvmType)
{
    // Appends the type and library name to the JRE path: home H with bundle sdk and type server
    // gives H\jre\bin\server\jvm.dll.
    return ErrHandler::reportingFailures("Error while getting the jvm.dll path.",
        [&] { return getJrePath() + jvmType + "\\jvm.dll"; });
}

bool JVMInfo::existsJvmDLL(const std::string& jvmType)
{
    return ErrHandler::reportingFailures("Error while testing if JVM.DLL exists.",
        [&] { return PathText::entryExists(getJvmDLLPath(jvmType)); });
}
