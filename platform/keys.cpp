#include "platform/keys.h"

#include <cstdio>

namespace vantor {

namespace {

// Scan codes of the US keyboard for the printable ASCII characters 20h-7Eh; shifted characters
// share the scan code of their key.
constexpr std::uint8_t kAsciiScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //   ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0 1 2 3 4 5 6 7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A B C D E F G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H I J K L M N O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P Q R S T U V W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a b c d e f g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h i j k l m n o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p q r s t u v w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

struct NamedKey {
    KeyCode code;
    const char* name;
};

constexpr NamedKey kNamedKeys[] = {
    {key::Esc, "Esc"},     {key::Enter, "Enter"}, {key::Tab, "Tab"},     {key::ShiftTab, "S-Tab"},
    {key::Backspace, "BS"}, {key::Up, "Up"},      {key::Down, "Down"},   {key::Left, "Left"},
    {key::Right, "Right"}, {key::Home, "Home"},   {key::End, "End"},     {key::PgUp, "PgUp"},
    {key::PgDn, "PgDn"},   {key::Ins, "Ins"},     {key::Del, "Del"},     {key::F1, "F1"},
    {key::F2, "F2"},       {key::F3, "F3"},       {key::F4, "F4"},       {key::F5, "F5"},
    {key::F6, "F6"},       {key::F7, "F7"},       {key::F8, "F8"},       {key::F9, "F9"},
    {key::F10, "F10"},     {key::Space, "Space"},
};

}  // namespace

KeyCode keyForChar(std::uint8_t ch) {
    switch (ch) {
        case 0x08: return key::Backspace;
        case 0x09: return key::Tab;
        case 0x0D: return key::Enter;
        case 0x1B: return key::Esc;
        case 0x1C: return 0x2B1C;  // Ctrl-Backslash
        case 0x1D: return 0x1B1D;  // Ctrl-]
        case 0x1E: return 0x071E;  // Ctrl-6
        case 0x1F: return 0x0C1F;  // Ctrl-minus
        case 0x7F: return 0x0E7F;  // Ctrl-Backspace
        default: break;
    }
    if (ch >= 0x01 && ch <= 0x1A) {
        // Ctrl and a letter: the letter's scan code with the control character.
        return static_cast<KeyCode>((kAsciiScan['a' + ch - 1 - 0x20] << 8) | ch);
    }
    if (ch >= 0x20 && ch <= 0x7E) return static_cast<KeyCode>((kAsciiScan[ch - 0x20] << 8) | ch);
    return ch;  // typed as Alt + keypad digits: no scan code
}

std::string keyName(KeyCode k) {
    for (const NamedKey& n : kNamedKeys)
        if (n.code == k) return n.name;
    std::uint8_t ch = keyChar(k);
    if (ch >= 0x21 && ch <= 0x7E && keyForChar(ch) == k) return std::string(1, static_cast<char>(ch));
    return {};
}

bool keyForName(std::string_view name, KeyCode& code) {
    for (const NamedKey& n : kNamedKeys)
        if (name == n.name) {
            code = n.code;
            return true;
        }
    return false;
}

}  // namespace vantor
