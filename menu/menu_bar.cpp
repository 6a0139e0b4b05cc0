/*
 * Draws the menu items and moves the highlight until the user picks one or backs out. A key is
 * tried first as a move, then as a hot letter. The position lives in menu.choice, which runMenu
 * uses afterwards to look up the exit code in kMenuBar.
 */
#include "menu/menu_bar.h"

#include "platform/text.h"

namespace vantor {

// Item n is kMenuBar[n - 1]. A hotLetter has to be a capital, because hotItem compares it with the
// upper-cased key.
const MenuItem kMenuBar[kMenuItems] = {
    {" Screen ", " Editor ", 3, " Design a screen for your applications ", 'S', 11},
    {" Program  ", " Generator ", 15, " Generate your application by selecting a template ", 'P', 22},
    {" eXecute  ", " Commands ", 30, " Execute commands from a menu ", 'X', 0},
    {" Exit ", "      ", 44, " Exit Vantor ", 'E', 44},
};

namespace {

constexpr std::uint8_t kPlain = 0x0F;
constexpr std::uint8_t kHighlight = 0x70;

void drawItem(Menu& menu, int item, std::uint8_t attr) {
    const MenuItem& it = kMenuBar[item - 1];
    writeConsoleAt(menu.m, it.column, 2, attr, it.firstLine);
    writeConsoleAt(menu.m, it.column, 3, attr, it.secondLine);
}

// The item a moving key leads to, or 0 when the key does not move.
int movedTo(KeyCode k, int current) {
    if (k == key::Left || k == keypad::Left) return current == 1 ? kMenuItems : current - 1;
    if (k == key::Right || k == keypad::Right) return current == kMenuItems ? 1 : current + 1;
    if (k == key::End || k == keypad::End) return kMenuItems;
    if (k == key::Home || k == keypad::Home) return 1;
    return 0;
}

int hotItem(KeyCode k) {
    char c = upperChar(static_cast<char>(keyChar(k)));
    for (int i = 1; i <= kMenuItems; ++i)
        if (c != '\0' && c == kMenuBar[i - 1].hotLetter) return i;
    return 0;
}

}  // namespace

KeyCode runMenuBar(Menu& menu) {
    for (int i = 1; i <= kMenuItems; ++i) drawItem(menu, i, kPlain);
    KeyCode k = 0;
    for (;;) {
        drawItem(menu, menu.choice, kHighlight);
        // Descriptions differ in length, so the row is blanked first; otherwise the end of a
        // longer one would stay behind a shorter one.
        writeConsoleAt(menu.m, 3, 5, kHighlight, repeatChar(75, ' '));
        writeConsoleAt(menu.m, 3, 5, kHighlight, kMenuBar[menu.choice - 1].description);
        // True only after a hot letter: X on item 1 sets choice to 3 and k to Enter, and this pass
        // highlights item 3 before returning.
        if (k == key::Enter) return k;
        k = readKey(menu.ui);
        if (k == key::Enter || k == key::Esc) return k;
        int next = movedTo(k, menu.choice);
        if (next == 0) {
            next = hotItem(k);
            if (next == 0) continue;
            // A hot letter chooses its item at once: drawn highlighted, then taken as Enter.
            k = key::Enter;
        }
        // Has to come before choice changes, or the old item would stay highlighted.
        drawItem(menu, menu.choice, kPlain);
        menu.choice = next;
    }
}

}  // namespace vantor
