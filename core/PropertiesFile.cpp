/*
 * Finds the configuration file next to the executable, reads it whole, turns it into logical lines
 * and applies them to the launch model in six passes. Settings lines, those that start with the
 * key prefix, go before other lines. Within each class, lines without variables go before lines
 * with only early variables. After the fourth pass the runtime chooser's result is stored in the
 * model, and only then are lines with late variables applied. Each selected line goes to
 * processProperty, whose launcher forms share dispatchProperty: resolve variables, send Java
 * system properties to their list, or else trim name and value and run the matching key's action.
 */
#include "PropertiesFile.h"

#include "ErrHandler.h"
#include "JVMChooser.h"
#include "LocalUtilities.h"
#include "PathText.h"
#include "Properties.h"
#include "PropertiesCustom.h"
#include "PropertyValueVariables.h"
#include "RegularFile.h"

const char PropertiesFile::LINE_CONTINUATION_CARET = '^';

// Keeps the model pointer without owning it; the model must outlive this reader.
PropertiesFile::PropertiesFile(Properties* properties)
    : m_properties(properties)
{
}

// Example: C:/app/tool.exe becomes C:/app/tool.lap. Only the exact forms .exe and .EXE are
// stripped, so tool.Exe gives tool.Exe.lap. The result lives in a member that the next call
// overwrites.
std::string& PropertiesFile::getPropertiesFileName()
{
    try {
        std::string name = m_properties->getFullPathAndNameOfExe();
        const std::string extension = PathText::extension(name);
        if (extension == ".exe" || extension == ".EXE") {
            name.erase(name.size() - 4);
        }
        m_propertiesFileName = name + ".lap";
        return m_propertiesFileName;
    } catch (...) {
        ErrHandler::severeError("Error getting configuration file name.");
    }
}

void PropertiesFile::loadPropertiesFromFile()
{
    try {
        const std::string fileName = getPropertiesFileName();
        // The content is scoped to the inner block, so the raw file text is released before the
        // passes run.
        Entries entries;
        {
            std::string content;
            switch (RegularFile::read(fileName, content)) {
            case RegularFile::Outcome::Read:
                break;
            case RegularFile::Outcome::ReadFailed:
                // Never a configuration made of the part that could be read.
                ErrHandler::severeError("Error loading properties from configuration file.");
            default:
                ErrHandler::severeError("Could not open file " + fileName);
            }
            loadProps_NoCommentsBlanks(content, entries);
        }
        // This object only classifies lines for the passes; dispatchProperty resolves each line
        // with its own.
        PropertyValueVariables variables(m_properties);
        processCustomProps_NoPropertyValueVars(entries, variables);
        processCustomProperties_WithOnlyEarlyPropertyValueVars(entries, variables);
        processNonCustomProps_NoPropertyValueVars(entries, variables);
        processNonCustomProps_WithOnlyEarlyPropertyValueVars(entries, variables);
        // Runs after the fourth pass, so every line without late variables is already applied when
        // the runtime is chosen.
        JVMChooser chooser(m_properties);
        m_properties->setBestJvmInfo(chooser.getEmbeddedJVM());
        // Late-variable lines, settings first, see the chosen runtime already stored in the model.
        processCustomProps_WithLatePropertyValueVars(entries, variables);
        processNonCustomProps_WithLatePropertyValueVars(entries, variables);
    } catch (...) {
        ErrHandler::severeError("Error loading properties from configuration file.");
    }
}

void PropertiesFile::loadProps_NoCommentsBlanks(const std::string& content, Entries& entries)
{
    // An editor's byte-order mark would otherwise become part of the first line.
    static const std::string BYTE_ORDER_MARK = "\xEF\xBB\xBF";
    // pending gathers a continued group; pendingRow keeps the row of its first line, so an entry
    // reports the row where it starts.
    std::string pending;
    uint32_t pendingRow = 0;
    bool groupOpen = false;
    uint32_t row = 0;
    std::string line;
    std::string::size_type at = content.compare(0, BYTE_ORDER_MARK.size(), BYTE_ORDER_MARK) == 0 ? BYTE_ORDER_MARK.size() : 0;
    // Lines are taken whole, however long: cutting one would corrupt its setting. The
    // last line counts without a line feed; after the last line feed no line begins.
    while (at < content.size()) {
        std::string::size_type end = content.find('\n', at);
        if (end == std::string::npos) {
            end = content.size();
        }
        line.assign(content, at, end - at);
        // When the last line has no line feed, end equals the size and at moves past it, which
        // ends the loop.
        at = end + 1;
        ++row;
        // Anything from the first NUL byte to the end of the line is dropped.
        const std::string::size_type zero = line.find('\0');
        if (zero != std::string::npos) {
            line.erase(zero);
        }
        LocalUtilities::trim(line);
        // A blank or comment line inside a continued group is skipped, and the group stays open.
        if (line.empty() || isComment(line)) {
            continue;
        }
        const bool continued = isLineTerminatorEscaped(line);
        if (continued) {
            // Drops the caret, then trims again so the spaces before it do not reach the join.
            // Lines join with nothing between them: a=1 ^ followed by b gives a=1b.
            line.pop_back();
            LocalUtilities::trim(line);
        }
        if (!groupOpen) {
            pendingRow = row;
        }
        pending += line;
        if (!continued) {
            auto entry = std::make_unique<PropertyFileEntry>();
            entry->setRowNumber(pendingRow);
            entry->setText(pending);
            entries.push_back(std::move(entry));
            pending.clear();
        }
        groupOpen = continued;
    }
    // A file that ends on a caret line still yields its group as a final entry.
    if (groupOpen) {
        auto entry = std::make_unique<PropertyFileEntry>();
        entry->setRowNumber(pendingRow);
        entry->setText(pending);
        entries.push_back(std::move(entry));
    }
}

bool PropertiesFile::isComment(const std::string& text)
{
    // Only a # as the first character after trimming marks a comment; a # later in a line stays in
    // the value.
    return !text.empty() && text[0] == '#';
}

bool PropertiesFile::isLineTerminatorEscaped(const std::string& text)
{
    return !text.empty() && text.back() == LINE_CONTINUATION_CARET;
}

bool PropertiesFile::isAssignmentProperty(const std::string&)
{
    return true;
}

// Cuts at the first =; with no = the whole text is the name.
std::string PropertiesFile::parsePropertyName(const std::string& text)
{
    try {
        return text.substr(0, text.find('='));
    } catch (...) {
        ErrHandler::severeError("Error parsing property name in file.");
    }
}

std::string PropertiesFile::parsePropertyValue(const std::string& text)
{
    try {
        const std::string::size_type equals = text.find('=');
        // Everything after the first = is the value, so a=b=c gives b=c; with no = the whole text
        // is the value as well.
        return equals == std::string::npos ? text : text.substr(equals + 1);
    } catch (...) {
        ErrHandler::severeError("Error parsing property value in file.");
    }
}

void PropertiesFile::processPass(Entries& entries, PropertyValueVariables& variables, LineClass lineClass, Variables kind)
{
    for (const auto& entry : entries) {
        const std::string& text = entry->getText();
        // Skips the line when its prefix class differs from the class this pass asks for.
        if (PropertiesCustom::isCustomProperty(text) != (lineClass == LineClass::Settings)) {
            continue;
        }
        bool selected = false;
        // None takes lines with no variables, EarlyOnly takes lines with variables but none late,
        // and Late takes any line with a late variable.
        switch (kind) {
        case Variables::None:
            selected = !variables.containsPropertyVariables(text);
            break;
        case Variables::EarlyOnly:
            selected = variables.containsPropertyVariables(text) && !variables.containsLatePropertyVariables(text);
            break;
        case Variables::Late:
            selected = variables.containsLatePropertyVariables(text);
            break;
        }
        // Within a pass, lines are applied in file order.
        if (selected) {
            processProperty(entry.get());
        }
    }
}

void PropertiesFile::processCustomProps_NoPropertyValueVars(Entries& entries, PropertyValueVariables& variables)
{
    processPass(entries, variables, LineClass::Settings, Variables::None);
}

void PropertiesFile::processCustomProperties_WithOnlyEarlyPropertyValueVars(Entries& entries, PropertyValueVariables& variables)
{
    processPass(entries, variables, LineClass::Settings, Variables::EarlyOnly);
}

void PropertiesFile::processNonCustomProps_NoPropertyValueVars(Entries& entries, PropertyValueVariables& variables)
{
    processPass(entries, variables, LineClass::Other, Variables::None);
}

void PropertiesFile::processNonCustomProps_WithOnlyEarlyPropertyValueVars(Entries& entries, PropertyValueVariables& variables)
{
    processPass(entries, variables, LineClass::Other, Variables::EarlyOnly);
}

void PropertiesFile::processCustomProps_WithLatePropertyValueVars(Entries& entries, PropertyValueVariables& variables)
{
    processPass(entries, variables, LineClass::Settings, Variables::Late);
}

void PropertiesFile::processNonCustomProps_WithLatePropertyValueVars(Entries& entries, PropertyValueVariables& variables)
{
    processPass(entries, variables, LineClass::Other, Variables::Late);
}

// Example: kavri.main.class = app.Main is resolved, fails the system-property test, splits into
// kavri.main.class and app.Main after trimming, and ends in setMainClass.
void PropertiesFile::dispatchProperty(PropertyFileEntry* entry, bool withLoaderSettings)
{
    try {
        PropertyValueVariables variables(m_properties);
        // The reference points into the local variables object and is valid only within this call.
        std::string& text = variables.resolvePropertyVariables(entry->getText());
        if (m_properties->isJavaSystemProperty(text)) {
            m_properties->addJavaSystemProperty(text);
            return;
        }
        std::string name = parsePropertyName(text);
        std::string value = parsePropertyValue(text);
        LocalUtilities::trim(name);
        LocalUtilities::trim(value);
        for (const PropertiesCustom::Key& key : PropertiesCustom::keys()) {
            if (key.name == name) {
                if (withLoaderSettings || !key.loaderSetting) {
                    key.apply(*m_properties, *entry, value);
                }
                // Stops at the first match, even when a loader key was skipped, so a line is
                // applied at most once; names not in the table are ignored.
                return;
            }
        }
    } catch (...) {
        ErrHandler::severeError("Error processing property.");
    }
}
