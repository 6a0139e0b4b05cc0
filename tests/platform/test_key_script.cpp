/*
 * These tests pin down how a key script's text becomes key codes, and how codes map back to names.
 * A code holds the scan code in its high byte and the character in its low byte, so "a" is 0x1E61
 * and F1, which has no character, is 0x3B00. Scripts go through parseKeyScript, which returns
 * either keys or an error text, and the single-character tables go through keyForChar and keyName.
 * Each table row is independent, and a failing row prints its script or character.
 */
#include <gtest/gtest.h>

#include "platform/key_script.h"
#include "platform/keys.h"

using namespace vantor;

namespace {

// Drops the afterPolls values so that a whole script can be compared with a plain list of codes.
std::vector<KeyCode> codes(const KeyScript& s) {
    std::vector<KeyCode> r;
    for (const ScriptKey& k : s.keys) r.push_back(k.code);
    return r;
}

}  // namespace

TEST(KeyScript, CharactersAndNamedKeys) {
    struct Case {
        const char* script;
        std::vector<KeyCode> keys;
    };
    const Case cases[] = {
        {"a.1 ", {0x1E61, 0x342E, 0x0231, 0x3920}},
        {"Az?", {0x1E41, 0x2C7A, 0x353F}},
        {"<Enter><Esc><Tab><S-Tab><BS>", {0x1C0D, 0x011B, 0x0F09, 0x0F00, 0x0E08}},
        {"<Up><Down><Left><Right>", {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"<Home><End><PgUp><PgDn><Ins><Del>", {0x4700, 0x4F00, 0x4900, 0x5100, 0x5200, 0x5300}},
        {"<F1><F9><F10><Space>", {0x3B00, 0x4300, 0x4400, 0x3920}},
        {"<lt>x>", {0x333C, 0x2D78, 0x343E}},  // a lone ">" is a character
        {"a\nb\r\nc", {0x1E61, 0x3062, 0x2E63}},  // line breaks are not keys
        {"\xC3\xA9\xE2\x95\x90", {0x0082, 0x00CD}},  // é and ═: code page 437, no scan code
        {"", {}},
    };
    for (const Case& c : cases) {
        KeyScript s = parseKeyScript(c.script);
        EXPECT_EQ(s.error, "") << c.script;
        EXPECT_EQ(codes(s), c.keys) << c.script;
    }
}

TEST(KeyScript, AfterBindsToTheNextKeyOnly) {
    // The line break after <after 0> is no key, so the count passes over it and lands on <Esc>.
    KeyScript s = parseKeyScript("x<after 3><F1>y<after 0>\n<Esc>");
    ASSERT_EQ(s.error, "");
    // Stops here on a wrong count, since the checks below index up to keys[3].
    ASSERT_EQ(s.keys.size(), 4u);
    // -1 marks a key without a wait; 0 is a real count, as the last key shows.
    EXPECT_EQ(s.keys[0].afterPolls, -1);
    EXPECT_EQ(s.keys[1].afterPolls, 3);
    EXPECT_EQ(s.keys[1].code, key::F1);
    EXPECT_EQ(s.keys[2].afterPolls, -1);
    EXPECT_EQ(s.keys[3].afterPolls, 0);
}

TEST(KeyScript, BadScriptsAreRefusedWithTheLine) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"ab\n<Foo>", "line 2: unknown key name <Foo>"},
        {"<enter>", "line 1: unknown key name <enter>"},
        {"<F11>", "line 1: unknown key name <F11>"},
        {"<>", "line 1: unknown key name <>"},
        {"<after>", "line 1: unknown key name <after>"},
        {"<after x>", "line 1: unknown key name <after x>"},
        {"<after -1>a", "line 1: unknown key name <after -1>"},
        {"a<Enter", "line 1: \"<\" without \">\" (write <lt> for a literal \"<\")"},
        {"<Ent\ner>", "line 1: \"<\" without \">\" (write <lt> for a literal \"<\")"},
        {"a<after 2>", "line 1: <after 2> is not followed by a key"},
        {"<after 1><after 2>a", "line 1: <after 2> follows another <after N>"},
        {"\xE2\x82\xAC", "line 1: character \"\xE2\x82\xAC\" has no code page 437 code"},
        {"\xFF", "line 1: character \"\xFF\" has no code page 437 code"},
    };
    for (const Case& c : cases) {
        KeyScript s = parseKeyScript(c.script);
        EXPECT_EQ(s.error, c.error) << c.script;
        // Keys read before the error are dropped too: "ab\n<Foo>" yields none, not two.
        EXPECT_TRUE(s.keys.empty()) << c.script;
    }
}

TEST(Keys, UsKeyboardCodesAndNames) {
    struct Case {
        std::uint8_t ch;
        KeyCode code;
        const char* name;
    };
    // The last two rows have a code but an empty name.
    const Case cases[] = {
        {'a', 0x1E61, "a"}, {'A', 0x1E41, "A"}, {'0', 0x0B30, "0"}, {'!', 0x0221, "!"},
        {'\\', 0x2B5C, "\\"}, {'~', 0x297E, "~"}, {'/', 0x352F, "/"}, {' ', 0x3920, "Space"},
        {'\r', 0x1C0D, "Enter"}, {0x1B, 0x011B, "Esc"}, {0x08, 0x0E08, "BS"}, {'\t', 0x0F09, "Tab"},
        {0x01, 0x1E01, ""}, {0x82, 0x0082, ""},
    };
    for (const Case& c : cases) {
        // The cast prints the character as a number; a bare uint8_t would come out as a raw byte.
        EXPECT_EQ(keyForChar(c.ch), c.code) << int(c.ch);
        EXPECT_EQ(keyName(c.code), c.name) << int(c.ch);
    }
    EXPECT_EQ(keyName(key::ShiftTab), "S-Tab");
    EXPECT_EQ(keyName(key::F10), "F10");
}
