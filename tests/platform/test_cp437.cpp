#include <gtest/gtest.h>

#include "platform/cp437.h"

using namespace vantor;

namespace {

// The 256 glyphs as the PC draws them, 16 to a line, written out as text (NUL as a blank and FFh
// as a no-break space).
const char* const kGlyphs[16] = {
    " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",
    "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
    " !\"#$%&'()*+,-./",
    "0123456789:;<=>?",
    "@ABCDEFGHIJKLMNO",
    "PQRSTUVWXYZ[\\]^_",
    "`abcdefghijklmno",
    "pqrstuvwxyz{|}~⌂",
    "ÇüéâäàåçêëèïîìÄÅ",
    "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
    "áíóúñÑªº¿⌐¬½¼¡«»",
    "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧",
    "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
    "αßΓπΣσµτΦΘΩδ∞φε∩",
    "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

}  // namespace

TEST(Cp437, EveryCodeShowsItsGlyphAndMapsBack) {
    for (int line = 0; line < 16; ++line) {
        std::string ref = kGlyphs[line];
        std::size_t at = 0;
        for (int k = 0; k < 16; ++k) {
            int code = line * 16 + k;
            std::size_t start = at;
            char32_t u = decodeUtf8(ref, at);
            std::string out;
            appendCp437Utf8(out, static_cast<std::uint8_t>(code));
            EXPECT_EQ(out, ref.substr(start, at - start)) << "code " << code;
            EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(code)), u) << "code " << code;
            std::uint8_t back = 0;
            ASSERT_TRUE(unicodeToCp437(u, back)) << "code " << code;
            // The blank stands for both NUL and the space; everything else comes back as itself.
            EXPECT_EQ(back, code == 0 ? 0x20 : code) << "code " << code;
        }
        EXPECT_EQ(at, ref.size()) << "line " << line;
    }
}

TEST(Cp437, ControlCodesAndUnknownCodePoints) {
    std::uint8_t c = 0xAA;
    EXPECT_TRUE(unicodeToCp437(0x0D, c));
    EXPECT_EQ(c, 0x0D);
    EXPECT_FALSE(unicodeToCp437(0x20AC, c));  // euro sign
    EXPECT_FALSE(unicodeToCp437(0x1F600, c));
}

TEST(Cp437, Utf8DecodingRejectsMalformedSequences) {
    struct Case {
        std::string bytes;
        char32_t first;
        std::size_t advance;
    };
    const Case cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x95\x90", 0x2550, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xC3", 0xFFFD, 1},               // cut short
        {"\xC0\xAF", 0xFFFD, 1},           // overlong "/"
        {"\xED\xA0\x80", 0xFFFD, 1},       // surrogate
        {"\xE2\x28\xA1", 0xFFFD, 1},       // bad continuation
        {"\xFF", 0xFFFD, 1},
        {"\xF4\x90\x80\x80", 0xFFFD, 1},   // past U+10FFFF
    };
    for (const Case& c : cases) {
        std::size_t i = 0;
        EXPECT_EQ(decodeUtf8(c.bytes, i), c.first) << c.bytes;
        EXPECT_EQ(i, c.advance) << c.bytes;
    }
}
