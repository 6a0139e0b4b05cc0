#include "platform/term_keys.h"

#include "platform/cp437.h"

namespace vantor {

namespace {

constexpr char kEsc = 0x1B;
// A control sequence longer than this is line noise, not a key.
constexpr std::size_t kMaxSequence = 32;

KeyEvent makeKey(KeyCode code, std::size_t length) { return {KeyEventKind::Key, code, length, false}; }
KeyEvent dropped(std::size_t length) { return {KeyEventKind::Dropped, 0, length, false}; }
KeyEvent needMore() { return {KeyEventKind::NeedMore, 0, 0, false}; }

KeyCode functionKey(int n) { return static_cast<KeyCode>((0x3A + n) << 8); }  // F1 = 3B00h

// The keys of the numbered "ESC [ n ~" form shared by xterm, rxvt and the Linux console.
KeyCode tildeKey(int n) {
    switch (n) {
        case 1: case 7: return key::Home;  // 7 and 8 are rxvt's Home and End
        case 2: return key::Ins;
        case 3: return key::Del;
        case 4: case 8: return key::End;
        case 5: return key::PgUp;
        case 6: return key::PgDn;
        case 11: case 12: case 13: case 14: case 15: return functionKey(n - 10);
        case 17: case 18: case 19: case 20: case 21: return functionKey(n - 11);
        default: return 0;  // F11, F12 and the rest: the BIOS read used here has no code for them
    }
}

// Final letters of "ESC [ ... X" and "ESC O X" that name a key.
KeyCode letterKey(char c) {
    switch (c) {
        case 'A': return key::Up;
        case 'B': return key::Down;
        case 'C': return key::Right;
        case 'D': return key::Left;
        case 'H': return key::Home;
        case 'F': return key::End;
        case 'P': return key::F1;
        case 'Q': return key::F2;
        case 'R': return key::F3;
        case 'S': return key::F4;
        default: return 0;
    }
}

// rxvt sends shifted arrows as "ESC [ a".."ESC [ d" and control arrows as "ESC O a".."ESC O d".
KeyCode rxvtArrow(char c) {
    switch (c) {
        case 'a': return key::Up;
        case 'b': return key::Down;
        case 'c': return key::Right;
        case 'd': return key::Left;
        default: return 0;
    }
}

// The keypad in application mode ("ESC O p" is 0 ... "ESC O y" is 9).
KeyCode keypadKey(char c) {
    if (c == 'M') return key::Enter;
    if (c >= 'p' && c <= 'y') return keyForChar(static_cast<std::uint8_t>('0' + (c - 'p')));
    switch (c) {
        case 'j': return keyForChar('*');
        case 'k': return keyForChar('+');
        case 'l': return keyForChar(',');
        case 'm': return keyForChar('-');
        case 'n': return keyForChar('.');
        case 'o': return keyForChar('/');
        default: return 0;
    }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Parameters of a control sequence: numbers separated by ';' (sub-parameters after ':' ignored).
std::vector<int> parseParams(std::string_view p) {
    std::vector<int> out;
    int value = 0;
    bool sub = false;
    bool any = false;
    for (char c : p) {
        if (c == ';') {
            out.push_back(value);
            value = 0;
            sub = false;
            any = true;
        } else if (c == ':') {
            sub = true;
        } else if (isDigit(c) && !sub) {
            if (value < 100000) value = value * 10 + (c - '0');
            any = true;
        }
    }
    if (any || !p.empty()) out.push_back(value);
    return out;
}

int param(const std::vector<int>& p, std::size_t i, int dflt) {
    return i < p.size() && p[i] != 0 ? p[i] : dflt;
}

KeyEvent keyOrDrop(KeyCode code, std::size_t length) {
    return code != 0 ? makeKey(code, length) : dropped(length);
}

// "ESC [" sequences: in[0..1] is "ESC [".
KeyEvent decodeCsi(std::string_view in, bool timedOut) {
    // The Linux console's F1-F5: ESC [ [ A .. ESC [ [ E.
    if (in.size() >= 3 && in[2] == '[') {
        if (in.size() == 3) return timedOut ? dropped(3) : needMore();
        char c = in[3];
        if (c >= 'A' && c <= 'E') return makeKey(functionKey(c - 'A' + 1), 4);
        return dropped(4);
    }
    bool privateReply = in.size() > 2 && in[2] == '?';
    std::size_t i = 2;
    while (i < in.size() && i < kMaxSequence) {
        char c = in[i];
        auto u = static_cast<unsigned char>(c);
        // rxvt ends its modified keys with '$' (shift), '^' (ctrl) or '@' (ctrl-shift); the '$' of
        // a mode report ("ESC [ ? 2026 ; 1 $ y") is an intermediate byte instead.
        if (c == '$' && !privateReply) {
            std::vector<int> p = parseParams(in.substr(2, i - 2));
            return keyOrDrop(modifiedKey(tildeKey(param(p, 0, 0)), 2), i + 1);
        }
        if (u >= 0x40 && u <= 0x7E) {
            std::size_t length = i + 1;
            std::string_view params = in.substr(2, i - 2);
            if (privateReply) {
                if (c == 'y' && params.size() >= 2 && params.back() == '$') {
                    std::vector<int> p = parseParams(params.substr(1, params.size() - 2));
                    if (param(p, 0, 0) == 2026) {
                        int state = param(p, 1, 0);
                        return {KeyEventKind::SyncReport, 0, length, state == 1 || state == 2};
                    }
                }
                return dropped(length);
            }
            std::vector<int> p = parseParams(params);
            if (c == '~') return keyOrDrop(modifiedKey(tildeKey(param(p, 0, 0)), param(p, 1, 1)), length);
            if (c == '^') return keyOrDrop(modifiedKey(tildeKey(param(p, 0, 0)), 5), length);
            if (c == '@') return keyOrDrop(modifiedKey(tildeKey(param(p, 0, 0)), 6), length);
            if (c == 'Z') return makeKey(key::ShiftTab, length);
            if (KeyCode k = rxvtArrow(c)) return makeKey(modifiedKey(k, 2), length);
            if (KeyCode k = letterKey(c)) return makeKey(modifiedKey(k, param(p, 1, 1)), length);
            return dropped(length);
        }
        if (u < 0x20 || u > 0x7E) return dropped(i);  // not a sequence after all
        ++i;
    }
    if (i >= kMaxSequence) return dropped(i);
    return timedOut ? dropped(in.size()) : needMore();
}

// "ESC O" sequences (SS3): in[0..1] is "ESC O".
KeyEvent decodeSs3(std::string_view in, bool timedOut) {
    std::size_t i = 2;
    // Old xterms put a modifier digit before the letter: ESC O 2 P is Shift-F1.
    while (i < in.size() && (isDigit(in[i]) || in[i] == ';') && i < 8) ++i;
    if (i >= in.size()) return timedOut ? dropped(in.size()) : needMore();
    char c = in[i];
    std::vector<int> p = parseParams(in.substr(2, i - 2));
    int mod = p.empty() ? 1 : param(p, p.size() - 1, 1);
    if (KeyCode k = letterKey(c)) return makeKey(modifiedKey(k, mod), i + 1);
    if (KeyCode k = rxvtArrow(c)) return makeKey(modifiedKey(k, 5), i + 1);
    return keyOrDrop(keypadKey(c), i + 1);
}

std::size_t utf8Length(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

KeyEvent decodeUtf8Key(std::string_view in, bool timedOut) {
    std::size_t need = utf8Length(static_cast<std::uint8_t>(in[0]));
    if (need == 0) return dropped(1);
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= in.size()) return timedOut ? dropped(in.size()) : needMore();
        if ((static_cast<std::uint8_t>(in[i]) & 0xC0) != 0x80) return dropped(i);
    }
    std::string seq(in.substr(0, need));
    std::size_t pos = 0;
    char32_t u = decodeUtf8(seq, pos);
    std::uint8_t c = 0;
    if (pos != need || u == 0xFFFD || !unicodeToCp437(u, c) || c < 0x20) return dropped(need);
    return makeKey(keyForChar(c), need);
}

}  // namespace

KeyCode modifiedKey(KeyCode base, int modifierParam) {
    int bits = modifierParam > 1 ? modifierParam - 1 : 0;
    bool shift = bits & 1, alt = bits & 2, ctrl = bits & 4;
    int scan = keyScan(base);
    if (base != 0 && keyChar(base) == 0 && scan >= 0x3B && scan <= 0x44) {
        int n = scan - 0x3B;
        if (alt) return static_cast<KeyCode>((0x68 + n) << 8);
        if (ctrl) return static_cast<KeyCode>((0x5E + n) << 8);
        if (shift) return static_cast<KeyCode>((0x54 + n) << 8);
        return base;
    }
    if (ctrl && !alt) {
        switch (base) {
            case key::Left: return 0x7300;
            case key::Right: return 0x7400;
            case key::End: return 0x7500;
            case key::PgDn: return 0x7600;
            case key::Home: return 0x7700;
            case key::PgUp: return 0x8400;
            default: break;
        }
    }
    return base;
}

KeyEvent decodeKey(const KeyDecoder& decoder, std::string_view in, bool timedOut) {
    if (in.empty()) return needMore();
    // The terminal's own description first: the longest key string that the input starts with.
    std::size_t best = 0;
    KeyCode bestCode = 0;
    bool longerPossible = false;
    if (in[0] == kEsc) {
        for (const KeyString& s : decoder.strings) {
            if (s.bytes.size() < 2 || s.bytes[0] != kEsc) continue;
            if (in.size() >= s.bytes.size()) {
                if (in.compare(0, s.bytes.size(), s.bytes) == 0 && s.bytes.size() > best) {
                    best = s.bytes.size();
                    bestCode = s.code;
                }
            } else if (s.bytes.compare(0, in.size(), in) == 0) {
                longerPossible = true;
            }
        }
    }
    if (longerPossible && !timedOut) return needMore();
    if (best > 0) return makeKey(bestCode, best);

    auto b = static_cast<std::uint8_t>(in[0]);
    if (b == static_cast<std::uint8_t>(kEsc)) {
        if (in.size() == 1) return timedOut ? makeKey(key::Esc, 1) : needMore();
        if (in[1] == '[') return decodeCsi(in, timedOut);
        if (in[1] == 'O') return decodeSs3(in, timedOut);
        // Esc followed by anything else was typed as two keys (or is an Alt chord, which the
        // PC's plain read does not give): the Esc now, the rest after it.
        return makeKey(key::Esc, 1);
    }
    if (b == 0x0D || b == 0x0A) return makeKey(key::Enter, 1);
    if (b == 0x09) return makeKey(key::Tab, 1);
    if (b == 0x7F || b == 0x08 || (b == decoder.erase && b != 0)) return makeKey(key::Backspace, 1);
    if (b == 0x1A) return {KeyEventKind::Suspend, 0, 1, false};
    // Ctrl and a letter give the control character with the letter's scan code, as on the PC.
    if (b < 0x7F) return keyOrDrop(keyForChar(b), 1);
    return decodeUtf8Key(in, timedOut);
}

}  // namespace vantor
