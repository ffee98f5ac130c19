// Fuzz target: the configuration file, from its bytes to the filled model.
//
// Each input becomes the configuration file of a fixed application folder, and the
// console launcher's reader loads it exactly as start-up does: the executable
// <fixture>/app/launcher, started from <fixture> with two command-line words, the
// current directory changed to the executable's folder. An error that the launcher
// would report ends the input (ErrHandler::ErrorReported); a crash, a leak, a
// sanitizer report or a broken invariant of the model (abort) is a finding.
#include "ErrHandler.h"
#include "FuzzSupport.h"
#include "JVMInfo.h"
#include "PathText.h"
#include "Properties.h"
#include "PropertiesFile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// <base>/fixture/app. The base folder holds the fixture and nothing else (see
// mustSkip for why that matters).
std::string g_base;
std::string g_root;
std::string g_app;

const char* const FIRST_WORD = "first-word";
const char* const SECOND_WORD = "second-word";

void makeFolder(const std::string& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        FuzzSupport::fail("cannot make " + path + ": " + error.message());
    }
}

void makeEmptyFile(const std::string& path)
{
    FuzzSupport::writeFile(path, nullptr, 0);
}

void makeLink(const std::string& target, const std::string& path)
{
    std::error_code error;
    fs::create_symlink(target, path, error);
    if (error) {
        FuzzSupport::fail("cannot make the link " + path + ": " + error.message());
    }
}

// The application folder the configuration files describe:
//   app/launcher, app/launcher.lap (the input)
//   app/jre64/lib/server/libjvm.so                the embedded runtime
//   app/jdk/lib/client/libjvm.so                  a Java home to name
//   app/lib/{a.jar,b.jar,upper.JAR,notes.txt,.jar,link.jar->a.jar,dead.jar->missing}
//   app/lib/jars.jar/inner.jar, app/lib/sub/c.jar, app/lib/sub/deeper/d.jar
//   app/native/{x86/ext,arm}, app/native/cur -> x86
//   app/loop -> loop (a link that resolves to itself)
void makeFixture()
{
    g_base = FuzzSupport::makeTempDir("launcher-fuzz-configuration");
    g_root = g_base + "/fixture";
    g_app = g_root + "/app";

    makeFolder(g_app + "/jre64/lib/server");
    makeEmptyFile(g_app + "/jre64/lib/server/libjvm.so");
    makeFolder(g_app + "/jdk/lib/client");
    makeEmptyFile(g_app + "/jdk/lib/client/libjvm.so");
    makeEmptyFile(g_app + "/launcher");
    chmod((g_app + "/launcher").c_str(), 0755);

    makeFolder(g_app + "/lib/sub/deeper");
    makeFolder(g_app + "/lib/jars.jar");
    for (const char* name : {"lib/a.jar", "lib/b.jar", "lib/upper.JAR", "lib/notes.txt", "lib/.jar",
             "lib/jars.jar/inner.jar", "lib/sub/c.jar", "lib/sub/deeper/d.jar"}) {
        makeEmptyFile(g_app + "/" + name);
    }
    makeLink("a.jar", g_app + "/lib/link.jar");
    makeLink("missing.jar", g_app + "/lib/dead.jar");

    makeFolder(g_app + "/native/x86/ext");
    makeFolder(g_app + "/native/arm");
    makeLink("x86", g_app + "/native/cur");

    makeLink("loop", g_app + "/loop");
}

void removeFixture()
{
    std::error_code error;
    fs::remove_all(g_base, error);
}

// The recursive folder keys walk everything below the folder they name. Named "/"
// or a folder outside the fixture, a single input would walk the whole file system
// (or whatever the environment points at): slow, and dependent on the machine. So an
// input with a logical line that holds "recursive" is skipped when any of its
// logical lines holds a "/" or "env.". The lines are split exactly as the reader
// splits them, so comments and blank lines neither hide nor cause anything.
//
// What such an input can still name stays inside the fixture: relative folders are
// taken from app/, ".." is the fixture root, and the variables give app/
// (SELF_HOME), the fixture root (CALLER_DIR), app/launcher (FOUND_EXE_FOLDER) and a
// Java home. The farthest Java home is the one derived from a JVM library file named
// in app/ (three levels up: the base folder), which is why the base folder holds
// nothing but the fixture. Every other input is fuzzed unchanged.
bool mustSkip(const std::string& text)
{
    PropertiesFile::Entries lines;
    Properties scratch;
    PropertiesFile reader(&scratch);
    reader.loadProps_NoCommentsBlanks(text, lines);
    bool recursive = false;
    bool leaves = false;
    for (const auto& line : lines) {
        const std::string& t = line->getText();
        recursive = recursive || t.find("recursive") != std::string::npos;
        leaves = leaves || t.find('/') != std::string::npos || t.find("env.") != std::string::npos;
    }
    return recursive && leaves;
}

bool hasCapital(const std::string& text)
{
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') {
            return true;
        }
    }
    return false;
}

std::vector<std::string> splitEntries(const std::string& list)
{
    std::vector<std::string> entries;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type colon = list.find(':', start);
        entries.push_back(list.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) {
            return entries;
        }
        start = colon + 1;
    }
}

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool present(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// What must hold of the model after every load, completed or ended by an error.
void checkInvariants(Properties& properties, bool loaded)
{
    if (hasCapital(properties.getCustomBinJvmDir())) {
        FuzzSupport::fail("JVM type setting holds a capital letter: " + properties.getCustomBinJvmDir());
    }
    if (hasCapital(properties.getCustomJavaBundle())) {
        FuzzSupport::fail("Java bundle setting holds a capital letter: " + properties.getCustomJavaBundle());
    }

    // Class path: jar files only, every entry absolute (relative folders are taken
    // from the executable's folder), no empty entry.
    const std::string& classPath = properties.getJarsInClasspath();
    if (!classPath.empty()) {
        for (const std::string& entry : splitEntries(classPath)) {
            if (entry.empty()) {
                FuzzSupport::fail("empty class path entry in: " + classPath);
            }
            if (entry[0] != '/') {
                FuzzSupport::fail("relative class path entry " + entry + " in: " + classPath);
            }
            if (!endsWith(entry, ".jar")) {
                FuzzSupport::fail("class path entry " + entry + " is no jar file, in: " + classPath);
            }
        }
    }

    // Library path: no empty entry.
    const std::string& libraryPath = properties.getLibraryPath();
    if (!libraryPath.empty()) {
        for (const std::string& entry : splitEntries(libraryPath)) {
            if (entry.empty()) {
                FuzzSupport::fail("empty library path entry in: " + libraryPath);
            }
        }
    }

    // The two path settings are stored only when present, and then absolute.
    for (const std::string* path : {&properties.getCustomJvmPath(), &properties.getCustomJavaHomePath()}) {
        if (!path->empty() && (*path)[0] != '/') {
            FuzzSupport::fail("path setting stored relative: " + *path);
        }
    }

    // JVM options: only lines that begin with "-" and the process-id option.
    for (const std::string& option : properties.getJavaSystemProperties()) {
        if (option.empty() || option[0] != '-') {
            FuzzSupport::fail("JVM option that does not begin with '-': " + option);
        }
    }

    // The configuration file's arguments come after the command-line words, which
    // it can neither replace nor move.
    const auto arguments = properties.getCommandLineArguments();
    if (arguments->size() < 2 || (*arguments)[0] != FIRST_WORD || (*arguments)[1] != SECOND_WORD) {
        FuzzSupport::fail("the command-line words are not the first two arguments");
    }
    for (const std::string& argument : *arguments) {
        if (argument.empty()) {
            FuzzSupport::fail("empty program argument");
        }
    }

    // The runtime lookup always has an answer when loading completed: the fixture
    // has an embedded runtime, and a configured runtime that is missing is an error.
    JVMInfo* runtime = properties.getBestJvmInfo();
    if (loaded && runtime == nullptr) {
        FuzzSupport::fail("loading completed without a runtime");
    }
    if (runtime != nullptr && !present(runtime->getJvmPath())) {
        FuzzSupport::fail("the chosen JVM library is missing: " + runtime->getJvmPath());
    }
}

}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    makeFixture();
    std::atexit(removeFixture);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (mustSkip(text)) {
        return 0;
    }
    FuzzSupport::writeFile(g_app + "/launcher.lap", data, size);

    // A configuration file may change both for the rest of the process.
    ErrHandler::setGenericErrorMessage("Error in Java launcher.");
    ErrHandler::setShowErrorDetail(true);

    if (chdir(g_app.c_str()) != 0) {
        FuzzSupport::fail("cannot change to " + g_app);
    }
    Properties properties;
    properties.setFullPathAndNameOfExe(g_app + "/launcher");
    properties.setCallerDir(g_root);
    properties.setNumberOfInitialCommandLineArgs(2);
    properties.addCommandLineArgument(FIRST_WORD, 0);
    properties.addCommandLineArgument(SECOND_WORD, 1);

    bool loaded = false;
    try {
        properties.loadProperties();
        loaded = true;
    } catch (const ErrHandler::ErrorReported&) {
    }
    checkInvariants(properties, loaded);

    // The launch keeps the chosen runtime record for the life of the process; here
    // every input makes one, so it is released.
    delete properties.getBestJvmInfo();
    return 0;
}
