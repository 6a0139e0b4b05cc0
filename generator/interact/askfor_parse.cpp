// Taking an ASKFOR token apart, and the choices of a LIST.
#include <string>
#include <string_view>

#include "generator/flow/string_primitives.h"
#include "generator/interact/interact.h"
#include "platform/text.h"

namespace vantor {

namespace {

std::string_view trimBoth(std::string_view s) { return trimTrailing(trimLeading(s)); }

// A character that can start a word of a word-form list.
bool startsListWord(char c) {
    return c == '-' || c == '.' || (c >= '0' && c <= '9') || c == ':' || (c >= 'A' && c <= 'Z') || c == '\\' ||
           c == '_';
}

}  // namespace

bool parseAskFor(std::string_view token, AskForParts& parts) {
    parts = AskForParts{};
    std::size_t first = token.find(';');
    if (first != std::string_view::npos) {
        std::size_t second = token.find(';', first + 1);
        if (second != std::string_view::npos) parts.prompt = std::string(token.substr(first + 1, second - first - 1));
    }
    std::string t = upperCase(trimBoth(token));
    t = t.size() >= 4 ? t.substr(2, t.size() - 4) : std::string();
    std::size_t kw = t.find("ASKFOR");
    if (kw == std::string::npos) return false;
    t.erase(0, std::min(t.size(), kw + 7));

    std::size_t semi = t.find(';');
    if (semi == std::string::npos) return false;
    std::string_view formatPart = trimBoth(std::string_view(t).substr(0, semi));
    std::string_view word, rest;
    splitWord(formatPart, word, rest);
    parts.format = std::string(word);
    parts.list = std::string(trimLeading(rest));
    t.erase(0, semi + 1);

    semi = t.find(';');
    if (semi == std::string::npos) return false;
    std::string_view name = trimBoth(std::string_view(t).substr(semi + 1));
    std::size_t lastBlank = name.find_last_of(" \t");
    if (lastBlank != std::string_view::npos) name = name.substr(lastBlank + 1);
    parts.name = upperCase(name);
    return true;
}

void parseChoiceList(std::string_view list, ChoiceTable& table) {
    std::string_view text = trimBoth(list);
    if (text.empty()) return;
    // A single character is a one-word list, not a separator with nothing around it.
    if (text.size() > 1 && text.back() == text.front()) {
        char sep = text.front();
        text.remove_prefix(1);
        while (!text.empty()) {
            std::size_t end = text.find(sep);
            std::string_view choice = text.substr(0, end);
            addChoice(table, trimBoth(choice));
            text = end == std::string_view::npos ? std::string_view() : text.substr(end);
            text = trimLeading(text);
            if (!text.empty() && text.front() == sep) text.remove_prefix(1);
        }
        return;
    }
    while (!text.empty()) {
        while (!text.empty() && !startsListWord(text.front())) text.remove_prefix(1);
        // Nothing that can start a word is left: the list ends here, without an empty choice.
        if (text.empty()) break;
        std::string_view word, rest;
        splitWord(text, word, rest);
        addChoice(table, word);
        text = trimLeading(rest);
    }
}

}  // namespace vantor
