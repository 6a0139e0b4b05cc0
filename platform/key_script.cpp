/*
 * Turns script text into key codes in one left-to-right pass. Text between "<" and ">" is tried
 * first as a wait, then as a key name; other characters are decoded from UTF-8 and mapped to a
 * code page 437 key. A wait is held in pendingAfter until the next key takes it. The first error
 * ends the pass.
 */
#include "platform/key_script.h"

#include "platform/cp437.h"

namespace vantor {

namespace {

// The named keys, and "lt" for a literal "<".
bool lookUpName(const std::string& name, KeyCode& code) {
    if (name == "lt") {
        code = keyForChar('<');
        return true;
    }
    return keyForName(name, code);
}

// "after N" with N a decimal count of polls.
bool parseAfter(const std::string& name, int& polls) {
    if (name.rfind("after ", 0) != 0) return false;
    std::string digits = name.substr(6);
    // Nine digits at most keep the value within a 32-bit int: 999999999 still fits.
    if (digits.empty() || digits.size() > 9) return false;
    polls = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        polls = polls * 10 + (c - '0');
    }
    return true;
}

}  // namespace

KeyScript parseKeyScript(const std::string& text) {
    KeyScript script;
    int line = 1;
    int pendingAfter = -1;
    const auto fail = [&](const std::string& what) {
        // Keys parsed before the error are dropped, so a failed script never yields a partial
        // list.
        script.keys.clear();
        script.error = "line " + std::to_string(line) + ": " + what;
        return script;
    };
    const auto add = [&](KeyCode code) {
        script.keys.push_back(ScriptKey{code, pendingAfter});
        // A wait applies to one key only; -1 marks that none is pending, so <after 0> still counts
        // as one.
        pendingAfter = -1;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
            continue;
        }
        if (c == '\r') {
            ++i;
            continue;
        }
        if (c == '<') {
            std::size_t close = text.find('>', i + 1);
            std::size_t lineEnd = text.find('\n', i + 1);
            // Without a further line break lineEnd is npos, the largest value, so any ">" found
            // passes.
            if (close == std::string::npos || close > lineEnd)
                return fail("\"<\" without \">\" (write <lt> for a literal \"<\")");
            // For "<F1>" at 0, close is 3, the name takes 2 characters and i moves to 4.
            std::string name = text.substr(i + 1, close - i - 1);
            i = close + 1;
            int polls = 0;
            KeyCode code = 0;
            if (parseAfter(name, polls)) {
                if (pendingAfter >= 0) return fail("<" + name + "> follows another <after N>");
                pendingAfter = polls;
            } else if (lookUpName(name, code)) {
                add(code);
            } else {
                return fail("unknown key name <" + name + ">");
            }
            continue;
        }
        std::size_t start = i;
        // Decoding moves i past the whole character, which also lets the error below quote its
        // bytes.
        char32_t u = decodeUtf8(text, i);
        std::uint8_t ch = 0;
        if (u == 0xFFFD || !unicodeToCp437(u, ch))
            return fail("character \"" + text.substr(start, i - start) + "\" has no code page 437 code");
        add(keyForChar(ch));
    }
    if (pendingAfter >= 0) return fail("<after " + std::to_string(pendingAfter) + "> is not followed by a key");
    return script;
}

}  // namespace vantor
