#pragma once

// Number text as the operator and the post-processors write it: any of ' ; : . , ` may be the
// decimal mark, whatever the regional setting, so a file or a preferences value written under
// one setting reads under another. G-code output always uses "." and four decimals.

#include <QChar>
#include <QString>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// `s` with its decimal mark turned into the locale's separator; `defaultText` when `s` is blank.
QString getRegionValue(const QString &s, const QString &defaultText);
// The number in getRegionValue(s, defaultText); throws NumberFormatError when it is none.
double getDouble(const QString &s, const QString &defaultText);
// Exactly four decimals, "." as mark, no grouping: 1.5 -> "1.5000".
QString getGCodeFormat(double x);
// The decimal separator of the current default locale (a single character).
char16_t localeDecimalSeparator();
// A word as a number error quotes it: its first 40 characters, and "…" when there were more.
QString quotedNumberText(const QString &word);

namespace NumberText {

inline bool isBlank(char16_t c) {
    return c <= u' ';
}

template <class Ch> std::basic_string_view<Ch> trimmed(std::basic_string_view<Ch> t) {
    std::size_t b = 0, e = t.size();
    while (b < e && isBlank(static_cast<char16_t>(t[b])))
        ++b;
    while (e > b && isBlank(static_cast<char16_t>(t[e - 1])))
        --e;
    return t.substr(b, e - b);
}

inline bool isDecimalMark(char16_t c) {
    return c == u'\'' || c == u';' || c == u':' || c == u'.' || c == u',' || c == u'`';
}

// Reads a plain decimal number whose point is "." (optional sign, digits, point, exponent).
inline std::optional<double> parsePlain(const char *b, const char *e) {
    bool negative = false;
    if (b < e && (*b == '+' || *b == '-')) {
        negative = *b == '-';
        ++b;
    }
    // from_chars would also take "inf" and "nan", which are no numbers to an operator.
    if (b == e || !((*b >= '0' && *b <= '9') || *b == '.'))
        return std::nullopt;
    double v = 0;
    auto [ptr, ec] = std::from_chars(b, e, v, std::chars_format::general);
    if (ec != std::errc() || ptr != e)
        return std::nullopt;
    return negative ? -v : v;
}

// The digits of [sign] digits [mark digits] from text[i] on, read as one integer: the scan
// stops at the first character that is neither a digit nor, once, a mark `isMark` accepts.
struct ShortDecimal {
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::size_t decimals = 0;
    bool negative = false;
    // Where the scan stopped.
    std::size_t end = 0;

    // At most 15 digits: the integer is below 2^53, and over an exact power of ten it rounds
    // correctly.
    bool exact() const { return digits > 0 && digits <= 15; }
    double value() const {
        static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const double magnitude = static_cast<double>(mantissa) / powers[decimals];
        return negative ? -magnitude : magnitude;
    }
};

template <class Ch, class IsMark>
inline ShortDecimal scanShortDecimal(std::basic_string_view<Ch> text, std::size_t i, IsMark isMark) {
    ShortDecimal scan;
    const std::size_t n = text.size();
    if (i < n && (text[i] == Ch('-') || text[i] == Ch('+'))) {
        scan.negative = text[i] == Ch('-');
        ++i;
    }
    const std::size_t integerStart = i;
    while (i < n && text[i] >= Ch('0') && text[i] <= Ch('9'))
        scan.mantissa = scan.mantissa * 10 + static_cast<std::uint64_t>(text[i++] - Ch('0'));
    scan.digits = i - integerStart;
    if (i < n && isMark(static_cast<char16_t>(text[i]))) {
        const std::size_t fractionStart = ++i;
        while (i < n && text[i] >= Ch('0') && text[i] <= Ch('9'))
            scan.mantissa = scan.mantissa * 10 + static_cast<std::uint64_t>(text[i++] - Ch('0'));
        scan.decimals = i - fractionStart;
        scan.digits += scan.decimals;
    }
    scan.end = i;
    return scan;
}

// The common shape of a G-code number, [sign] digits [mark digits] with at most 15 digits,
// read exactly without the general reader. Anything else (blanks, exponent, long digits, odd
// marks) is left to the general path by returning nullopt.
template <class Ch>
inline std::optional<double> readShortDecimal(std::basic_string_view<Ch> text, char16_t localeSeparator) {
    const ShortDecimal scan = scanShortDecimal(
        text, 0, [localeSeparator](char16_t c) { return isDecimalMark(c) || c == localeSeparator; });
    if (scan.end != text.size() || !scan.exact())
        return std::nullopt;
    return scan.value();
}

// The general path of readDecimal, kept out of line so the common short number pays nothing
// for its buffer.
template <class Ch>
[[gnu::noinline]] std::optional<double> readGeneralDecimal(std::basic_string_view<Ch> text,
                                                           char16_t localeSeparator) {
    text = trimmed(text);
    if (text.empty())
        return 0.0;
    char16_t mark = 0;
    for (Ch ch : text) {
        const auto c = static_cast<char16_t>(ch);
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            continue;
        if (isDecimalMark(c)) {
            mark = c;
            break;
        }
    }
    char small[64];
    std::string large;
    const std::size_t needed = text.size() + 1;
    char *out = small;
    if (needed > sizeof small) {
        large.resize(needed);
        out = large.data();
    }
    char *p = out;
    if (mark != 0 && static_cast<char16_t>(text.front()) == mark)
        *p++ = '0';
    for (Ch ch : text) {
        const auto c = static_cast<char16_t>(ch);
        if ((mark != 0 && c == mark) || c == localeSeparator)
            *p++ = '.';
        else if (c == u'.' || c >= 0x80)
            return std::nullopt; // a point that is not the decimal mark, or no ASCII at all
        else
            *p++ = static_cast<char>(c);
    }
    return parsePlain(out, p);
}

// The whole getDouble(getRegionValue(text, "0"), "0") in one pass without heap allocation: the
// first mark found and the locale's separator both act as the point; any other mark, a second
// point or a stray character makes the text no number. Blank text reads as 0.
template <class Ch>
inline std::optional<double> readDecimal(std::basic_string_view<Ch> text, char16_t localeSeparator) {
    if (auto quick = readShortDecimal(text, localeSeparator))
        return quick;
    return readGeneralDecimal(text, localeSeparator);
}

// readDecimal for the reader's hot loop: the number into `value`, false when the text is no number.
// The two paths meet in a plain double rather than an optional, which the compiler would store
// in halves and read back whole, stalling on every word.
template <class Ch>
inline bool readDecimal(std::basic_string_view<Ch> text, char16_t localeSeparator, double &value) {
    if (const auto quick = readShortDecimal(text, localeSeparator)) {
        value = *quick;
        return true;
    }
    const auto general = readGeneralDecimal(text, localeSeparator);
    if (general)
        value = *general;
    return general.has_value();
}

} // namespace NumberText
