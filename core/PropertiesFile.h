#pragma once

#include "PropertyFileEntry.h"

#include <memory>
#include <string>
#include <vector>

class Properties;
class PropertyValueVariables;

// Reads the configuration file beside the executable into the model: logical lines
// first, then six passes whose order decides which variables a line may use, with
// the runtime lookup between the fourth and the fifth.
class PropertiesFile {
public:
    static const char LINE_CONTINUATION_CARET;

    using Entries = std::vector<std::unique_ptr<PropertyFileEntry>>;

    explicit PropertiesFile(Properties* properties);
    virtual ~PropertiesFile() = default;

    std::string& getPropertiesFileName();
    void loadPropertiesFromFile();
    // Splits the file's bytes into logical lines; one leading UTF-8 byte-order mark
    // is skipped.
    void loadProps_NoCommentsBlanks(const std::string& content, Entries& entries);

    static bool isComment(const std::string& text);
    static bool isLineTerminatorEscaped(const std::string& text);
    static bool isAssignmentProperty(const std::string& text);
    static std::string parsePropertyName(const std::string& text);
    static std::string parsePropertyValue(const std::string& text);

    void processCustomProps_NoPropertyValueVars(Entries& entries, PropertyValueVariables& variables);
    void processCustomProperties_WithOnlyEarlyPropertyValueVars(Entries& entries, PropertyValueVariables& variables);
    void processNonCustomProps_NoPropertyValueVars(Entries& entries, PropertyValueVariables& variables);
    void processNonCustomProps_WithOnlyEarlyPropertyValueVars(Entries& entries, PropertyValueVariables& variables);
    void processCustomProps_WithLatePropertyValueVars(Entries& entries, PropertyValueVariables& variables);
    void processNonCustomProps_WithLatePropertyValueVars(Entries& entries, PropertyValueVariables& variables);

    // Applies one logical line; each launcher has its own form.
    void processProperty(PropertyFileEntry* entry);

private:
    enum class LineClass { Settings, Other };
    enum class Variables { None, EarlyOnly, Late };

    void processPass(Entries& entries, PropertyValueVariables& variables, LineClass lineClass, Variables kind);
    // The dispatch both forms of processProperty share; the console launcher leaves
    // out the signed-loader keys.
    void dispatchProperty(PropertyFileEntry* entry, bool withLoaderSettings);

    std::string m_propertiesFileName;
    Properties* m_properties;
};
