#include "generator/flow/string_primitives.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace vantor {

void upperCaseInPlace(std::string& s) {
    // Eight (or four) bytes at a time: a byte gets its 20h bit cleared when it is below 80h and lies
    // in 'a'..'z' (the two sums set a byte's high bit at 'a' and past 'z' without carrying over).
    // Upper-casing twice changes nothing, so the last word may overlap bytes already done.
    auto upperWord = [](char* at, auto w) {
        using W = decltype(w);
        constexpr W kOnes = static_cast<W>(0x0101010101010101ULL), kHigh = static_cast<W>(0x8080808080808080ULL);
        std::memcpy(&w, at, sizeof w);
        const W low7 = w & static_cast<W>(~kHigh);
        const W fromA = low7 + kOnes * (0x80 - 'a');
        const W pastZ = low7 + kOnes * (0x80 - 'z' - 1);
        w ^= static_cast<W>(((fromA ^ pastZ) & ~w & kHigh) >> 2);
        std::memcpy(at, &w, sizeof w);
    };
    char* d = s.data();
    const std::size_t n = s.size();
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) upperWord(d + i, std::uint64_t{});
        upperWord(d + n - 8, std::uint64_t{});
    } else if (n >= 4) {
        upperWord(d, std::uint32_t{});
        upperWord(d + n - 4, std::uint32_t{});
    } else {
        for (std::size_t i = 0; i < n; ++i) d[i] = upperChar(d[i]);
    }
}

bool isWordChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '+': case '-': case '.': case ':': case '?': case '\\': case '_': return true;
        default: return false;
    }
}

void splitWord(std::string_view s, std::string_view& word, std::string_view& rest) {
    std::size_t i = 0;
    while (i < s.size() && isWordChar(s[i])) ++i;
    word = s.substr(0, i);
    rest = s.substr(i);
}

std::size_t findText(std::string_view pattern, std::string_view text) {
    const std::size_t m = pattern.size();
    const std::size_t n = text.size();
    if (m == 0 || n == 0 || m > n) return 0;
    if (m == 1) {
        const void* p = std::memchr(text.data(), pattern[0], n);
        return p ? static_cast<const char*>(p) - text.data() + 1 : 0;
    }
    // Skip table: how far the pattern may move when the text byte under its last character is c.
    // The last character's own entry is 0: that is where a full comparison is tried.
    std::size_t skip[256];
    for (std::size_t& s : skip) s = m;
    for (std::size_t i = 1; i < m; ++i) skip[static_cast<unsigned char>(pattern[i - 1])] = m - i;
    const unsigned char last = static_cast<unsigned char>(pattern[m - 1]);
    skip[last] = 0;
    std::size_t e = m;  // 1-based text position under the pattern's last character
    while (e <= n) {
        const std::size_t step = skip[static_cast<unsigned char>(text[e - 1])];
        if (step != 0) {
            e += step;
            continue;
        }
        std::size_t k = m;
        while (k > 0 && pattern[k - 1] == text[e - m + k - 1]) --k;
        if (k == 0) return e - m + 1;
        ++e;
    }
    return 0;
}

namespace {

// 0-based index of the first pair ab at or after from, or npos.
std::size_t findPair(std::string_view s, std::size_t from, char a, char b) {
    while (from + 1 < s.size()) {
        const void* p = std::memchr(s.data() + from, a, s.size() - from - 1);
        if (!p) return std::string_view::npos;
        const std::size_t i = static_cast<const char*>(p) - s.data();
        if (s[i + 1] == b) return i;
        from = i + 1;
    }
    return std::string_view::npos;
}

// The same, most often without a call: the closing pair is mostly a few bytes on, so the sixteen
// positions from `from` are tried at once (on a line of 17 bytes or more; a window that would
// pass the line's end is moved back to end there, the positions before from masked off).
[[gnu::always_inline]] inline std::size_t findPairQuick(std::string_view s, std::size_t from, char a, char b) {
#if defined(__SSE2__)
    const std::size_t n = s.size();
    if (n >= 17 && from + 1 < n) {
        const std::size_t at = std::min(from, n - 17);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at + 1));
        auto m = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(next, _mm_set1_epi8(b)))));
        m &= ~0u << (from - at);
        if (m != 0) return at + static_cast<std::size_t>(__builtin_ctz(m));
        if (at == n - 17) return std::string_view::npos;
        from = at + 16;
    }
#endif
    return findPair(s, from, a, b);
}

// 0-based index of the first "<<" or "{{" (without "{{" when directivesOnly), or npos; star tells
// whether the line holds a '*' when there is no opener. Both openers are one byte twice: sixteen
// bytes at a time are compared with themselves one further on, the last sixteen overlapping.
std::size_t findOpener(std::string_view s, bool directivesOnly, bool& star) {
    const char* d = s.data();
    const std::size_t n = s.size();
    const char brace = directivesOnly ? '<' : '{';
    star = false;
#if defined(__SSE2__)
    if (n >= 17) {
        const __m128i vl = _mm_set1_epi8('<'), vb = _mm_set1_epi8(brace), vs = _mm_set1_epi8('*');
        __m128i stars = _mm_setzero_si128();
        for (std::size_t at = 0;; at = std::min(at + 16, n - 17)) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at + 1));
            const __m128i opener = _mm_or_si128(_mm_cmpeq_epi8(v, vl), _mm_cmpeq_epi8(v, vb));
            if (const int m = _mm_movemask_epi8(_mm_and_si128(opener, _mm_cmpeq_epi8(v, next))); m != 0)
                return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m)));
            stars = _mm_or_si128(stars, _mm_or_si128(_mm_cmpeq_epi8(v, vs), _mm_cmpeq_epi8(next, vs)));
            if (at == n - 17) break;
        }
        star = _mm_movemask_epi8(stars) != 0;
        return std::string_view::npos;
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        if ((d[i] == '<' || d[i] == brace) && i + 1 < n && d[i + 1] == d[i]) return i;
        star = star || d[i] == '*';
    }
    return std::string_view::npos;
}

// Bit k set: byte k of the 16 at p is a byte up to 0Dh (a line end or a control) or begins "<<",
// "{{" or "*>". Reads p[0..16]: the byte after the 16 completes a pair.
unsigned specialBits16(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lt = _mm_cmpeq_epi8(v, _mm_set1_epi8('<')), br = _mm_cmpeq_epi8(v, _mm_set1_epi8('{'));
    const __m128i st = _mm_cmpeq_epi8(v, _mm_set1_epi8('*'));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x0D)), v)));
    // The pairs are looked for only where one of their first bytes is: in most text there is none.
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(lt, br), st)) != 0) {
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        const __m128i doubled = _mm_and_si128(_mm_cmpeq_epi8(v, next), _mm_or_si128(lt, br));
        const __m128i closing = _mm_and_si128(st, _mm_cmpeq_epi8(next, _mm_set1_epi8('>')));
        bits |= static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(doubled, closing)));
    }
    return bits;
#else
    unsigned bits = 0;
    for (int k = 0; k < 16; ++k) {
        const auto c = static_cast<unsigned char>(p[k]);
        const char next = p[k + 1];
        if (c <= 0x0D || ((c == '<' || c == '{') && next == p[k]) || (c == '*' && next == '>')) bits |= 1u << k;
    }
    return bits;
#endif
}

// The same for the 64 bytes at p (reads p[0..64]).
std::uint64_t specialBits(const char* p) {
    return specialBits16(p) | std::uint64_t{specialBits16(p + 16)} << 16 | std::uint64_t{specialBits16(p + 32)} << 32 |
           std::uint64_t{specialBits16(p + 48)} << 48;
}

struct LineScan {
    const char* d;
    std::size_t n;
    std::size_t maxLines;
    std::size_t taken = 0;  // the end of the last whole line taken, where the next line begins
    std::size_t count = 0;
};

constexpr std::size_t kLongestPlain = 255;

// The special bytes of the 64 from at on, bit k for byte at + k, in order: false where the lines
// end (a byte that makes its line special, a line too long, or the last line wanted).
inline bool takeSpecials(LineScan& s, std::size_t at, std::uint64_t bits) {
    while (bits != 0) {
        const int k = __builtin_ctzll(bits);
        const std::size_t i = at + static_cast<std::size_t>(k);
        const char c = s.d[i];
        if (c == '\r') {
            // A line end, unless a lone CR, a line too long, or a CR LF beyond the text.
            if (i + 1 >= s.n || s.d[i + 1] != '\n' || i - s.taken > kLongestPlain) return false;
            s.taken = i + 2;
            if (++s.count == s.maxLines) return false;
            bits &= ~(std::uint64_t{3} << k);  // the CR and its LF (the last CR's LF comes next step)
            continue;
        }
        if (c == '\n') {
            if (i + 1 != s.taken) return false;  // only the LF of the CR LF just taken is no lone LF
        } else if (c == 0x07 || c == 0x08 || static_cast<unsigned char>(c) > 0x0D) {
            return false;  // BEL, BS, or the first byte of a pair
        }
        bits &= bits - 1;
    }
    return true;
}

// The bytes from at on, up to 64 of them, padded with blanks, which end nothing and begin no pair.
struct PaddedTail {
    char bytes[80];
    PaddedTail(const LineScan& s, std::size_t at) {
        std::memset(bytes, ' ', sizeof bytes);
        std::memcpy(bytes, s.d + at, std::min<std::size_t>(s.n - at, 64));
    }
};

std::uint64_t validBits(const LineScan& s, std::size_t at) {
    return s.n - at >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (s.n - at)) - 1;
}

void scanPlainLines(LineScan& s) {
    for (std::size_t at = 0; at < s.n && s.count < s.maxLines; at += 64) {
        const std::uint64_t bits =
            at + 65 <= s.n ? specialBits(s.d + at) : specialBits(PaddedTail(s, at).bytes) & validBits(s, at);
        if (!takeSpecials(s, at, bits)) return;
        // No line end within reach: the line is longer than a line can be.
        if (at + 64 > s.taken + kLongestPlain + 2) return;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define VANTOR_AVX2_LINES 1
// The same 32 bytes at a time, on processors that have the instructions.
__attribute__((target("avx2"))) void scanPlainLinesAvx2(LineScan& scan) {
    LineScan s = scan;  // kept in registers
    const __m256i lowest = _mm256_set1_epi8(0x0D), lt = _mm256_set1_epi8('<'), br = _mm256_set1_epi8('{');
    const __m256i st = _mm256_set1_epi8('*'), gt = _mm256_set1_epi8('>');
    auto half = [&](const char* p) __attribute__((target("avx2"))) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i isLt = _mm256_cmpeq_epi8(v, lt), isBr = _mm256_cmpeq_epi8(v, br), isSt = _mm256_cmpeq_epi8(v, st);
        auto bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(v, lowest), v)));
        // The pairs are looked for only where one of their first bytes is: in most text there is none.
        if (_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(isLt, isBr), isSt)) != 0) {
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
            const __m256i doubled = _mm256_and_si256(_mm256_cmpeq_epi8(v, next), _mm256_or_si256(isLt, isBr));
            const __m256i closing = _mm256_and_si256(isSt, _mm256_cmpeq_epi8(next, gt));
            bits |= static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(doubled, closing)));
        }
        return std::uint64_t{bits};
    };
    for (std::size_t at = 0; at < s.n && s.count < s.maxLines; at += 64) {
        std::uint64_t bits;
        if (at + 65 <= s.n) {
            bits = half(s.d + at) | half(s.d + at + 32) << 32;
        } else {
            const PaddedTail tail(s, at);
            bits = (half(tail.bytes) | half(tail.bytes + 32) << 32) & validBits(s, at);
        }
        if (!takeSpecials(s, at, bits)) break;
        if (at + 64 > s.taken + kLongestPlain + 2) break;
    }
    scan = s;
}
#endif

}  // namespace

std::size_t plainLinesLength(std::string_view text, std::size_t maxLines, std::size_t& lines) {
    LineScan s{text.data(), text.size(), maxLines};
#if defined(VANTOR_AVX2_LINES)
    if (__builtin_cpu_supports("avx2"))
        scanPlainLinesAvx2(s);
    else
#endif
        scanPlainLines(s);
    lines = s.count;
    return s.taken;
}

namespace {

// The whole search, for every line (see findToken).
[[gnu::noinline]] bool findTokenSlow(std::string_view line, bool directivesOnly, std::size_t& start, std::size_t& end) {
    constexpr std::size_t npos = std::string_view::npos;
    start = end = 0;
    // Only the first opener of either kind matters: a directive's, or a macro's.
    bool star = false;
    const std::size_t first = findOpener(line, directivesOnly, star);
    if (first == npos && !star) return true;  // plain text: no token, no comment end
    const bool directiveFirst = first != npos && line[first] == '<';
    const std::size_t dir = directiveFirst ? first : npos;
    const std::size_t mac = first != npos && !directiveFirst ? first : npos;
    if (dir == npos && mac == npos) {
        // The end of a comment: the first '*' followed by ">>".
        for (std::size_t i = findPair(line, 0, '*', '>'); i != npos; i = findPair(line, i + 1, '*', '>')) {
            if (i + 2 < line.size() && line[i + 2] == '>') {
                start = i + 1;
                end = i + 2;
                return true;
            }
        }
        return true;
    }
    std::size_t macroAt = npos;
    if (dir != npos && (mac == npos || dir < mac)) {
        if (dir + 2 < line.size() && line[dir + 2] == '*') {
            start = dir + 1;
            end = dir + 2;
            return true;
        }
        const std::size_t close = findPairQuick(line, dir + 2, '>', '>');
        const std::size_t inner = directivesOnly ? npos : findPairQuick(line, dir + 2, '{', '{');
        if (close == npos && inner == npos) return false;
        if (inner == npos || (close != npos && close < inner)) {
            start = dir + 1;
            end = close + 1;
            return true;
        }
        macroAt = inner;  // a macro inside the directive comes first
    } else {
        macroAt = mac;
    }
    const std::size_t close = findPairQuick(line, macroAt + 2, '}', '}');
    if (close == npos) return false;
    start = macroAt + 1;
    end = close + 1;
    return true;
}

#if defined(__SSE2__)
enum class Quick : std::uint8_t { NoToken, Found, Unclosed, Doubt };

// The usual line, whose token is closed within sixteen bytes of its opener, is searched here
// without a call; every other case is a Doubt, for the whole search. d holds the line's n bytes
// and seen >= 17 bytes can be read there (past n, NULs).
[[gnu::always_inline]] inline Quick findTokenQuick(const char* d, std::size_t n, std::size_t seen, bool directivesOnly,
                                                   std::size_t& start, std::size_t& end) {
    const __m128i vl = _mm_set1_epi8('<'), vb = _mm_set1_epi8(directivesOnly ? '<' : '{'), vs = _mm_set1_epi8('*');
    __m128i stars = _mm_setzero_si128();
    std::size_t first = std::string_view::npos;
    for (std::size_t at = 0;; at = std::min(at + 16, seen - 17)) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at + 1));
        const __m128i opener = _mm_or_si128(_mm_cmpeq_epi8(v, vl), _mm_cmpeq_epi8(v, vb));
        if (const int m = _mm_movemask_epi8(_mm_and_si128(opener, _mm_cmpeq_epi8(v, next))); m != 0) {
            first = at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(m)));
            break;
        }
        stars = _mm_or_si128(stars, _mm_or_si128(_mm_cmpeq_epi8(v, vs), _mm_cmpeq_epi8(next, vs)));
        if (at == seen - 17) break;
    }
    if (first == std::string_view::npos) return _mm_movemask_epi8(stars) == 0 ? Quick::NoToken : Quick::Doubt;
    const std::size_t from = first + 2;
    if (from + 1 >= n) return Quick::Doubt;
    const bool directive = d[first] == '<';
    if (directive && d[from] == '*') return Quick::Doubt;
    // The pairs at positions from .. from + 15 (a window past the end is moved back, the positions
    // before from masked off): "}}" after a macro's opener, ">>" and "{{" after a directive's.
    const std::size_t at = std::min(from, seen - 17);
    const bool windowReachesEnd = at == seen - 17;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at + 1));
    const unsigned valid = ~0u << (from - at);
    auto pairs = [&](char a, char b) {
        return static_cast<unsigned>(_mm_movemask_epi8(
                   _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(a)), _mm_cmpeq_epi8(next, _mm_set1_epi8(b))))) &
               valid;
    };
    if (!directive) {
        const unsigned close = pairs('}', '}');
        if (close == 0) return windowReachesEnd ? Quick::Unclosed : Quick::Doubt;
        start = first + 1;
        end = at + static_cast<std::size_t>(__builtin_ctz(close)) + 1;
        return Quick::Found;
    }
    const unsigned close = pairs('>', '>');
    const unsigned inner = directivesOnly ? 0u : pairs('{', '{');
    // The directive closes before any macro inside it begins: within the window, the first ">>"
    // comes before the first "{{" there, and any "{{" beyond the window comes later still.
    if (close != 0 && (inner == 0 || __builtin_ctz(close) < __builtin_ctz(inner))) {
        start = first + 1;
        end = at + static_cast<std::size_t>(__builtin_ctz(close)) + 1;
        return Quick::Found;
    }
    if (close == 0 && inner == 0 && windowReachesEnd) return Quick::Unclosed;
    return Quick::Doubt;
}

// A line shorter than 17 bytes, looked at as a copy padded with NULs: a NUL is part of no opener,
// closing pair or star, so the padding finds nothing.
[[gnu::noinline]] bool findTokenShort(std::string_view line, bool directivesOnly, std::size_t& start, std::size_t& end) {
    const std::size_t n = line.size();
    const char* d = line.data();
    alignas(16) char padded[32] = {};
    if (n >= 8) {
        std::memcpy(padded, d, 8);
        std::memcpy(padded + n - 8, d + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(padded, d, 4);
        std::memcpy(padded + n - 4, d + n - 4, 4);
    } else {
        for (std::size_t i = 0; i < n; ++i) padded[i] = d[i];
    }
    switch (findTokenQuick(padded, n, 17, directivesOnly, start, end)) {
        case Quick::NoToken: case Quick::Found: return true;
        case Quick::Unclosed: return false;
        case Quick::Doubt: break;
    }
    return findTokenSlow(line, directivesOnly, start, end);
}
#endif

}  // namespace

bool findToken(std::string_view line, bool directivesOnly, std::size_t& start, std::size_t& end) {
    start = end = 0;
    // Too short for any token or opener (what is left of a line after its directive is mostly
    // nothing).
    if (line.size() < 2) return true;
#if defined(__SSE2__)
    const std::size_t n = line.size();
    if (n < 17) return findTokenShort(line, directivesOnly, start, end);
    switch (findTokenQuick(line.data(), n, n, directivesOnly, start, end)) {
        case Quick::NoToken: case Quick::Found: return true;
        case Quick::Unclosed: return false;
        case Quick::Doubt: break;
    }
#endif
    return findTokenSlow(line, directivesOnly, start, end);
}

}  // namespace vantor
