#pragma once
// Decoding what a terminal sends when a key is pressed into BIOS key codes. A pure function over
// the bytes read so far, so that every terminal's dialect can be tested with byte strings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace vantor {

// A key string the terminal's description names (terminfo) and the key it stands for.
struct KeyString {
    std::string bytes;
    KeyCode code = 0;
};

struct KeyDecoder {
    // Tried before the built-in dialects; the longest match wins.
    std::vector<KeyString> strings;
    // The terminal's erase character (VERASE); 7Fh and 08h are Backspace as well.
    std::uint8_t erase = 0x7F;
};

enum class KeyEventKind {
    NeedMore,    // the bytes are the start of a sequence: wait a little for the rest
    Key,         // a key: code
    Suspend,     // Ctrl-Z
    SyncReport,  // the answer to the synchronized-output query: syncSupported
    Dropped,     // bytes of a key or report we do not know; skip length bytes
};

struct KeyEvent {
    KeyEventKind kind = KeyEventKind::NeedMore;
    KeyCode code = 0;
    std::size_t length = 0;  // bytes of the input this event consumed
    bool syncSupported = false;
};

// Decodes the first key of in. timedOut says no more bytes are coming soon (the escape timeout has
// passed): then a lone Esc is the Esc key and a cut-off sequence is dropped instead of waited for.
// An empty input gives NeedMore with length 0.
KeyEvent decodeKey(const KeyDecoder& decoder, std::string_view in, bool timedOut);

// The BIOS code of a key pressed with modifiers (xterm's parameter: 1 + shift 1, alt 2, ctrl 4).
// The PC has its own codes for Shift-, Ctrl- and Alt-F1..F10 and for some Ctrl-cursor keys; where
// it has none the key is given as if pressed alone.
KeyCode modifiedKey(KeyCode base, int modifierParam);

}  // namespace vantor
