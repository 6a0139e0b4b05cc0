#pragma once
// BIOS keyboard codes: scan code in the high byte, character in the low byte.
#include <cstdint>
#include <string>
#include <string_view>

namespace vantor {

using KeyCode = std::uint16_t;

namespace key {
constexpr KeyCode Esc = 0x011B;
constexpr KeyCode Enter = 0x1C0D;
constexpr KeyCode Tab = 0x0F09;
constexpr KeyCode ShiftTab = 0x0F00;
constexpr KeyCode Backspace = 0x0E08;
constexpr KeyCode Up = 0x4800;
constexpr KeyCode Down = 0x5000;
constexpr KeyCode Left = 0x4B00;
constexpr KeyCode Right = 0x4D00;
constexpr KeyCode Home = 0x4700;
constexpr KeyCode End = 0x4F00;
constexpr KeyCode PgUp = 0x4900;
constexpr KeyCode PgDn = 0x5100;
constexpr KeyCode Ins = 0x5200;
constexpr KeyCode Del = 0x5300;
constexpr KeyCode F1 = 0x3B00;
constexpr KeyCode F2 = 0x3C00;
constexpr KeyCode F3 = 0x3D00;
constexpr KeyCode F4 = 0x3E00;
constexpr KeyCode F5 = 0x3F00;
constexpr KeyCode F6 = 0x4000;
constexpr KeyCode F7 = 0x4100;
constexpr KeyCode F8 = 0x4200;
constexpr KeyCode F9 = 0x4300;
constexpr KeyCode F10 = 0x4400;
constexpr KeyCode Space = 0x3920;
constexpr KeyCode FullStop = 0x342E;  // the full stop of the main keyboard
}  // namespace key

inline std::uint8_t keyChar(KeyCode k) { return static_cast<std::uint8_t>(k & 0xFF); }
inline std::uint8_t keyScan(KeyCode k) { return static_cast<std::uint8_t>(k >> 8); }

// The BIOS code a US keyboard gives for a code page 437 character: its scan code with the
// character; characters without a key of their own (Alt + keypad entry) have scan code 0.
KeyCode keyForChar(std::uint8_t ch);

// Name of a key for messages and tests ("F1", "S-Tab", "a"); empty for an unnamed code.
std::string keyName(KeyCode k);
// The key of a name as keyName gives it for the named keys (Enter, Esc, Tab, S-Tab, BS, the
// arrows, Home, End, PgUp, PgDn, Ins, Del, F1 to F10, Space); false for any other name.
bool keyForName(std::string_view name, KeyCode& code);

}  // namespace vantor
