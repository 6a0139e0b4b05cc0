// The three windows an ASKFOR question opens over the generation screen: the pick list, the yes/no
// window and the input window. The screen manager opens the "select" window; the contents are
// written here straight into video memory.
#include <algorithm>

#include "generator/interact/interact.h"
#include "platform/bios.h"
#include "platform/text.h"
#include "uilib/field_editor.h"

namespace vantor {

namespace {

constexpr std::uint8_t kBoxAttr = 0x0F;
constexpr std::uint8_t kBarAttr = 0x70;
constexpr int kPerRow = 6;
constexpr int kPerPage = 18;
constexpr int kFirstChoiceRow = 17;

const std::string kEnterPicture = "\x11\xD9";

// The choice area of the pick list: rows 17 to 19, columns 2 to 79.
void clearChoiceArea(Ui& ui) { biosScrollUp(ui.m, 0, 2, 17, 79, 19, kBoxAttr); }

struct PickList {
    Ui& ui;
    const ChoiceTable& table;
    int s = 1;  // selection
    int f = 1;  // first shown choice

    int count() const { return table.count; }
    // Screen place of choice i when it is on the page.
    int rowOf(int i) const { return kFirstChoiceRow + (i - f) / kPerRow; }
    int colOf(int i) const { return 13 * ((i - f) % kPerRow) + 3; }
    const std::string& choice(int i) const { return table.entries[static_cast<std::size_t>(i - 1)]; }

    void drawChoice(int i, bool highlighted) {
        if (highlighted)
            writeAt(ui, colOf(i) - 1, rowOf(i), kBarAttr, " " + cutText(choice(i), 11) + " ");
        else
            writeAt(ui, colOf(i) - 1, rowOf(i), kBoxAttr, " " + cutText(choice(i), 11) + " ");
    }
    // The choices of the shown row that starts with choice first.
    void drawRow(int first) {
        for (int i = first; i < first + kPerRow && i <= count(); ++i) drawChoice(i, false);
    }
    void drawPage() {
        clearChoiceArea(ui);
        for (int i = f; i < f + kPerPage && i <= count(); ++i) drawChoice(i, false);
    }
    void scrollBack() {
        f -= kPerRow;
        biosScrollDown(ui.m, 1, 2, 17, 79, 19, kBoxAttr);
        drawRow(f);
    }
    void scrollOn() {
        f += kPerRow;
        biosScrollUp(ui.m, 1, 2, 17, 79, 19, kBoxAttr);
        drawRow(f + 2 * kPerRow);
    }
    bool onLastRow() const { return (s - 1) / kPerRow == (count() - 1) / kPerRow; }
    bool onTopShownRow() const { return (s - f) / kPerRow == 0; }

    void left() {
        if (s > 1) {
            --s;
            if (s < f) scrollBack();
        }
    }
    void right() {
        if (s < count()) {
            ++s;
            if (s > f + kPerPage - 1) scrollOn();
        }
    }
    void up() {
        if (s - kPerRow >= 1) {
            s -= kPerRow;
            if (s < f) scrollBack();
        }
    }
    void down() {
        if (onLastRow()) return;
        s = std::min(s + kPerRow, count());
        if (s > f + kPerPage - 1) scrollOn();
    }
    void home() {
        if (s > 1) {
            s = 1;
            if (f != 1) {
                f = 1;
                drawPage();
            }
        }
    }
    void end() {
        if (s < count()) {
            s = count();
            int lastRowFirst = kPerRow * ((count() - 1) / kPerRow) + 1;
            int target = lastRowFirst - 2 * kPerRow;
            if (count() > kPerPage && f != target) {
                f = target;
                drawPage();
            }
        }
    }
    void pageUp() {
        if (s - kPerRow < 1) return;
        if (onTopShownRow()) {
            up();
            up();
        } else {
            while (!onTopShownRow()) up();
        }
    }
    void pageDown() {
        if (std::min(s + kPerRow, count()) > f + kPerPage - 1) {
            down();
            down();
            return;
        }
        for (;;) {
            int nextRow = (s - f) / kPerRow + 1;
            int nextRowFirst = f + kPerRow * nextRow;
            if (nextRow > 2 || nextRowFirst > count()) break;
            down();
        }
    }
};

// Row 16 of the yes/no and input windows: centred when it fits in 78 characters, else its first 78
// from column 2.
void writeQuestionPrompt(Ui& ui, std::string_view prompt) {
    if (prompt.size() <= 78)
        writeAt(ui, static_cast<int>(80 - prompt.size()) / 2, 16, kBoxAttr, prompt);
    else
        writeAt(ui, 2, 16, kBoxAttr, cutText(prompt, 78));
}

void drawButtons(Ui& ui, bool yes) {
    writeAt(ui, 35, 18, yes ? kBarAttr : kBoxAttr, " Yes ");
    writeAt(ui, 40, 18, yes ? kBoxAttr : kBarAttr, " No ");
}

}  // namespace

void addChoice(ChoiceTable& table, std::string_view choice) {
    if (table.count >= kChoiceSlots) return;
    table.entries[static_cast<std::size_t>(table.count)] = cutText(choice, kChoiceLength);
    ++table.count;
}

void emptyChoices(ChoiceTable& table) {
    for (std::string& e : table.entries) e.clear();
    table.count = 0;
}

std::string pickChoice(Ui& ui, std::string_view prompt, const ChoiceTable& table, int& selection) {
    biosScrollUp(ui.m, 0, 1, 14, 80, 20, kBoxAttr);
    writeAt(ui, 1, 14, kBoxAttr, "\xD5" + std::string(78, '\xCD') + "\xB8");
    for (int row = 15; row <= 19; ++row) {
        writeAt(ui, 1, row, kBoxAttr, "\xB3");
        writeAt(ui, 80, row, kBoxAttr, "\xB3");
    }
    writeAt(ui, 1, 20, kBoxAttr, "\xD4" + std::string(78, '\xCD') + "\xBE");
    writeAt(ui, 21, 20, kBarAttr, " Use arrows and press " + kEnterPicture + " to continue ");
    std::string shownPrompt = cutText(prompt, 76);
    writeAt(ui, 40 - static_cast<int>(shownPrompt.size() / 2), 15, kBoxAttr, shownPrompt);

    if (table.count == 0) {
        selection = 1;
        if (ui.m.batch) return std::string();
        for (;;) {
            KeyCode k = readKey(ui);
            if (k == key::Enter || k == key::Esc) return std::string();
        }
    }

    PickList list{ui, table};
    list.s = std::clamp(selection, 1, table.count);
    list.f = kPerPage * ((list.s - 1) / kPerPage) + 1;
    list.drawPage();
    if (ui.m.batch) {
        selection = list.s;
        return list.choice(list.s);
    }
    for (;;) {
        list.drawChoice(list.s, true);
        KeyCode k;
        do {
            k = readKey(ui);
        } while (k != key::Left && k != key::Right && k != key::Up && k != key::Down && k != key::Home &&
                 k != key::End && k != key::PgUp && k != key::PgDn && k != key::Enter);
        list.drawChoice(list.s, false);
        switch (k) {
            case key::Enter: selection = list.s; return list.choice(list.s);
            case key::Left: list.left(); break;
            case key::Right: list.right(); break;
            case key::Up: list.up(); break;
            case key::Down: list.down(); break;
            case key::Home: list.home(); break;
            case key::End: list.end(); break;
            case key::PgUp: list.pageUp(); break;
            case key::PgDn: list.pageDown(); break;
            default: break;
        }
    }
}

bool yesNoBox(Ui& ui, bool defaultAnswer, std::string_view prompt) {
    int col = 1, row = 1;
    biosGetCursorPos(ui.m, col, row);
    sendManagerCommand(ui, "~w=select,bor2,nowait,row14/");
    writeAt(ui, 21, 20, kBarAttr, " Use arrows and press " + kEnterPicture + " to continue. ");
    saveAndHideCursor(ui);
    setColors(ui, 7, 0);
    writeQuestionPrompt(ui, prompt);
    bool answer = defaultAnswer;
    drawButtons(ui, answer);
    while (!ui.m.batch) {
        std::string text;
        bool isChar = readKeyText(ui, text);
        if (isChar) {
            char c = upperChar(text[0]);
            if (c == 'Y' || c == 'N') {
                answer = c == 'Y';
                break;
            }
            if (c == '\r') break;
        } else if (text.size() == 2 && (text[1] == static_cast<char>(keyScan(key::Left)) ||
                                        text[1] == static_cast<char>(keyScan(key::Right)))) {
            answer = !answer;
            drawButtons(ui, answer);
        }
    }
    setColors(ui, 7, 0);
    sendManagerCommand(ui, "~c=last/");
    biosSetCursorPos(ui.m, col, row);
    restoreCursor(ui);
    return answer;
}

std::string inputWindow(Ui& ui, std::string_view prompt, std::string text) {
    int col = 1, row = 1;
    biosGetCursorPos(ui.m, col, row);
    sendManagerCommand(ui, "~w=select,bor2,nowait,row14/");
    writeAt(ui, 18, 20, kBarAttr, " Enter information and press " + kEnterPicture + " to continue ");
    writeQuestionPrompt(ui, prompt);
    FieldEditorOptions options = generatorEditorOptions();
    KeyCode k = 0;
    // A batch run shows the field once and keeps the starting text.
    editField(ui, options, text, 18, 2, 78, "X", !ui.m.batch, 0, 7, k);
    while (!ui.m.batch && k != key::Enter) editField(ui, options, text, 18, 2, 78, "X", true, 0, 7, k);
    sendManagerCommand(ui, "~c=last/");
    biosSetCursorPos(ui.m, col, row);
    return text;
}

}  // namespace vantor
