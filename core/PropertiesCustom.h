#pragma once

#include <string>
#include <vector>

class Properties;
class PropertyFileEntry;

// The configuration keys, and the test that tells settings lines from the others.
class PropertiesCustom {
public:
    static const std::string MAIN_CLASS;
    static const std::string JAVA_BUNDLE;
    static const std::string BIN_JVM_DIR;
    static const std::string JVM_PATH;
    static const std::string JAVA_HOME_PATH;
    static const std::string MIN_JAVA_VERSION;
    static const std::string MAX_JAVA_VERSION;
    static const std::string TRAP_CONSOLE_CTRL;
    static const std::string CLASSPATH_JARS_DIR;
    static const std::string CLASSPATH_JARS_DIR_RECURSIVE;
    static const std::string HELMGATE_LOADER_PATH;
    static const std::string HELMGATE_LOADER_DB;
    static const std::string DEBUG_FILE;
    static const std::string LIBRARY_PATH_DIR;
    static const std::string LIBRARY_PATH_DIR_RECURSIVE;
    static const std::string WORKING_DIR;
    static const std::string SERVICE_NAME;
    static const std::string SERVICE_DISPLAY_NAME;
    static const std::string SERVICE_DESCRIPTION;
    static const std::string SERVICE_OPTION_INSTALL;
    static const std::string SERVICE_OPTION_UNINSTALL;
    static const std::string MAIN_ARGUMENT;
    static const std::string SYSPROP_PROCESS_ID;
    static const std::string SPLASH;
    static const std::string MEMORY_CHECK_LIMITS;
    static const std::string MAX_MEMORY_AVAILABLE_PERCENT;
    static const std::string INIT_MEMORY_AVAILABLE_PERCENT;
    static const std::string MAX_MEMORY_TOTAL_PERCENT;
    static const std::string INIT_MEMORY_TOTAL_PERCENT;
    static const std::string MAX_MEMORY_UPPER_LIMIT;
    static const std::string INIT_MEMORY_UPPER_LIMIT;
    static const std::string MAX_MEMORY_LOWER_LIMIT;
    static const std::string INIT_MEMORY_LOWER_LIMIT;
    static const std::string CUSTOM_DEFAULT_ERROR_TEXT;
    static const std::string SHOW_ERROR_DETAIL;
    static const std::string JVM_DLL;

    // What a settings line of one key does with its trimmed value.
    struct Key {
        const std::string& name;
        void (*apply)(Properties& properties, PropertyFileEntry& entry, const std::string& value);
        bool loaderSetting; // only the windowed launcher has the signed loader
    };

    PropertiesCustom() = default;
    virtual ~PropertiesCustom() = default;

    // Every key in dispatch order.
    static const std::vector<Key>& keys();

    // True when the line begins with the key prefix word "kavri".
    static bool isCustomProperty(const std::string& text);
};
