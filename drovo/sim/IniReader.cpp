/*
 * Parses a settings text into one map keyed by lower-cased "section\nkey" entries and answers
 * lookups from it. Values come back as text, numbers or integers, with the caller's fallback
 * whenever a key is absent or unreadable. fromFile reads the whole file and hands it to fromText,
 * so text and file are parsed alike.
 */
#include "IniReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

namespace drovo {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string trimmed(const std::string &s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// A newline joins the two because getline never leaves one inside a line: "[Motion]" with
// "MaxFeed" becomes "motion\nmaxfeed".
std::string keyOf(const std::string &section, const std::string &key) {
    return lower(section) + '\n' + lower(key);
}

} // namespace

IniReader IniReader::fromFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty reader whose fileWasRead() stays false.
    if (!in)
        return {};
    std::ostringstream content;
    content << in.rdbuf();
    IniReader reader = fromText(content.str());
    reader.m_fileWasRead = true;
    return reader;
}

IniReader IniReader::fromText(const std::string &text) {
    IniReader reader;
    std::string section;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Trimming also strips the CR of CR LF lines, which binary reading keeps.
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = trimmed(line.substr(1, line.size() - 2));
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        // Keys before any section header fall under the empty section. The line splits at its
        // first '=', so a value may itself hold '='. A later duplicate key overwrites the earlier
        // one.
        reader.m_values[keyOf(section, trimmed(line.substr(0, eq)))] = trimmed(line.substr(eq + 1));
    }
    return reader;
}

std::optional<std::string> IniReader::value(const std::string &section, const std::string &key) const {
    const auto it = m_values.find(keyOf(section, key));
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

std::string IniReader::text(const std::string &section, const std::string &key,
                            const std::string &fallback) const {
    return value(section, key).value_or(fallback);
}

double IniReader::number(const std::string &section, const std::string &key, double fallback) const {
    const auto v = value(section, key);
    if (!v || v->empty())
        return fallback;
    double result = fallback;
    // from_chars refuses a leading '+', so it is skipped. Text after the number is not checked, so
    // "12mm" reads as 12.
    const char *begin = v->data() + (v->front() == '+' ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(begin, v->data() + v->size(), result);
    return ec == std::errc() ? result : fallback;
}

int IniReader::integer(const std::string &section, const std::string &key, int fallback) const {
    const double n = number(section, key, fallback);
    // int() truncates toward zero: "2.9" gives 2 and "-2.9" gives -2.
    return int(n);
}

} // namespace drovo
