#pragma once

#include <string>

class Properties;

// Expands "${NAME}" references of configuration lines from the model's values.
class PropertyValueVariables {
public:
    static const std::string FOUND_JAVA_HOME;
    static const std::string SELF_HOME;
    static const std::string FOUND_EXE_FOLDER;
    static const std::string CALLER_DIR;
    static const std::string EXE_BITNESS;
    static const std::string OS_BITNESS;

    explicit PropertyValueVariables(Properties* properties);
    virtual ~PropertyValueVariables() = default;

    // `reference` runs from "${" up to the closing "}", trimmed.
    std::string getValueFromVariable(const std::string& reference);
    std::string& resolvePropertyVariables(std::string& line);
    bool containsPropertyVariables(const std::string& line);
    // True when a reference names the runtime's Java home, known only after the lookup.
    bool containsLatePropertyVariables(const std::string& line);

private:
    Properties* m_properties;
};
