#pragma once
// Text is bytes in code page 437 held in std::string. Every place where the system cuts a text to a
// length goes through cutText, so that the limits stay visible.
#include <string>
#include <string_view>

namespace vantor {

// The first max bytes of s.
std::string cutText(std::string_view s, std::size_t max);
// The first max bytes of s, without a copy.
inline std::string_view cutView(std::string_view s, std::size_t max) { return s.substr(0, max); }
// Cuts s in place to at most max bytes.
void cutTo(std::string& s, std::size_t max);
// Upper-casing changes only the letters a to z (inline: name look-ups upper-case every byte).
inline char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
std::string upperCase(std::string_view s);
// A blank is a space or a tab.
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace vantor
