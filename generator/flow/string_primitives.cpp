#include "generator/flow/string_primitives.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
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

}  // namespace

bool findToken(std::string_view line, bool directivesOnly, std::size_t& start, std::size_t& end) {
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
        const std::size_t close = findPair(line, dir + 2, '>', '>');
        const std::size_t inner = directivesOnly ? npos : findPair(line, dir + 2, '{', '{');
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
    const std::size_t close = findPair(line, macroAt + 2, '}', '}');
    if (close == npos) return false;
    start = macroAt + 1;
    end = close + 1;
    return true;
}

}  // namespace vantor
