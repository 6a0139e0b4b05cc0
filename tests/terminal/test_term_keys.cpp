// The key decoder fed the byte strings real terminals send.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/term_keys.h"

namespace vantor {
namespace {

// Decodes all of in (as if the escape timeout passed at its end) into the keys it holds.
std::vector<KeyCode> decodeAll(const KeyDecoder& d, std::string in) {
    std::vector<KeyCode> keys;
    std::size_t pos = 0;
    while (pos < in.size()) {
        KeyEvent e = decodeKey(d, std::string_view(in).substr(pos), true);
        // With the timeout passed there is nothing left to wait for, so each event has to be a
        // decision about the bytes.
        EXPECT_NE(e.kind, KeyEventKind::NeedMore) << "final decoding must not wait";
        EXPECT_GT(e.length, 0u);
        // EXPECT_GT does not stop the test; without this break a zero length would loop forever.
        if (e.length == 0) break;
        // Other events leave no key, but their bytes are still skipped below.
        if (e.kind == KeyEventKind::Key) keys.push_back(e.code);
        pos += e.length;
    }
    return keys;
}

// One row of the table: the bytes as a terminal sends them and the keys they must give, in order.
// An empty key list means that everything is dropped.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<KeyCode> keys;
};

// Codes follow the PC: scan code in the high byte, character in the low one, so a is 1E61h and
// Shift-F1, which has no character, 5400h. In the sequences the number after the semicolon is the
// modifier: 2 Shift, 3 Alt, 5 Ctrl.
TEST(TermKeys, SequencesOfXtermRxvtAndTheLinuxConsole) {
    // The euro sign's literal is split from the "a" because a hex escape takes in every hex digit
    // that follows.
    const std::vector<Case> cases = {
        // xterm
        {"xterm F1-F4 (SS3)", "\x1bOP\x1bOQ\x1bOR\x1bOS", {key::F1, key::F2, key::F3, key::F4}},
        {"xterm F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {key::F5, key::F6, key::F7, key::F8, key::F9, key::F10}},
        {"arrows (normal and application mode)", "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB\x1bOC\x1bOD",
         {key::Up, key::Down, key::Right, key::Left, key::Up, key::Down, key::Right, key::Left}},
        {"xterm Home End", "\x1b[H\x1b[F\x1bOH\x1bOF", {key::Home, key::End, key::Home, key::End}},
        {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[1~\x1b[4~",
         {key::Ins, key::Del, key::PgUp, key::PgDn, key::Home, key::End}},
        {"Shift-Tab", "\x1b[Z", {key::ShiftTab}},
        {"modified F-keys: Shift, Ctrl, Alt", "\x1b[1;2P\x1b[1;5Q\x1b[1;3R\x1b[21;2~\x1b[15;5~",
         {0x5400, 0x5F00, 0x6A00, 0x5D00, 0x6200}},
        {"Ctrl-cursor keys with a PC code of their own", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
         {0x7300, 0x7400, 0x7700, 0x7500, 0x8400, 0x7600}},
        {"modified keys without one are the plain key", "\x1b[1;2A\x1b[1;5A\x1b[3;5~\x1b[1;3D",
         {key::Up, key::Up, key::Del, key::Left}},
        {"old xterm modifier in SS3", "\x1bO2P", {0x5400}},
        // rxvt
        {"rxvt F1-F5", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {key::F1, key::F2, key::F3, key::F4, key::F5}},
        {"rxvt Home End", "\x1b[7~\x1b[8~", {key::Home, key::End}},
        {"rxvt shift, ctrl forms", "\x1b[2$\x1b[7^\x1b[a\x1bOd\x1b[8@", {key::Ins, 0x7700, key::Up, 0x7300, 0x7500}},
        // the Linux console
        {"Linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {key::F1, key::F2, key::F3, key::F4, key::F5}},
        // plain bytes
        {"Enter from CR and LF", "\r\n", {key::Enter, key::Enter}},
        {"Tab and both backspaces", "\t\x7f\x08", {key::Tab, key::Backspace, key::Backspace}},
        {"letters and digits carry their scan codes", "a.1 ", {0x1E61, key::FullStop, 0x0231, key::Space}},
        {"Ctrl and a letter", "\x03\x01", {0x2E03, 0x1E01}},
        {"UTF-8 to code page 437", "\xc3\xa9\xc3\x84\xe2\x96\x91", {0x0082, 0x008E, 0x00B0}},
        {"keypad in application mode", "\x1bOM\x1bOq\x1bOk", {key::Enter, 0x0231, 0x0D2B}},
        // what is dropped
        {"characters without a code page 437 form", "\xe2\x82\xac" "a", {0x1E61}},  // the euro sign
        {"invalid UTF-8", "\xff\xc3(" , {0x0A28}},
        {"F11, F12 and unknown sequences", "\x1b[23~\x1b[24~\x1b[99x\x1b[200~b", {0x3062}},
        {"focus and mouse-like reports", "\x1b[I\x1b[O", {}},
        // Esc
        {"a lone Esc", "\x1b", {key::Esc}},
        {"Esc before an ordinary key is two keys", "\x1bx\x1b\x1b", {key::Esc, 0x2D78, key::Esc, key::Esc}},
        {"a cut-off sequence after the timeout is dropped", "\x1b[1;", {}},
    };
    // No terminfo strings are set, so these cases rest on the sequences the decoder knows by
    // itself.
    KeyDecoder d;
    for (const Case& c : cases) EXPECT_EQ(decodeAll(d, c.bytes), c.keys) << c.what;
}

TEST(TermKeys, PartialSequencesWaitUntilTheTimeout) {
    KeyDecoder d;
    // The last two are UTF-8 characters of two and three bytes, each lacking its final byte.
    for (std::string partial : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\x1b[[", "\xc3", "\xe2\x96"}) {
        KeyEvent e = decodeKey(d, partial, false);
        EXPECT_EQ(e.kind, KeyEventKind::NeedMore) << "partial " << partial.size() << " bytes";
    }
    // The same single byte that had to wait above is the Esc key once the timeout has passed.
    KeyEvent lone = decodeKey(d, "\x1b", true);
    EXPECT_EQ(lone.kind, KeyEventKind::Key);
    EXPECT_EQ(lone.code, key::Esc);
    // A whole sequence needs no timeout, and what follows it stays for the next call.
    KeyEvent f1 = decodeKey(d, "\x1bOPa", false);
    EXPECT_EQ(f1.kind, KeyEventKind::Key);
    EXPECT_EQ(f1.code, key::F1);
    // Three of the four bytes are taken; the a is left for the next call.
    EXPECT_EQ(f1.length, 3u);
    EXPECT_EQ(decodeKey(d, "", false).length, 0u);
}

TEST(TermKeys, TerminfoStringsComeFirstAndEraseIsBackspace) {
    KeyDecoder d;
    // ESC [ 11~ is F1 in the table test above. Mapping it to F2 here shows that the terminfo
    // string wins over the built-in meaning.
    d.strings = {{"\x1b[11~", key::F2}, {"\x1b[E", key::F5}, {"\x1bOw", key::F9}};
    // The terminal's own erase character, here Ctrl-U (15h), must come out as Backspace.
    d.erase = 0x15;
    EXPECT_EQ(decodeAll(d, "\x1b[11~\x1b[E\x1bOw\x15"),
              (std::vector<KeyCode>{key::F2, key::F5, key::F9, key::Backspace}));
    // A prefix of a terminfo string waits for the rest.
    EXPECT_EQ(decodeKey(d, "\x1b[1", false).kind, KeyEventKind::NeedMore);
}

// Neither is a key: Ctrl-Z comes back as a Suspend event and the terminal's answer about mode 2026
// as a SyncReport, so the caller can tell them from typed input.
TEST(TermKeys, CtrlZAndTheSynchronizedOutputAnswer) {
    KeyDecoder d;
    EXPECT_EQ(decodeKey(d, "\x1a", false).kind, KeyEventKind::Suspend);
    struct Report {
        std::string bytes;
        bool supported;
    };
    // The digit after the semicolon is the mode's state: 1 (set) and 2 (reset) mean the terminal
    // has it, 0 means unknown and 4 permanently off, which counts as not supported.
    for (const Report& r : {Report{"\x1b[?2026;1$y", true}, Report{"\x1b[?2026;2$y", true},
                            Report{"\x1b[?2026;0$y", false}, Report{"\x1b[?2026;4$y", false}}) {
        KeyEvent e = decodeKey(d, r.bytes, false);
        // substr(1) leaves the ESC out of the failure message, so the terminal showing it does not
        // act on the sequence.
        EXPECT_EQ(e.kind, KeyEventKind::SyncReport) << r.bytes.substr(1);
        EXPECT_EQ(e.syncSupported, r.supported) << r.bytes.substr(1);
        EXPECT_EQ(e.length, r.bytes.size());
    }
    // An answer of the same form about another mode is dropped whole, not taken for keys.
    EXPECT_EQ(decodeKey(d, "\x1b[?1;2$y", false).kind, KeyEventKind::Dropped);
    EXPECT_EQ(decodeKey(d, "\x1b[?2026;1$", false).kind, KeyEventKind::NeedMore);
}

TEST(TermKeys, LineNoiseIsBoundedAndNeverHangs) {
    KeyDecoder d;
    // 102 bytes with no final byte. Although the timeout has not passed, the decoder must give up
    // on it rather than ask for more without end.
    std::string noise = "\x1b[" + std::string(100, '1');
    KeyEvent e = decodeKey(d, noise, false);
    EXPECT_EQ(e.kind, KeyEventKind::Dropped);
    EXPECT_GT(e.length, 0u);
    // Random bytes: each event consumes at least one byte and never more than there are.
    std::mt19937 rng(7);
    // The alphabet is made of pieces of real sequences, so random strings often come close to
    // valid ones. The fixed seed gives the same strings on every run.
    const char alphabet[] = "\x1b[O;~$^@0123456789ABCDPQRSZabcdy?\xc3\xa9\xe2\x96\x91\x7f\r";
    for (int round = 0; round < 3000; ++round) {
        std::string in;
        // Lengths run from 0 to 15. The array's size counts the closing zero byte, hence the minus
        // one.
        for (std::size_t n = rng() % 16; n > 0; --n) in += alphabet[rng() % (sizeof alphabet - 1)];
        for (bool timedOut : {false, true}) {
            KeyEvent e = decodeKey(d, in, timedOut);
            EXPECT_LE(e.length, in.size());
            // Empty input has nothing to consume, so together with the length check it must come
            // back as NeedMore, even after the timeout.
            if (e.kind != KeyEventKind::NeedMore) {
                EXPECT_GT(e.length, 0u);
            }
            if (timedOut && !in.empty()) {
                EXPECT_NE(e.kind, KeyEventKind::NeedMore);
            }
        }
    }
    // Every byte value, alone and after ESC [, is consumed when the timeout has passed.
    for (int b = 0; b < 256; ++b) {
        // Built from a count and a character so that byte 0 is kept as a string of length one.
        std::string one(1, static_cast<char>(b));
        EXPECT_GT(decodeKey(d, one, true).length, 0u) << b;
        EXPECT_GT(decodeKey(d, "\x1b[" + one, true).length, 0u) << b;
    }
}

}  // namespace
}  // namespace vantor
