/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8. Two tables give the glyphs
 * of the codes below 20h and from 80h up; the way out indexes them, and the way back searches the
 * same tables, then a short list of look-alikes. Decoding UTF-8 is a separate step whose result
 * can be handed to the reverse look-up.
 */
#include "platform/cp437.h"

namespace vantor {

namespace {

// Glyphs of the codes outside plain ASCII, as the PC's character generator draws them.
constexpr char16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by the code less 80h. Every entry fits in 16 bits, which is why three UTF-8 bytes are
// enough when a glyph is appended.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Look-alike code points that keyboards and fonts give for a few of the glyphs.
struct Alias {
    char32_t u;
    std::uint8_t c;
};
constexpr Alias kAliases[] = {
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2126, 0xEA},  // ohm sign
};

}  // namespace

char32_t cp437ToUnicode(std::uint8_t c) {
    if (c < 0x20) return kLow[c];
    if (c == 0x7F) return 0x2302;
    if (c < 0x80) return c;
    return kHigh[c - 0x80];
}

// Code C4h is U+2500, which goes out as the three bytes E2 94 80; code 80h is U+00C7 and takes
// two, C3 87.
void appendCp437Utf8(std::string& out, std::uint8_t c) {
    char32_t u = cp437ToUnicode(c);
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// ASCII is settled first, so U+007F and the house U+2302 both give 7Fh. When nothing matches, c is
// left untouched.
bool unicodeToCp437(char32_t u, std::uint8_t& c) {
    if (u < 0x80) {
        c = static_cast<std::uint8_t>(u);
        return true;
    }
    // Starts at 1 because entry 0 is the blank, which the ASCII branch has already mapped to 20h;
    // code 00h therefore does not survive a round trip.
    for (int i = 1; i < 32; ++i)
        if (kLow[i] == u) {
            c = static_cast<std::uint8_t>(i);
            return true;
        }
    if (u == 0x2302) {
        c = 0x7F;
        return true;
    }
    for (int i = 0; i < 128; ++i)
        if (kHigh[i] == u) {
            c = static_cast<std::uint8_t>(0x80 + i);
            return true;
        }
    for (const Alias& a : kAliases)
        if (a.u == u) {
            c = a.c;
            return true;
        }
    return false;
}

// The caller must keep i below s.size(). Each call moves i forward by at least one, so a loop over
// a string ends even on bad bytes.
char32_t decodeUtf8(const std::string& s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b = byte(i);
    int len = 0;
    char32_t u = 0;
    char32_t min = 0;
    if (b < 0x80) {
        ++i;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        // The lead byte gives the length and the top bits; min is the smallest value that needs
        // that length. C0 80 decodes to 0, below 80h, and is refused later for that reason.
        len = 2, u = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        len = 3, u = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        len = 4, u = b & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // Checked before the continuation bytes are read, so a sequence cut off by the end of the
    // string is not read past it.
    if (i + len > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        unsigned char cb = byte(i + k);
        if ((cb & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded
            // afresh: E2 41 42 gives U+FFFD, then A and B.
            ++i;
            return 0xFFFD;
        }
        u = (u << 6) | (cb & 0x3F);
    }
    // Overlong forms, surrogates and values past the last plane are not characters.
    if (u < min || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return u;
}

}  // namespace vantor
