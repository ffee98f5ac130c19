/*
 * Defines the text of every configuration key and a table that maps each key to the code that
 * applies its trimmed value to the launch model, with a flag marking the two signed-loader keys.
 * The table is built once, on the first call to keys(), inside a function-local static, so its
 * references to the key texts are taken only after those texts exist, whatever order the files
 * start up in. The configuration dispatch walks this table for each line it applies. The prefix
 * test here sorts lines into settings and other lines for the loader's passes.
 */
#include "PropertiesCustom.h"

#include "ErrHandler.h"
#include "LocalUtilities.h"
#include "Properties.h"
#include "PropertyFileEntry.h"

// Every key begins with kavri, the word isCustomProperty tests, so a line naming one of these keys
// is applied in the settings passes, before the other lines.
const std::string PropertiesCustom::MAIN_CLASS = "kavri.main.class";
const std::string PropertiesCustom::JAVA_BUNDLE = "kavri.java.bundle";
const std::string PropertiesCustom::BIN_JVM_DIR = "kavri.bin.jvm.dir";
const std::string PropertiesCustom::JVM_PATH = "kavri.jvm.path";
const std::string PropertiesCustom::JAVA_HOME_PATH = "kavri.java.home.path";
const std::string PropertiesCustom::MIN_JAVA_VERSION = "kavri.min.java.version";
const std::string PropertiesCustom::MAX_JAVA_VERSION = "kavri.max.java.version";
const std::string PropertiesCustom::TRAP_CONSOLE_CTRL = "kavri.trap.console.ctrl";
// The classpath and library-path keys come in plain and recursive forms that differ only in the
// flag passed to the adder; each such line calls the adder once.
const std::string PropertiesCustom::CLASSPATH_JARS_DIR = "kavri.classpath.jars.dir";
const std::string PropertiesCustom::CLASSPATH_JARS_DIR_RECURSIVE = "kavri.classpath.jars.dir.recursive";
// The two loader keys are the ones flagged true in the table, so a dispatch without loader
// settings passes over them.
const std::string PropertiesCustom::HELMGATE_LOADER_PATH = "kavri.helmgateloader.path";
const std::string PropertiesCustom::HELMGATE_LOADER_DB = "kavri.helmgateloader.db";
const std::string PropertiesCustom::DEBUG_FILE = "kavri.debug.file";
const std::string PropertiesCustom::LIBRARY_PATH_DIR = "kavri.library.path.dir";
const std::string PropertiesCustom::LIBRARY_PATH_DIR_RECURSIVE = "kavri.library.path.dir.recursive";
const std::string PropertiesCustom::WORKING_DIR = "kavri.working.dir";
const std::string PropertiesCustom::SERVICE_NAME = "kavri.service.name";
const std::string PropertiesCustom::SERVICE_DISPLAY_NAME = "kavri.service.display.name";
const std::string PropertiesCustom::SERVICE_DESCRIPTION = "kavri.service.description";
const std::string PropertiesCustom::SERVICE_OPTION_INSTALL = "kavri.service.option.install";
const std::string PropertiesCustom::SERVICE_OPTION_UNINSTALL = "kavri.service.option.uninstall";
// The only key whose action uses the entry: the value is written into the entry before the entry
// is handed on as a command-line argument.
const std::string PropertiesCustom::MAIN_ARGUMENT = "kavri.main.argument";
const std::string PropertiesCustom::SYSPROP_PROCESS_ID = "kavri.sysprop.process.id";
const std::string PropertiesCustom::SPLASH = "kavri.splash";
// The memory keys pass their texts to the model's memory setters unconverted; any parsing happens
// there.
const std::string PropertiesCustom::MEMORY_CHECK_LIMITS = "kavri.memory.check.limits";
const std::string PropertiesCustom::MAX_MEMORY_AVAILABLE_PERCENT = "kavri.memory.max.available.percent";
const std::string PropertiesCustom::INIT_MEMORY_AVAILABLE_PERCENT = "kavri.memory.init.available.percent";
const std::string PropertiesCustom::MAX_MEMORY_TOTAL_PERCENT = "kavri.memory.max.total.percent";
const std::string PropertiesCustom::INIT_MEMORY_TOTAL_PERCENT = "kavri.memory.init.total.percent";
const std::string PropertiesCustom::MAX_MEMORY_UPPER_LIMIT = "kavri.memory.max.upper.limit";
const std::string PropertiesCustom::INIT_MEMORY_UPPER_LIMIT = "kavri.memory.init.upper.limit";
const std::string PropertiesCustom::MAX_MEMORY_LOWER_LIMIT = "kavri.memory.max.lower.limit";
const std::string PropertiesCustom::INIT_MEMORY_LOWER_LIMIT = "kavri.memory.init.lower.limit";
const std::string PropertiesCustom::CUSTOM_DEFAULT_ERROR_TEXT = "kavri.error.default.text";
// Its value goes through LocalUtilities::convertToBoolean before it is stored.
const std::string PropertiesCustom::SHOW_ERROR_DETAIL = "kavri.error.show.detail";
const std::string PropertiesCustom::JVM_DLL = "kavri.jvm.dll";

namespace {

using P = Properties;
using E = PropertyFileEntry;
using V = const std::string;

// Builds the table on first use, after the key texts above exist.
std::vector<PropertiesCustom::Key> makeKeys()
{
    using C = PropertiesCustom;
    // Each lambda captures nothing, so it converts to the plain function pointer that Key::apply
    // holds. The directory actions copy the value first, because the classpath and library-path
    // adders take a non-const reference while the value arrives as const. Names are distinct, so
    // table order only decides how far a lookup walks before it matches.
    return {
        {C::MAIN_CLASS, [](P& p, E&, V& v) { p.setMainClass(v); }, false},
        {C::JAVA_BUNDLE, [](P& p, E&, V& v) { p.setCustomJavaBundle(v); }, false},
        {C::BIN_JVM_DIR, [](P& p, E&, V& v) { p.setCustomBinJvmDir(v); }, false},
        {C::JVM_PATH, [](P& p, E&, V& v) { p.setCustomJvmPath(v); }, false},
        {C::JAVA_HOME_PATH, [](P& p, E&, V& v) { p.setCustomJavaHomePath(v); }, false},
        {C::MIN_JAVA_VERSION, [](P& p, E&, V& v) { p.setMinJavaVersion(v); }, false},
        {C::MAX_JAVA_VERSION, [](P& p, E&, V& v) { p.setMaxJavaVersion(v); }, false},
        {C::TRAP_CONSOLE_CTRL, [](P& p, E&, V& v) { p.setTrapConsoleCtrl(v); }, false},
        {C::CLASSPATH_JARS_DIR, [](P& p, E&, V& v) { std::string dir = v; p.addJarsToClasspath(dir, false); }, false},
        {C::CLASSPATH_JARS_DIR_RECURSIVE, [](P& p, E&, V& v) { std::string dir = v; p.addJarsToClasspath(dir, true); }, false},
        {C::HELMGATE_LOADER_PATH, [](P& p, E&, V& v) { p.setHelmgateLoaderPath(v); }, true},
        {C::HELMGATE_LOADER_DB, [](P& p, E&, V& v) { p.setHelmgateLoaderDb(v); }, true},
        {C::DEBUG_FILE, [](P& p, E&, V& v) { p.setDebugFile(v); }, false},
        {C::LIBRARY_PATH_DIR, [](P& p, E&, V& v) { std::string dir = v; p.addToLibraryPath(dir, false); }, false},
        {C::LIBRARY_PATH_DIR_RECURSIVE, [](P& p, E&, V& v) { std::string dir = v; p.addToLibraryPath(dir, true); }, false},
        {C::WORKING_DIR, [](P& p, E&, V& v) { p.setWorkingDir(v); }, false},
        {C::SERVICE_NAME, [](P& p, E&, V& v) { p.setServiceName(v); }, false},
        {C::SERVICE_DISPLAY_NAME, [](P& p, E&, V& v) { p.setServiceDisplayName(v); }, false},
        {C::SERVICE_DESCRIPTION, [](P& p, E&, V& v) { p.setServiceDescription(v); }, false},
        {C::SERVICE_OPTION_INSTALL, [](P& p, E&, V& v) { p.setServiceOptionInstall(v); }, false},
        {C::SERVICE_OPTION_UNINSTALL, [](P& p, E&, V& v) { p.setServiceOptionUninstall(v); }, false},
        {C::MAIN_ARGUMENT, [](P& p, E& e, V& v) { e.setValue(v); p.addCommandLineArgument(e); }, false},
        {C::SYSPROP_PROCESS_ID, [](P& p, E&, V& v) { p.setSystemPropertyProcessId(v); }, false},
        {C::SPLASH, [](P& p, E&, V& v) { p.setSplash(v); }, false},
        {C::MEMORY_CHECK_LIMITS, [](P& p, E&, V& v) { p.setMemoryCheckLimits(v); }, false},
        {C::MAX_MEMORY_AVAILABLE_PERCENT, [](P& p, E&, V& v) { p.setMaxMemoryPercentOfAvailable(v); }, false},
        {C::INIT_MEMORY_AVAILABLE_PERCENT, [](P& p, E&, V& v) { p.setInitMemoryPercentOfAvailable(v); }, false},
        {C::MAX_MEMORY_TOTAL_PERCENT, [](P& p, E&, V& v) { p.setMaxMemoryPercentOfTotal(v); }, false},
        {C::INIT_MEMORY_TOTAL_PERCENT, [](P& p, E&, V& v) { p.setInitMemoryPercentOfTotal(v); }, false},
        {C::MAX_MEMORY_UPPER_LIMIT, [](P& p, E&, V& v) { p.setMaxMemoryUpperLimit(v); }, false},
        {C::INIT_MEMORY_UPPER_LIMIT, [](P& p, E&, V& v) { p.setInitMemoryUpperLimit(v); }, false},
        {C::MAX_MEMORY_LOWER_LIMIT, [](P& p, E&, V& v) { p.setMaxMemoryLowerLimit(v); }, false},
        {C::INIT_MEMORY_LOWER_LIMIT, [](P& p, E&, V& v) { p.setInitMemoryLowerLimit(v); }, false},
        {C::CUSTOM_DEFAULT_ERROR_TEXT, [](P& p, E&, V& v) { p.setCustomErrorDefaultText(v); }, false},
        {C::SHOW_ERROR_DETAIL, [](P& p, E&, V& v) { p.setShowErrorDetail(LocalUtilities::convertToBoolean(v)); }, false},
        {C::JVM_DLL, [](P& p, E&, V& v) { p.setJVMDLL(v); }, false},
    };
}

}

// Every call returns the same table.
const std::vector<PropertiesCustom::Key>& PropertiesCustom::keys()
{
    // Initialised exactly once, on the first call, and thread-safe under the C++11 rules for local
    // statics.
    static const std::vector<Key> table = makeKeys();
    return table;
}

// Settings lines are told from other lines by this prefix alone.
bool PropertiesCustom::isCustomProperty(const std::string& text)
{
    try {
        // Compares at most the first five characters with kavri: kavri.splash=a.png gives true,
        // -Xmx512m gives false, a shorter text such as kav compares unequal and gives false, and
        // kavrix=1 gives true, since no dot after the word is required.
        return text.compare(0, 5, "kavri") == 0;
    } catch (...) {
        ErrHandler::severeError("Error checking if a property is custom.");
    }
}
