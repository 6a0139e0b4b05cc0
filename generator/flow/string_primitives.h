#pragma once
// The string primitives every template line goes through, many times per line. Positions are
// 1-based; 0 means "none". The trims and splitWord give views into their argument: keep the
// argument alive while the view is used.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text.h"  // upperCase, isBlank

namespace vantor {

// Without the leading (trailing) blanks; a blank is a space or a tab. Inline: every token of
// every line goes through them several times.
inline std::string_view trimLeading(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isBlank(s[i])) ++i;
    return s.substr(i);
}
inline std::string_view trimTrailing(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && isBlank(s[n - 1])) --n;
    return s.substr(0, n);
}

// s with its letters a-z made upper case in place (other bytes as they are), as upperCase does.
void upperCaseInPlace(std::string& s);

// Letters of either case, digits and + - . : ? \ _ make up a word (so C:\TPL\MAIN.TPL is one word).
bool isWordChar(char c);
// word = the longest leading run of word characters, rest = everything after it.
void splitWord(std::string_view s, std::string_view& word, std::string_view& rest);

// 1-based position of the first occurrence of pattern in text; 0 when there is none or either is
// empty. Exact byte comparison.
std::size_t findText(std::string_view pattern, std::string_view text);

// The next macro "{{...}}", directive "<<...>>", comment start "<<*" or comment end "*>>" in the
// line. True with start/end (1-based) such that the token is the characters start .. end + 1; true
// with start = end = 0 when the line holds no token; false for an opener without its closing pair.
// With directivesOnly, "{{" opens nothing.
bool findToken(std::string_view line, bool directivesOnly, std::size_t& start, std::size_t& end);

// The length of the longest run of whole lines at the start of text that a template copy may take
// as they stand, and in lines their number (at most maxLines). Each such line is ended by CR LF, is
// at most 255 characters long and holds no other CR, no LF, BS or BEL (the windows act on them) and
// no "<<", "{{" or "*>" (where a token could begin).
std::size_t plainLinesLength(std::string_view text, std::size_t maxLines, std::size_t& lines);

}  // namespace vantor
