#pragma once

// Where the first word of a trimmed G-code text ends. Shared by TParser's text interface and the
// reader's byte-level hot path, so both split words in exactly the same places.

#include <cstddef>
#include <string_view>

namespace WordBoundary {

template <class Ch> constexpr bool isLetter(Ch c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Length of the first word of `t`, which must already be trimmed. A word's letter is always its
// first character and its number at least one character, so only positions from 3 on (1-based)
// can end it: X1.5Y2 splits before Y, a blank or letter at position 2 does not split. A ";"
// ends the word before it from position 2 on, as the rest of the line is a comment.
template <class Ch> constexpr std::size_t wordEnd(std::basic_string_view<Ch> t) {
    const std::size_t length = t.size();
    if (length >= 2 && t[1] == Ch(';'))
        return 1;
    // One pass from position 3: a letter or parenthesis ends the word before it, a blank ends
    // the word with it (trimmed later); whichever comes first decides.
    for (std::size_t i = 2; i < length; ++i) {
        const Ch c = t[i];
        if (c == Ch(' '))
            return i + 1;
        if (isLetter(c) || c == Ch('(') || c == Ch(')') || c == Ch(';'))
            return i;
    }
    return length;
}

} // namespace WordBoundary
