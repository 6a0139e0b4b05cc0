#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "generator/flow/string_primitives.h"

namespace vantor {
namespace {

struct Found {
    bool ok;
    std::size_t start, end;
    bool operator==(const Found&) const = default;
};

// The token rules written out with plain searches: the first opener decides; a directive's
// "<<*" opens a comment; a macro inside a directive before its ">>" comes first; with no opener,
// the first "*>>" ends a comment.
Found byTheRules(std::string_view line, bool directivesOnly) {
    constexpr auto npos = std::string_view::npos;
    const std::size_t dir = line.find("<<");
    const std::size_t mac = directivesOnly ? npos : line.find("{{");
    std::size_t macroAt = mac;
    if (dir == npos && mac == npos) {
        const std::size_t c = line.find("*>>");
        return c == npos ? Found{true, 0, 0} : Found{true, c + 1, c + 2};
    }
    if (dir != npos && (mac == npos || dir < mac)) {
        if (dir + 2 < line.size() && line[dir + 2] == '*') return {true, dir + 1, dir + 2};
        const std::size_t close = line.find(">>", dir + 2);
        const std::size_t inner = directivesOnly ? npos : line.find("{{", dir + 2);
        if (close == npos && inner == npos) return {false, 0, 0};
        if (inner == npos || (close != npos && close < inner)) return {true, dir + 1, close + 1};
        macroAt = inner;
    }
    const std::size_t close = line.find("}}", macroAt + 2);
    if (close == npos) return {false, 0, 0};
    return {true, macroAt + 1, close + 1};
}

// Random lines thick with the bytes that make tokens, of every length around the 16 and 17 bytes
// at which the search changes its way, and far past them (closings near and far from openers).
TEST(TokenSearch, AgreesWithTheRulesOnRandomLines) {
    std::mt19937 rng(11);
    const char bytes[] = "<<>>{{}}**a \xB3";
    for (int k = 0; k < 200'000; ++k) {
        const std::size_t n = k % 4 == 0 ? rng() % 120 : rng() % 40;
        std::string line(n, 'x');
        const unsigned density = 1 + rng() % 6;
        for (char& c : line)
            if (rng() % density == 0) c = bytes[rng() % (sizeof bytes - 1)];
        for (bool directivesOnly : {false, true}) {
            std::size_t start = 99, end = 99;
            const bool ok = findToken(line, directivesOnly, start, end);
            const Found got{ok, ok ? start : 0, ok ? end : 0};
            ASSERT_EQ(got, byTheRules(line, directivesOnly)) << "line \"" << line << "\" directivesOnly " << directivesOnly;
        }
    }
}

}  // namespace
}  // namespace vantor
