#include <algorithm>

#include "platform/bios.h"
#include "platform/text.h"
#include "uilib/frame.h"
#include "uilib/manager_windows.h"
#include "uilib/ui.h"

namespace vantor {

namespace {

std::string lowerCase(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string trimmed(std::string_view s) {
    std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    std::size_t b = s.find_last_not_of(' ');
    return std::string(s.substr(a, b - a + 1));
}

std::vector<std::string> splitWords(std::string_view argument) {
    std::vector<std::string> words;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = argument.find(',', start);
        words.push_back(lowerCase(trimmed(argument.substr(start, comma - start))));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return words;
}

void drawWindow(Ui& ui, const WindowLayout& w) {
    fillRect(ui, w.left, w.top, w.width, w.height, w.attr);
    FrameStyle style{};
    if (frameStyleFor(w.border, style)) {
        drawFrame(ui, w.left, w.top, w.width, w.height, style, w.attr);
        for (int row : w.separators) drawSeparator(ui, w.left, row, w.width, style, w.attr);
    }
    for (const WindowText& t : w.texts) writeAt(ui, t.col, t.row, t.attr, t.text);
}

void openWindow(Ui& ui, std::string_view argument) {
    std::vector<std::string> words = splitWords(argument);
    std::string name = words.front();
    // "the window named by the argument's first word": blanks end the name.
    std::size_t blank = name.find(' ');
    if (blank != std::string::npos) cutTo(name, blank);
    WindowOptions options = parseWindowOptions(std::vector<std::string>(words.begin() + 1, words.end()));
    WindowLayout layout = managerWindowLayout(name, options);

    std::vector<ManagerWindow>& stack = ui.manager.stack;
    // A permanent window opened again (the menu sends its frame windows on every pass) takes the
    // place of its earlier self: it and the windows opened on top of it are put away first, so
    // that nothing of them shows around the new one and the stack does not grow without end.
    // The cursor stays as the program has it.
    if (options.perm) {
        for (std::size_t i = stack.size(); i-- > 0;) {
            if (!stack[i].perm || stack[i].name != name) continue;
            while (stack.size() > i) {
                ManagerWindow& top = stack.back();
                restoreRegion(ui, top.left, top.top, top.width, top.height, top.saved.data());
                stack.pop_back();
            }
            break;
        }
    }

    ManagerWindow win;
    win.name = name;
    win.left = layout.left;
    win.top = layout.top;
    win.width = layout.width;
    win.height = layout.height;
    win.closeOnKey = !options.nowait && !options.perm;
    win.perm = options.perm;
    win.saved.assign(static_cast<std::size_t>(win.width) * win.height * 2, 0);
    saveRegion(ui, win.left, win.top, win.width, win.height, win.saved.data());

    if (stack.size() >= kManagerStackLimit) stack.erase(stack.begin());
    stack.push_back(std::move(win));
    drawWindow(ui, layout);
}

// Puts back the cells the window covered. The cursor is the program's: it hides, shows and moves
// it around its windows itself (the generator restores its shape just before "~c=all/").
void closeNewest(Ui& ui) {
    std::vector<ManagerWindow>& stack = ui.manager.stack;
    if (stack.empty()) return;
    ManagerWindow& win = stack.back();
    restoreRegion(ui, win.left, win.top, win.width, win.height, win.saved.data());
    stack.pop_back();
}

void runCommand(Ui& ui, char letter, std::string_view argument) {
    switch (letter) {
        case 'w':
            openWindow(ui, argument);
            break;
        case 'c': {
            std::string which = lowerCase(trimmed(argument));
            if (which == "last") {
                closeNewest(ui);
            } else if (which == "all") {
                while (!ui.manager.stack.empty()) closeNewest(ui);
            }
            break;
        }
        case 'k':
            ui.manager.keyGroup = std::string(argument);
            break;
        default:
            break;  // no command of ours
    }
}

}  // namespace

void sendManagerCommand(Ui& ui, std::string_view command) {
    if (command.empty()) return;
    std::string text = cutText(command, ui.managerCommandLimit);
    // Each "~" letter "=" argument "/" is one command; anything around them, and a command the
    // cut left unfinished, does nothing.
    std::size_t i = 0;
    while ((i = text.find('~', i)) != std::string::npos) {
        if (i + 2 >= text.size() || text[i + 2] != '=') {
            ++i;
            continue;
        }
        std::size_t end = text.find('/', i + 3);
        if (end == std::string::npos) break;
        char letter = text[i + 1];
        if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
        runCommand(ui, letter, std::string_view(text).substr(i + 3, end - i - 3));
        i = end + 1;
    }
}

namespace {

// A key the user typed answers the windows that wait for one.
void closeWaitingWindows(Ui& ui) {
    while (!ui.manager.stack.empty() && ui.manager.stack.back().closeOnKey) closeNewest(ui);
}

}  // namespace

KeyCode readManagerKey(Ui& ui) {
    KeyCode key = biosReadKey(ui.m);
    closeWaitingWindows(ui);
    return key;
}

void pauseManagerKey(Ui& ui) {
    waitAnyKey(ui.m);
    closeWaitingWindows(ui);
}

}  // namespace vantor
