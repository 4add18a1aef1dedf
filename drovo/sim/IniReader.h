#pragma once

#include <map>
#include <optional>
#include <string>

namespace drovo {

// Reads the simulator's settings file. Sections and keys are matched case-insensitively so a
// hand-edited file behaves like the operator expects; a missing file simply yields no values.
class IniReader {
public:
    static IniReader fromFile(const std::string &path);
    static IniReader fromText(const std::string &text);

    std::optional<std::string> value(const std::string &section, const std::string &key) const;
    std::string text(const std::string &section, const std::string &key, const std::string &fallback) const;
    double number(const std::string &section, const std::string &key, double fallback) const;
    int integer(const std::string &section, const std::string &key, int fallback) const;

    bool fileWasRead() const { return m_fileWasRead; }

private:
    std::map<std::string, std::string> m_values; // "section\nkey" in lower case -> raw value
    bool m_fileWasRead = false;
};

} // namespace drovo
