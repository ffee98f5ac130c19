/*
 * Expands "${NAME}" references in configuration text into values from the Properties model, the
 * chosen runtime or the environment. resolvePropertyVariables finds each reference, passes its
 * "${NAME" text to getValueFromVariable and splices the answer in. The two contains methods use
 * the same "${" … "}" scan to tell whether a line has a reference and whether one names the Java
 * home. Each method reports an exception through ErrHandler::severeError.
 */
#include "PropertyValueVariables.h"

#include "ErrHandler.h"
#include "JVMInfo.h"
#include "LocalUtilities.h"
#include "Properties.h"

#include <cstdlib>

// Names are compared whole and case-sensitively with the text after "${". An unknown name expands
// to empty text.
const std::string PropertyValueVariables::FOUND_JAVA_HOME = "FOUND_JAVA_HOME";
const std::string PropertyValueVariables::SELF_HOME = "SELF_HOME";
const std::string PropertyValueVariables::FOUND_EXE_FOLDER = "FOUND_EXE_FOLDER";
const std::string PropertyValueVariables::CALLER_DIR = "CALLER_DIR";
const std::string PropertyValueVariables::EXE_BITNESS = "EXE_BITNESS";
const std::string PropertyValueVariables::OS_BITNESS = "OS_BITNESS";

namespace {
const char* const OPENER = "${";
// A name that begins with "env." reads the environment variable named by the rest. For example,
// "env.HOME" reads HOME.
const std::string ENV_PREFIX = "env.";
}

PropertyValueVariables::PropertyValueVariables(Properties* properties)
    : m_properties(properties)
{
}

std::string PropertyValueVariables::getValueFromVariable(const std::string& reference)
{
    try {
        // The reference still starts with "${" and stops before the "}", so "${SELF_HOME" gives
        // "SELF_HOME". Anything shorter gives an empty name, which matches nothing.
        const std::string name = reference.size() > 2 ? reference.substr(2) : std::string();
        if (name == FOUND_JAVA_HOME) {
            JVMInfo* runtime = m_properties->getBestJvmInfo();
            return runtime == nullptr ? std::string() : runtime->getJavaHomePath();
        }
        if (name.compare(0, ENV_PREFIX.size(), ENV_PREFIX) == 0) {
            const char* value = std::getenv(name.c_str() + ENV_PREFIX.size());
            return value == nullptr ? std::string() : std::string(value);
        }
        if (name == SELF_HOME) {
            return m_properties->getSelfHomePath();
        }
        if (name == FOUND_EXE_FOLDER) {
            // The executable's folder: its path up to the last "/", which stays when it
            // is the root itself.
            const std::string& exe = m_properties->getFullPathAndNameOfExe();
            const std::string::size_type slash = exe.rfind('/');
            // "/opt/app/launcher" gives "/opt/app", "/launcher" gives "/", and a path without "/"
            // is returned whole.
            return slash == std::string::npos ? exe : exe.substr(0, slash == 0 ? 1 : slash);
        }
        if (name == CALLER_DIR) {
            return m_properties->getCallerDir();
        }
        if (name == EXE_BITNESS) {
            return m_properties->getExeBitness();
        }
        if (name == OS_BITNESS) {
            return m_properties->getOperatingSystemBitness();
        }
        return std::string();
    } catch (...) {
        ErrHandler::severeError("Error getting value from property variable.");
    }
}

std::string& PropertyValueVariables::resolvePropertyVariables(std::string& line)
{
    try {
        // Built into a new text rather than replaced in place, so a line with many
        // references costs linear time. Inserted values are never scanned again.
        std::string expanded;
        std::string::size_type scan = 0;
        for (;;) {
            const std::string::size_type open = line.find(OPENER, scan);
            if (open == std::string::npos) {
                break;
            }
            // The "}" is searched for only after the "${". When none is left, the rest of the line
            // is kept as it is, "${" included.
            const std::string::size_type close = line.find('}', open + 2);
            if (close == std::string::npos) {
                break;
            }
            // For "a${SELF_HOME}/b", open is 1 and close is 12; "a" is copied, "${SELF_HOME" is
            // expanded, and scan moves to 13, so "/b" is appended after the loop.
            std::string reference = line.substr(open, close - open);
            expanded.append(line, scan, open - scan);
            expanded += getValueFromVariable(LocalUtilities::trim(reference));
            scan = close + 1;
        }
        // Every expanded reference moves scan past 0, so 0 means the line is returned untouched.
        if (scan == 0) {
            return line;
        }
        expanded.append(line, scan, std::string::npos);
        line.swap(expanded);
        return line;
    } catch (...) {
        ErrHandler::severeError("Error resolving property variables.");
    }
}

bool PropertyValueVariables::containsPropertyVariables(const std::string& line)
{
    const std::string::size_type open = line.find(OPENER);
    // Only the first "${" is checked, which is enough to tell whether resolvePropertyVariables
    // expands at least one reference.
    return open != std::string::npos && line.find('}', open + 2) != std::string::npos;
}

bool PropertyValueVariables::containsLatePropertyVariables(const std::string& line)
{
    try {
        std::string::size_type scan = 0;
        for (;;) {
            const std::string::size_type open = line.find(OPENER, scan);
            if (open == std::string::npos) {
                return false;
            }
            const std::string::size_type close = line.find('}', open + 2);
            if (close == std::string::npos) {
                return false;
            }
            // The name between "${" and "}" is trimmed before it is compared, so spaces around it
            // still match.
            std::string name = line.substr(open + 2, close - open - 2);
            if (LocalUtilities::trim(name) == FOUND_JAVA_HOME) {
                return true;
            }
            scan = close;
        }
    } catch (...) {
        ErrHandler::severeError("Error while determining if property contains late variables.");
    }
}
