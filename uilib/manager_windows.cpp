#include "uilib/manager_windows.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/text.h"

namespace vantor {

namespace {

constexpr std::uint8_t kLabel = 0x07;
constexpr std::uint8_t kTitle = 0x70;

// A number after an option word, held to a sane range.
bool optionNumber(const std::string& word, std::string_view prefix, int& value) {
    if (word.size() <= prefix.size() || word.compare(0, prefix.size(), prefix) != 0) return false;
    int v = 0;
    for (std::size_t i = prefix.size(); i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') return false;
        v = std::min(v * 10 + (word[i] - '0'), 999);
    }
    value = v;
    return true;
}

// One text of a window: at col (0: centred between the sides) on row. A label with colonCol gets
// a dotted leader and a colon there, so that a figure written two columns further right reads as
// its value.
struct WindowLine {
    int col;
    int row;
    std::uint8_t attr;
    const char* text;
    int colonCol = 0;
};

struct WindowDef {
    const char* name;
    int left, top, width, height, border;
    std::vector<WindowLine> lines;
    std::vector<int> separators;
};

const std::vector<WindowDef>& windowDefs() {
    static const std::vector<WindowDef> defs = {
        // The generator writes its figures at column 50 (rows 9, 11, 12, 13) and at column 43
        // (rows 15, 16).
        {"infow", 12, 6, 56, 14, 4,
         {{0, 6, kTitle, " Generation Info "},
          {16, 9, kLabel, "Open IF blocks", 48},
          {16, 11, kLabel, "Open FOR EACH loops", 48},
          {16, 12, kLabel, "Open REPEAT loops", 48},
          {16, 13, kLabel, "Pass of innermost FOR EACH", 48},
          {16, 15, kLabel, "Current screen", 41},
          {16, 16, kLabel, "Current field", 41},
          {0, 18, kLabel, "Press any key to continue"}},
         {}},
        {"silent", 21, 13, 40, 3, 2, {{0, 14, kLabel, "Display OFF - F3 shows it again"}}, {}},
        {"diskfull", 18, 9, 46, 7, 2,
         {{0, 9, kTitle, " Disk full "},
          {0, 11, kLabel, "The output disk is full or cannot be"},
          {0, 12, kLabel, "written to. Generation stops."},
          {0, 14, kLabel, "Press any key"}},
         {}},
        // The generator writes the question itself.
        {"select", 1, 14, 80, 7, 2, {}, {}},
        // Hides the form's key bar while a pick list is open.
        {"blankcmd", 16, 22, 63, 2, 0, {}, {}},
        {"errwin", 19, 8, 44, 8, 2,
         {{0, 8, kTitle, " Generator messages "},
          {23, 10, kLabel, "1  Show the messages on the screen"},
          {23, 11, kLabel, "2  Print the messages"},
          {0, 13, kLabel, "Any other key goes back"}},
         {}},
        {"noerr", 19, 9, 44, 6, 2,
         {{0, 9, kTitle, " Generator messages "},
          {0, 11, kLabel, "There are no messages to show."},
          {0, 12, kLabel, "Press any key to continue"}},
         {}},
        // The menu writes its items on rows 2 and 3 and the description on row 5.
        {"horiz", 1, 1, 80, 6, 5, {{0, 1, kTitle, " Vantor "}}, {4}},
        {"welcome", 11, 9, 60, 10, 2,
         {{0, 9, kTitle, " Welcome to Vantor "},
          {0, 11, kLabel, "Vantor V2.00 - the application generator"},
          {0, 13, kLabel, "Left and Right move along the menu bar,"},
          {0, 14, kLabel, "Enter starts the highlighted choice;"},
          {0, 15, kLabel, "S, P, X and E start a choice at once."}},
         {}},
        // The menu shows command slot n on row n + 11 from column 10.
        {"execute", 4, 10, 72, 13, 2,
         {{0, 10, kTitle, " Execute Commands "},
          {7, 12, kLabel, "1."}, {7, 13, kLabel, "2."}, {7, 14, kLabel, "3."}, {7, 15, kLabel, "4."},
          {7, 16, kLabel, "5."}, {7, 17, kLabel, "6."}, {7, 18, kLabel, "7."}, {7, 19, kLabel, "8."},
          {7, 20, kLabel, "9."}, {6, 21, kLabel, "10."},
          {0, 22, kTitle, " Up/Down choose, Enter runs, Esc goes back "}},
         {}},
    };
    return defs;
}

WindowText placeLine(const WindowLayout& w, const WindowLine& line) {
    std::string t = line.text;
    if (line.colonCol > 0) {
        t += ' ';
        while (line.col + static_cast<int>(t.size()) < line.colonCol - 1) t += '.';
        t += " :";
    }
    cutTo(t, static_cast<std::size_t>(std::max(w.width - 2, 0)));
    int col = line.col > 0 ? line.col : w.left + (w.width - static_cast<int>(t.size())) / 2;
    return WindowText{col, line.row, line.attr, t};
}

WindowLayout defaultLayout(std::string_view name) {
    WindowLayout w;
    for (const WindowDef& def : windowDefs()) {
        if (name != def.name) continue;
        w.left = def.left, w.top = def.top, w.width = def.width, w.height = def.height, w.border = def.border;
        w.separators = def.separators;
        for (const WindowLine& line : def.lines) w.texts.push_back(placeLine(w, line));
        return w;
    }
    // A window we have no look for: a small box that names it.
    w.left = 25, w.top = 11, w.width = 30, w.height = 3, w.border = 2;
    std::string shown(name);
    w.texts.push_back(placeLine(w, WindowLine{0, 12, kLabel, shown.c_str()}));
    return w;
}

}  // namespace

WindowOptions parseWindowOptions(const std::vector<std::string>& words) {
    WindowOptions o;
    for (const std::string& word : words) {
        int n = 0;
        if (word == "nowait")
            o.nowait = true;
        else if (word == "perm")
            o.perm = true;
        else if (word == "noperm")
            o.noperm = true;
        else if (optionNumber(word, "bor", n))
            o.border = n;
        else if (optionNumber(word, "row", n))
            o.row = n;
        // Anything else is no option of ours and changes nothing.
    }
    return o;
}

WindowLayout managerWindowLayout(std::string_view name, const WindowOptions& options) {
    WindowLayout w = defaultLayout(name);
    if (options.border >= 0) w.border = options.border;
    if (options.row >= 0) {
        // Moved as a whole, texts included, and kept on the screen.
        int top = std::clamp(options.row, 1, kScreenRows - w.height + 1);
        int shift = top - w.top;
        w.top = top;
        for (int& r : w.separators) r += shift;
        for (WindowText& t : w.texts) t.row += shift;
    }
    return w;
}

}  // namespace vantor
