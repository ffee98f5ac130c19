/*
 * Locates the JVM library to load, wrapping each lookup in ErrHandler::reportingFailures so that a
 * thrown message or any other failure is shown and ends the process instead of reaching the
 * caller. getEmbeddedJVM tries the configured JVM path, then the configured Java home, then the
 * pointer-width runtime folder next to the executable; each source returns a new JVMInfo owned by
 * the caller. getBestJVM ranks a candidate list through getAllJVMs, breakoutBinJvmDirs,
 * determineVersions and removeUnacceptableJVMs. They run in that order because each step relies on
 * fields the previous one set.
 */
#include "JVMChooser.h"

#include "ErrHandler.h"
#include "JVMInfo.h"
#include "LocalUtilities.h"
#include "PathText.h"
#include "Properties.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Chosen from pointer width at compile time: 8-byte pointers select /jre64, anything else /jre32.
const char* const EMBEDDED_JVM_DIR = sizeof(void*) == 8 ? "/jre64" : "/jre32";

}

JVMChooser::JVMChooser(Properties* properties)
    : m_properties(properties)
{
}

JVMInfo* JVMChooser::getJvm(const std::string& javaHome, const std::string& jvmType)
{
    return ErrHandler::reportingFailures("Error while getting the JVM from the Java home path and JVM type.", [&]() -> JVMInfo* {
        // Tries home/lib/<type>/libjvm.so, then the same under home/jre. With home /opt/j and type
        // server, that is /opt/j/lib/server/libjvm.so and then /opt/j/jre/lib/server/libjvm.so.
        // The recorded Java home is whichever folder matched, and the result is null when neither
        // exists.
        for (const std::string& home : {javaHome, javaHome + "/jre"}) {
            const std::string library = home + "/lib/" + jvmType + "/libjvm.so";
            if (PathText::entryExists(library)) {
                JVMInfo* info = new JVMInfo();
                info->setJvmPath(library);
                info->setJavaHomePath(home);
                return info;
            }
        }
        return nullptr;
    });
}

JVMInfo* JVMChooser::getJvmFromCustomJavaHomePath()
{
    return ErrHandler::reportingFailures("Error while getting the JVM from the custom Java path setting.", [&]() -> JVMInfo* {
        const std::string home = m_properties->getCustomJavaHomePath();
        // An empty setting yields null so the caller moves on to its next source.
        if (home.empty()) {
            return nullptr;
        }
        const std::string& type = m_properties->getCustomBinJvmDir();
        std::vector<std::string> folders;
        std::string message = "A JVM could not be found for Java home: ";
        // The two require settings search a single folder and name it in the error. Prefer-server
        // tries server first. Any other value, empty included, tries client first.
        if (type == Properties::REQUIRE_SERVER_BIN_JVM_DIR) {
            folders = {Properties::SERVER_BIN_JVM_DIR};
            message = "The server JVM could not be found for Java home: ";
        } else if (type == Properties::REQUIRE_CLIENT_BIN_JVM_DIR) {
            folders = {Properties::CLIENT_BIN_JVM_DIR};
            message = "The client JVM could not be found for Java home: ";
        } else if (type == Properties::PREFER_SERVER_BIN_JVM_DIR) {
            folders = {Properties::SERVER_BIN_JVM_DIR, Properties::CLIENT_BIN_JVM_DIR};
        } else {
            folders = {Properties::CLIENT_BIN_JVM_DIR, Properties::SERVER_BIN_JVM_DIR};
        }
        for (const std::string& folder : folders) {
            if (JVMInfo* info = getJvm(home, folder)) {
                return info;
            }
        }
        // Reached only when no listed folder holds the library. A configured home that yields
        // nothing ends the launch with this message rather than falling back to the embedded
        // folder.
        throw message + home;
    });
}

JVMInfo* JVMChooser::getJvmFromCustomJvmPath()
{
    return ErrHandler::reportingFailures("Error while getting the JVM from the custom jvm path setting.", [&]() -> JVMInfo* {
        const std::string path = m_properties->getCustomJvmPath();
        if (path.empty()) {
            return nullptr;
        }
        // A configured path that does not exist is an error, not a fall-through to the next
        // source.
        if (!PathText::entryExists(path)) {
            throw "This JVM file could not be found: " + path;
        }
        // The caller owns the record once it is returned.
        auto info = std::make_unique<JVMInfo>();
        info->setJvmPath(path);
        // For a library file, the Java home is taken three parent steps up. A directory is taken
        // as the home itself.
        if (fs::is_regular_file(fs::path(path))) {
            info->setJavaHomePath(PathText::parent(PathText::parent(PathText::parent(path))));
        } else {
            info->setJavaHomePath(path);
        }
        return info.release();
    });
}

std::string JVMChooser::getEmbeddedJvmDir()
{
    // The folder that holds the executable, plus the pointer-width suffix.
    return LocalUtilities::convertUTF8ToWideString(PathText::parent(m_properties->getFullPathAndNameOfExe()))
        + EMBEDDED_JVM_DIR;
}

JVMInfo* JVMChooser::getEmbeddedJVM()
{
    return ErrHandler::reportingFailures("Error while getting the JVM from the embedded jvm path setting", [&]() -> JVMInfo* {
        // Configured settings win over the embedded folder. Each lookup returns null only when its
        // setting is empty; otherwise it returns a record or ends the process.
        if (JVMInfo* info = getJvmFromCustomJvmPath()) {
            return info;
        }
        if (JVMInfo* info = getJvmFromCustomJavaHomePath()) {
            return info;
        }
        const std::string dir = getEmbeddedJvmDir();
        // A missing runtime folder is an error.
        if (!fs::is_directory(fs::path(dir))) {
            throw "JVM embedded not found in " + dir;
        }
        // Server is tried before client. If the folder holds neither library, the result is null.
        if (JVMInfo* info = getJvm(dir, Properties::SERVER_BIN_JVM_DIR)) {
            return info;
        }
        return getJvm(dir, Properties::CLIENT_BIN_JVM_DIR);
    });
}

JVMInfo* JVMChooser::getBestJVM()
{
    return ErrHandler::reportingFailures("Error while locating the most appropriate JVM.", [&]() -> JVMInfo* {
        if (JVMInfo* info = getJvmFromCustomJvmPath()) {
            return info;
        }
        if (JVMInfo* info = getJvmFromCustomJavaHomePath()) {
            return info;
        }
        // The chosen record points into the list, which therefore lives on.
        std::vector<JVMInfo>* candidates = new std::vector<JVMInfo>();
        // Order matters: versions need the JVM type set by the breakout, and removal needs the
        // acceptable flags set by the version step.
        getAllJVMs(candidates);
        breakoutBinJvmDirs(candidates);
        determineVersions(candidates);
        removeUnacceptableJVMs(candidates);
        if (candidates->empty()) {
            throw std::string("No acceptable JVMs were found.");
        }
        // Starts from the first candidate and moves to any whose comparable version sorts higher,
        // so the highest wins and a tie keeps the earlier one.
        JVMInfo* best = &candidates->front();
        for (JVMInfo& candidate : *candidates) {
            if (isFirstJvmBetter(*best, candidate)) {
                best = &candidate;
            }
        }
        return best;
    });
}

// With nothing listed, getBestJVM ends with its no-acceptable message unless a configured path or
// home supplies the JVM.
void JVMChooser::getAllJVMs(std::vector<JVMInfo>*)
{
    // No installed runtimes are listed on this platform.
}

void JVMChooser::breakoutBinJvmDirs(std::vector<JVMInfo>* list)
{
    ErrHandler::reportingFailures("Error while separating out the different JVMs (client or server).", [&] {
        std::vector<JVMInfo> serverClones;
        // Walks from the end so erasing index i leaves the unvisited lower indices in place.
        // Server clones are appended only afterwards, so they are never revisited.
        for (std::size_t i = list->size(); i-- > 0;) {
            JVMInfo& candidate = (*list)[i];
            // A runtime with both libraries becomes two candidates: this one as client and a
            // partial clone as server. One entry in gives two out.
            if (candidate.existsJvmDLL(Properties::CLIENT_BIN_JVM_DIR) && candidate.existsJvmDLL(Properties::SERVER_BIN_JVM_DIR)) {
                std::unique_ptr<JVMInfo> clone(candidate.partialClone());
                clone->setBinJvmDir(Properties::SERVER_BIN_JVM_DIR);
                clone->setJvmPath(clone->getJvmDLLPath(Properties::SERVER_BIN_JVM_DIR));
                serverClones.push_back(*clone);
                candidate.setBinJvmDir(Properties::CLIENT_BIN_JVM_DIR);
                candidate.setJvmPath(candidate.getJvmDLLPath(Properties::CLIENT_BIN_JVM_DIR));
            } else if (candidate.existsJvmDLL(Properties::CLIENT_BIN_JVM_DIR)) {
                candidate.setBinJvmDir(Properties::CLIENT_BIN_JVM_DIR);
                candidate.setJvmPath(candidate.getJvmDLLPath(Properties::CLIENT_BIN_JVM_DIR));
            } else if (candidate.existsJvmDLL(Properties::SERVER_BIN_JVM_DIR)) {
                candidate.setBinJvmDir(Properties::SERVER_BIN_JVM_DIR);
                candidate.setJvmPath(candidate.getJvmDLLPath(Properties::SERVER_BIN_JVM_DIR));
            } else {
                // A runtime with neither library is dropped from the list.
                list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        list->insert(list->end(), serverClones.begin(), serverClones.end());
    });
}

void JVMChooser::determineVersions(std::vector<JVMInfo>* list)
{
    ErrHandler::reportingFailures("Error while determining versions of the JVMs.", [&] {
        Properties& settings = *m_properties;
        // Picks which mark is appended first and therefore weighs more in the byte comparison. The
        // bundle mark leads when neither setting is given, when the bundle is required, or when it
        // is preferred and the JVM type is not required; otherwise the JVM-type mark leads.
        const bool bundleMarkFirst = (settings.getCustomBinJvmDir().empty() && settings.getCustomJavaBundle().empty())
            || settings.isCustomJavaBundleRequired()
            || (settings.isCustomJavaBundlePreferred() && !settings.isCustomBinJvmDirRequired());
        for (JVMInfo& candidate : *list) {
            // An out-of-range version is only flagged here; it still gets a comparable version and
            // is removed later.
            if (!settings.isVersionGreaterThanEqualMin(candidate.getVersion())
                || !settings.isVersionLessThanEqualMax(candidate.getVersion())) {
                candidate.setAcceptable(false);
            }
            candidate.setComparableVersion(candidate.getComparableVersionUsingRegularVersion(candidate.getVersion()));
            if (bundleMarkFirst) {
                candidate.adjustComparableVersionForJavaBundle(settings.getCustomJavaBundle());
                candidate.adjustComparableVersionForBinJvmDir(settings.getCustomBinJvmDir());
            } else {
                candidate.adjustComparableVersionForBinJvmDir(settings.getCustomBinJvmDir());
                candidate.adjustComparableVersionForJavaBundle(settings.getCustomJavaBundle());
            }
        }
    });
}

void JVMChooser::removeUnacceptableJVMs(std::vector<JVMInfo>* list)
{
    ErrHandler::reportingFailures("Error while removing unacceptable versions of the JVM.", [&] {
        // Erasing from the back means no element is skipped after a removal.
        for (std::size_t i = list->size(); i-- > 0;) {
            if (!(*list)[i].isAcceptable()) {
                list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    });
}

bool isFirstJvmBetter(JVMInfo& first, JVMInfo& second)
{
    // A plain byte-wise string comparison; the blank padding makes it numeric per version
    // component.
    return first.getComparableVersion() < second.getComparableVersion();
}
