#pragma once

#include <cstdint>
#include <string>

// One logical line of the configuration file.
class PropertyFileEntry {
public:
    PropertyFileEntry() = default;
    virtual ~PropertyFileEntry() = default;

    // Writable: variable expansion rewrites the text in place.
    std::string& getText() { return m_text; }
    void setText(const std::string& text) { m_text = text; }
    uint32_t getRowNumber() const { return m_rowNumber; }
    void setRowNumber(uint32_t row) { m_rowNumber = row; }
    std::string& getName() { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    std::string& getValue() { return m_value; }
    void setValue(const std::string& value) { m_value = value; }

private:
    uint32_t m_rowNumber = 0;
    std::string m_text;
    std::string m_name;
    std::string m_value;
};
