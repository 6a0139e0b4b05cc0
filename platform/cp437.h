#pragma once
// Code page 437 and Unicode, as the PC shows the 256 codes.
#include <cstdint>
#include <string>

namespace vantor {

// Unicode code point of each code as the PC shows it: 00h as a blank, 01h-1Fh as their glyphs
// (smileys, card suits, arrows), 7Fh as a house, FFh as a no-break space.
char32_t cp437ToUnicode(std::uint8_t c);
// Appends the UTF-8 form of the code's glyph.
void appendCp437Utf8(std::string& out, std::uint8_t c);
// The code for a Unicode code point; false when code page 437 has none. Plain ASCII maps to itself
// (control codes too), so does every glyph cp437ToUnicode gives.
bool unicodeToCp437(char32_t u, std::uint8_t& c);
// Decodes one UTF-8 sequence at s[i]; advances i. Invalid bytes give U+FFFD and advance by one.
char32_t decodeUtf8(const std::string& s, std::size_t& i);

}  // namespace vantor
