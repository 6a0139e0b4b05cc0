#pragma once
// The look of each window the programs ask the screen manager for: where it stands, its frame,
// its title and the labels beside the places where the programs write their figures.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

// The options after the window name in "~w=name,option,.../".
struct WindowOptions {
    bool nowait = false;
    bool perm = false;
    bool noperm = false;
    int border = -1;  // "bor" digits; -1: the window's own
    int row = -1;     // "row" digits: the window's top row; -1: its own
};

WindowOptions parseWindowOptions(const std::vector<std::string>& words);

struct WindowText {
    int col = 1, row = 1;
    std::uint8_t attr = 0x07;
    std::string text;
};

struct WindowLayout {
    int left = 1, top = 1, width = 0, height = 0;
    int border = 2;            // as frameStyleFor numbers it
    std::uint8_t attr = 0x0F;  // blanks inside and the frame
    std::vector<int> separators;  // rows with a line across, joined to the frame
    std::vector<WindowText> texts;
};

// Place and contents of the named window (lower case) with the options applied; the box always
// lies on the screen. Unknown names get a small box showing the name.
WindowLayout managerWindowLayout(std::string_view name, const WindowOptions& options);

}  // namespace vantor
