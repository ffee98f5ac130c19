#include "Properties.h"

#include "ErrHandler.h"
#include "JVMInfo.h"
#include "LocalUtilities.h"
#include "PathText.h"
#include "PropertiesFile.h"
#include "PropertyFileEntry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

const std::string Properties::JRE_JAVA_BUNDLE = "jre";
const std::string Properties::SDK_JAVA_BUNDLE = "sdk";
const std::string Properties::PREFER_JRE_JAVA_BUNDLE = "prefer_jre";
const std::string Properties::PREFER_SDK_JAVA_BUNDLE = "prefer_sdk";
const std::string Properties::REQUIRE_JRE_JAVA_BUNDLE = "require_jre";
const std::string Properties::REQUIRE_SDK_JAVA_BUNDLE = "require_sdk";
const std::string Properties::CLIENT_BIN_JVM_DIR = "client";
const std::string Properties::SERVER_BIN_JVM_DIR = "server";
const std::string Properties::PREFER_CLIENT_BIN_JVM_DIR = "prefer_client";
const std::string Properties::PREFER_SERVER_BIN_JVM_DIR = "prefer_server";
const std::string Properties::REQUIRE_CLIENT_BIN_JVM_DIR = "require_client";
const std::string Properties::REQUIRE_SERVER_BIN_JVM_DIR = "require_server";

namespace {

std::string lowerCased(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

void appendEntry(std::string& list, const std::string& entry)
{
    if (!list.empty()) {
        list += ':';
    }
    list += entry;
}

[[noreturn]] void failWalking(const std::string& path, int error)
{
    throw fs::filesystem_error("cannot walk jar folder", path, std::error_code(error, std::generic_category()));
}

// Owns an open descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Descriptor()
    {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// One folder of a jar folder walk, its entries read whole so that the walk holds
// no listing open while it goes deeper.
struct Listing {
    struct Entry {
        std::string name;
        unsigned char kind; // a DT_ value, asked for where the listing gave none; a link is DT_LNK
    };
    Descriptor fd; // closed while the walk is below a folder that has sub-folders
    dev_t device = 0;
    ino_t inode = 0;
    std::vector<Entry> entries;
    std::size_t next = 0;
    std::size_t pathLength = 0;
    bool hasFolders = false;
};

Listing readListing(Descriptor fd, const std::string& path)
{
    Listing listing;
    struct stat info;
    if (fstat(fd.get(), &info) != 0) {
        failWalking(path, errno);
    }
    listing.device = info.st_dev;
    listing.inode = info.st_ino;
    const int copy = fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
    DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
    if (dir == nullptr) {
        const int error = errno;
        if (copy >= 0) {
            close(copy);
        }
        failWalking(path, error);
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> owner(dir, closedir);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) {
                failWalking(path, errno);
            }
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // Most file systems give the kind in the listing; only the others are asked.
        unsigned char kind = entry->d_type;
        if (kind == DT_UNKNOWN) {
            struct stat info;
            if (fstatat(fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
                failWalking(path + "/" + name, errno);
            }
            kind = static_cast<unsigned char>(IFTODT(info.st_mode));
        }
        listing.hasFolders = listing.hasFolders || kind == DT_DIR;
        listing.entries.push_back({name, kind});
    }
    listing.fd = std::move(fd);
    listing.pathLength = path.size();
    return listing;
}

// Only a link costs a system call: the listing gave every other entry's kind.
bool isRegularFileIn(const Listing& folder, const Listing::Entry& entry, const std::string& path)
{
    if (entry.kind != DT_LNK) {
        return entry.kind == DT_REG;
    }
    struct stat info;
    if (fstatat(folder.fd.get(), entry.name.c_str(), &info, 0) == 0) {
        return S_ISREG(info.st_mode);
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return false; // a link whose target is missing
    }
    failWalking(path, errno);
}

// Hands every regular file (or link to one) named *.jar below `folder` to `take`, in
// listing order, depth-first when recursive; links to folders are not entered. One
// path text is extended and cut back as the walk goes, and folders are entered by
// their descriptors, so the cost grows with the entries walked, not with their
// depth. A path that reaches the system's path limit fails the walk.
template <typename Take>
void walkJarFolder(const std::string& folder, bool recursive, Take take)
{
    std::string path = folder;
    if (path.size() >= PATH_MAX) {
        failWalking(path, ENAMETOOLONG);
    }
    Descriptor top(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (top.get() < 0) {
        failWalking(path, errno);
    }
    std::vector<Listing> stack;
    stack.push_back(readListing(std::move(top), path));
    while (!stack.empty()) {
        Listing& level = stack.back();
        if (level.next == level.entries.size()) {
            Listing done = std::move(level);
            stack.pop_back();
            if (!stack.empty() && stack.back().fd.get() < 0) {
                // Back up through "..", which must still be the folder the walk came from.
                Descriptor parent(openat(done.fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
                struct stat info;
                path.resize(stack.back().pathLength);
                if (parent.get() < 0 || fstat(parent.get(), &info) != 0) {
                    failWalking(path, errno);
                }
                if (info.st_dev != stack.back().device || info.st_ino != stack.back().inode) {
                    failWalking(path, ESTALE);
                }
                stack.back().fd = std::move(parent);
            }
            continue;
        }
        const Listing::Entry& entry = level.entries[level.next++];
        path.resize(level.pathLength);
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        path += entry.name;
        if (path.size() >= PATH_MAX) {
            failWalking(path, ENAMETOOLONG);
        }
        if (PathText::extension(entry.name) == ".jar" && isRegularFileIn(level, entry, path)) {
            take(path);
        }
        if (!recursive || entry.kind != DT_DIR) {
            continue;
        }
        Descriptor child(openat(level.fd.get(), entry.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.get() < 0) {
            failWalking(path, errno);
        }
        Listing inside = readListing(std::move(child), path);
        if (inside.hasFolders) {
            // Only the folder being read keeps a descriptor; its parent is found again
            // through "..", so the walk holds a few descriptors at any depth.
            level.fd = Descriptor();
        }
        stack.push_back(std::move(inside));
    }
}

bool isDirectoryOrLinkToDirectory(const fs::path& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw fs::filesystem_error("cannot examine library folder", path,
            std::error_code(errno, std::generic_category()));
    }
    if (S_ISDIR(info.st_mode)) {
        return true;
    }
    return S_ISLNK(info.st_mode) && fs::is_directory(path);
}

}

Properties::Properties() = default;

Properties::Properties(const Properties& other) = default;

Properties::~Properties() = default;

void Properties::loadProperties()
{
    try {
        PropertiesFile reader(this);
        reader.loadPropertiesFromFile();
    } catch (...) {
        ErrHandler::severeError("Error loading properties.");
    }
}

void Properties::evaluateMemorySettings()
{
}

long GetLargestFreeMemRegion()
{
    return 0;
}

std::string Properties::describe(bool withLoaderSettings) const
{
    std::string out;
    out += "m_fullPathAndNameOfExe=" + m_fullPathAndNameOfExe;
    out += ",m_selfHomePath=" + m_selfHomePath;
    out += ",m_customJavaHomePath=" + m_customJavaHomePath;
    out += ",m_customBinJvmDir=" + m_customBinJvmDir;
    out += ",m_mainClass=" + m_mainClass;
    out += ",m_customJvmPath=" + m_customJvmPath;
    out += ",m_minJavaVersion=" + m_minJavaVersion;
    out += ",m_maxJavaVersion=" + m_maxJavaVersion;
    out += ",m_trapConsoleCtrl=" + m_trapConsoleCtrl;
    out += ",m_jarsInClasspath=" + m_jarsInClasspath;
    out += ",m_libraryPath=" + m_libraryPath;
    out += ",m_debugFile=" + m_debugFile;
    out += ",m_callerDir=" + m_callerDir;
    out += ",m_exeBitness=" + m_exeBitness;
    out += ",m_operatingSystemBitness=" + m_operatingSystemBitness;
    if (withLoaderSettings) {
        out += ",m_helmgateLoaderPath=" + m_helmgateLoaderPath;
        out += ",m_helmgateLoaderDb=" + m_helmgateLoaderDb;
    }
    for (std::size_t i = 0; i < m_javaSystemProperties.size(); ++i) {
        out += ",m_javaSystemProperties[" + std::to_string(i) + "]=" + m_javaSystemProperties[i];
    }
    for (std::size_t i = 0; i < m_commandLineArguments.size(); ++i) {
        out += ",m_commandLineArguments[" + std::to_string(i) + "]=" + m_commandLineArguments[i];
    }
    return out;
}

void Properties::setFullPathAndNameOfExe(const std::string& path)
{
    m_fullPathAndNameOfExe = path;
    setSelfHomePath(path);
}

void Properties::setSelfHomePath(const std::string& exePath)
{
    m_selfHomePath = LocalUtilities::convertUTF8ToWideString(
        PathText::parent(LocalUtilities::convertWideStringToUTF8(exePath)));
}

std::string& Properties::getMainClass()
{
    return LocalUtilities::swapChar(m_mainClass, '.', '/');
}

void Properties::setCustomJvmPath(const std::string& path)
{
    // Case kept: on this platform a lower-cased path names another file. Made
    // absolute while the current directory is still the executable's folder, so the
    // library is found after the launch changes to its working directory.
    storePresentPathAbsolute(m_customJvmPath, path);
}

void Properties::setCustomJavaHomePath(const std::string& path)
{
    storePresentPathAbsolute(m_customJavaHomePath, path);
}

void Properties::setHelmgateLoaderPath(const std::string& value)
{
    // The archive and its signature are found after the launch changes to its
    // working directory.
    m_helmgateLoaderPath = fromExecutableFolder(value);
}

void Properties::setSplash(const std::string& value)
{
    // The splash library reads the image after the launch changes to its working
    // directory.
    m_splash = fromExecutableFolder(value);
}

std::string Properties::fromExecutableFolder(const std::string& value) const
{
    // Like the jar folders; an empty value stays empty.
    return value.empty() ? value
        : LocalUtilities::convertUTF8ToWideString(
            PathText::resolveAgainst(m_selfHomePath, LocalUtilities::convertWideStringToUTF8(value)));
}

void Properties::storePresentPathAbsolute(std::string& member, const std::string& path)
{
    const std::string text = LocalUtilities::convertWideStringToUTF8(std::string(path.c_str()));
    if (PathText::entryExists(PathText::collapse(text))) {
        member = LocalUtilities::convertUTF8ToWideString(PathText::absolute(text));
    }
}

void Properties::setCustomBinJvmDir(const std::string& value)
{
    m_customBinJvmDir = lowerCased(value);
    if (m_customBinJvmDir == CLIENT_BIN_JVM_DIR) {
        m_customBinJvmDir = REQUIRE_CLIENT_BIN_JVM_DIR;
    } else if (m_customBinJvmDir == SERVER_BIN_JVM_DIR) {
        m_customBinJvmDir = REQUIRE_SERVER_BIN_JVM_DIR;
    }
}

void Properties::setCustomJavaBundle(const std::string& value)
{
    m_customJavaBundle = lowerCased(value);
    if (m_customJavaBundle == SDK_JAVA_BUNDLE) {
        m_customJavaBundle = REQUIRE_SDK_JAVA_BUNDLE;
    } else if (m_customJavaBundle == JRE_JAVA_BUNDLE) {
        m_customJavaBundle = REQUIRE_JRE_JAVA_BUNDLE;
    }
}

bool Properties::isCustomJavaBundlePreferred() const
{
    return m_customJavaBundle == PREFER_JRE_JAVA_BUNDLE || m_customJavaBundle == PREFER_SDK_JAVA_BUNDLE;
}

bool Properties::isCustomJavaBundleRequired() const
{
    return m_customJavaBundle == REQUIRE_JRE_JAVA_BUNDLE || m_customJavaBundle == REQUIRE_SDK_JAVA_BUNDLE;
}

bool Properties::isCustomBinJvmDirRequired() const
{
    return m_customBinJvmDir == REQUIRE_CLIENT_BIN_JVM_DIR || m_customBinJvmDir == REQUIRE_SERVER_BIN_JVM_DIR;
}

void Properties::setCustomErrorDefaultText(const std::string& text)
{
    m_customErrorDefaultText = text;
    ErrHandler::setGenericErrorMessage(text);
}

void Properties::setShowErrorDetail(bool show)
{
    m_showErrorDetail = show;
    ErrHandler::setShowErrorDetail(show);
}

void Properties::setDebugFile(const std::string& value)
{
    m_debugFile = value;
    ErrHandler::setDebugFile(value);
}

bool Properties::isJavaSystemProperty(const std::string& line) const
{
    return !line.empty() && line[0] == '-';
}

void Properties::addJavaSystemProperty(const std::string& option)
{
    m_javaSystemProperties.push_back(option);
}

void Properties::setSystemPropertyProcessId(const std::string& value)
{
    if (!LocalUtilities::convertToBoolean(value)) {
        return;
    }
    char option[100];
    std::snprintf(option, sizeof option, "-Dprocess.id=%u", static_cast<unsigned>(getpid()));
    addJavaSystemProperty(option);
}

bool Properties::isClasspathSystemProperty(const std::string& option) const
{
    return option.compare(0, 17, "-Djava.class.path") == 0;
}

bool Properties::isLibrarypathSystemProperty(const std::string& option) const
{
    return option.compare(0, 19, "-Djava.library.path") == 0;
}

void Properties::addCommandLineArgument(const std::string& text, unsigned int slot)
{
    if (m_commandLineArguments.size() < static_cast<std::size_t>(slot) + 1) {
        m_commandLineArguments.resize(static_cast<std::size_t>(slot) + 1);
    }
    m_commandLineArguments[slot] = text;
}

void Properties::addCommandLineArgument(PropertyFileEntry& entry)
{
    const unsigned int slot = static_cast<unsigned int>(m_numberOfInitialCommandLineArgs) + entry.getRowNumber();
    addCommandLineArgument(entry.getValue(), slot);
}

std::unique_ptr<std::vector<std::string>> Properties::getCommandLineArguments() const
{
    // The command-line words keep their places, empty ones too, as under java; past them
    // an empty slot is filler or an empty configured value and leaves no trace.
    const std::size_t words = static_cast<std::size_t>(std::max(m_numberOfInitialCommandLineArgs, 0));
    auto arguments = std::make_unique<std::vector<std::string>>();
    for (std::size_t slot = 0; slot < m_commandLineArguments.size(); ++slot) {
        if (slot < words || !m_commandLineArguments[slot].empty()) {
            arguments->push_back(m_commandLineArguments[slot]);
        }
    }
    return arguments;
}

bool Properties::isVersionLessThanEqualMax(const std::string& candidate)
{
    try {
        if (m_maxJavaVersion.empty()) {
            return true;
        }
        JVMInfo versions;
        const std::string bound = versions.getComparableVersionUsingRegularVersion(m_maxJavaVersion);
        return versions.getComparableVersionUsingRegularVersion(candidate).compare(bound) <= 0;
    } catch (...) {
        ErrHandler::severeError("Error checking if version is less than the max version.");
    }
}

bool Properties::isVersionGreaterThanEqualMin(const std::string& candidate)
{
    try {
        if (m_minJavaVersion.empty()) {
            return true;
        }
        JVMInfo versions;
        const std::string bound = versions.getComparableVersionUsingRegularVersion(m_minJavaVersion);
        return versions.getComparableVersionUsingRegularVersion(candidate).compare(bound) >= 0;
    } catch (...) {
        ErrHandler::severeError("Error checking if version is greater than the min version.");
    }
}

bool Properties::getTrapConsoleCtrl() const
{
    return LocalUtilities::convertToBoolean(m_trapConsoleCtrl);
}

void Properties::addJarsToClasspath(std::string& dir, bool recursive)
{
    if (dir.empty()) {
        return;
    }
    try {
        // A relative folder is taken from the executable's folder now, so the class
        // path stays right after the launch changes to its working directory.
        const fs::path folder(PathText::resolveAgainst(m_selfHomePath, LocalUtilities::convertWideStringToUTF8(dir)));
        // A link whose target is missing is present, and fails when it is listed.
        if (!PathText::entryExists(folder.string())) {
            return;
        }
        walkJarFolder(folder.string(), recursive, [this](const std::string& jar) {
            appendEntry(m_jarsInClasspath, LocalUtilities::convertUTF8ToWideString(jar));
        });
    } catch (...) {
        ErrHandler::severeError("Error adding jars to classpath.");
    }
}

void Properties::addToLibraryPath(std::string& dir, bool recursive)
{
    // Failures leave this operation; the line dispatch reports them. Entries are
    // joined by ":" as the JVM expects on this platform; relative folders are taken
    // from the executable's folder, like the jar folders.
    const std::string text = dir.empty()
        ? std::string()
        : PathText::resolveAgainst(m_selfHomePath, LocalUtilities::convertWideStringToUTF8(dir));
    const fs::path folder(text);
    if (fs::is_directory(folder)) {
        appendEntry(m_libraryPath, LocalUtilities::convertUTF8ToWideString(text));
    }
    if (!recursive) {
        return;
    }
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (isDirectoryOrLinkToDirectory(entry.path())) {
            appendEntry(m_libraryPath, LocalUtilities::convertUTF8ToWideString(entry.path().string()));
        }
    }
}

void Properties::setMemoryCheckLimits(const std::string& value)
{
    m_memoryCheckLimits = LocalUtilities::convertToBoolean(value);
}

long Properties::percentOfMemory(const std::string& value, double kilobytes) const
{
    const double percent = LocalUtilities::convertStringToPercent(value);
    if (percent < 0.0 || percent > 100.0) {
        return 0;
    }
    return static_cast<int32_t>(percent * kilobytes / 100.0);
}

long Properties::limitValue(const std::string& value)
{
    // strtol clamps at the platform long's range; the stored value is its low 32 bits.
    const long parsed = std::strtol(value.c_str(), nullptr, 10);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(parsed)));
}

void Properties::setMaxMemoryPercentOfAvailable(const std::string& value)
{
    m_maxMemory = percentOfMemory(value, getAvailablePhysicalMemoryKilobytes());
}

void Properties::setInitMemoryPercentOfAvailable(const std::string& value)
{
    m_initMemory = percentOfMemory(value, getAvailablePhysicalMemoryKilobytes());
}

void Properties::setMaxMemoryPercentOfTotal(const std::string& value)
{
    m_maxMemory = percentOfMemory(value, getTotalPhysicalMemoryKilobytes());
}

void Properties::setInitMemoryPercentOfTotal(const std::string& value)
{
    m_initMemory = percentOfMemory(value, getTotalPhysicalMemoryKilobytes());
}

void Properties::setMaxMemoryUpperLimit(const std::string& value)
{
    m_maxMemoryUpperLimit = limitValue(value);
}

void Properties::setMaxMemoryLowerLimit(const std::string& value)
{
    m_maxMemoryLowerLimit = limitValue(value);
}

void Properties::setInitMemoryUpperLimit(const std::string& value)
{
    m_initMemoryUpperLimit = limitValue(value);
}

void Properties::setInitMemoryLowerLimit(const std::string& value)
{
    m_initMemoryLowerLimit = limitValue(value);
}
