/*
 * Reads one terminal description through the terminfo calls and copies what is needed into plain
 * strings and flags. A description that cannot be loaded gives the defaults with found still
 * false.
 */
#include "platform/term_info.h"

#include <curses.h>
#include <term.h>

namespace vantor {

namespace {

std::string stringCap(const char* name) {
    char* s = tigetstr(const_cast<char*>(name));
    // tigetstr answers null for an absent capability and -1 for a name that is no string
    // capability; both become the empty string, so callers test only for that.
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
    return s;
}

struct KeyCap {
    const char* name;
    KeyCode code;
};

constexpr KeyCap kKeyCaps[] = {
    {"kf1", key::F1},     {"kf2", key::F2},     {"kf3", key::F3},     {"kf4", key::F4},
    {"kf5", key::F5},     {"kf6", key::F6},     {"kf7", key::F7},     {"kf8", key::F8},
    {"kf9", key::F9},     {"kf10", key::F10},   {"kcuu1", key::Up},   {"kcud1", key::Down},
    {"kcub1", key::Left}, {"kcuf1", key::Right}, {"khome", key::Home}, {"kend", key::End},
    {"kpp", key::PgUp},   {"knp", key::PgDn},   {"kich1", key::Ins},  {"kdch1", key::Del},
    {"kcbt", key::ShiftTab},
};

}  // namespace

TerminfoCaps readTerminfo(int fd, const std::string& term) {
    TerminfoCaps caps;
    int err = 0;
    // With an error pointer setupterm reports instead of ending the process.
    if (setupterm(term.empty() ? nullptr : term.c_str(), fd, &err) != OK) return caps;
    caps.found = true;
    int colours = tigetnum(const_cast<char*>("colors"));
    // tigetnum is negative when the number is missing, and the default of 8 then stays.
    if (colours > 0) caps.colours = colours;
    caps.cursorAddressing = !stringCap("cup").empty();
    caps.enterScreen = stringCap("smcup");
    caps.leaveScreen = stringCap("rmcup");
    caps.hideCursor = stringCap("civis");
    caps.showCursor = stringCap("cnorm");
    caps.cursorShape = !stringCap("Ss").empty();
    caps.syncOutput = !stringCap("Sync").empty();
    for (const KeyCap& k : kKeyCaps) {
        std::string s = stringCap(k.name);
        if (!s.empty()) caps.keys.push_back({s, k.code});
    }
    // Frees the description, and with it the memory tigetstr points into, so this comes after the
    // last capability has been copied.
    del_curterm(cur_term);
    return caps;
}

}  // namespace vantor
