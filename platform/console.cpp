/*
 * Terminal-style output onto the character and attribute cells of the Machine, confined to a
 * window it keeps in screen coordinates. The window, the colours and the cursor live in the
 * Machine, and the BIOS calls move that same cursor, so writing and clearing to the line end first
 * pull it back inside. Scrolling and clearing go through biosScrollUp with the window's rectangle,
 * which leaves cells outside it alone.
 */
#include "platform/console.h"

#include <algorithm>

#include "platform/bios.h"

namespace vantor {

namespace {

// The cursor held inside the window, where console output always happens.
void keepCursorInWindow(Machine& m) {
    const TextWindow& w = m.console.window;
    m.cursor.col = std::clamp(m.cursor.col, w.left, w.right);
    m.cursor.row = std::clamp(m.cursor.row, w.top, w.bottom);
}

// The column stays as it is, so a new line at the left edge needs a CR as well. On the bottom row
// the text moves up instead of the cursor.
void lineFeed(Machine& m) {
    const TextWindow& w = m.console.window;
    if (m.cursor.row < w.bottom)
        ++m.cursor.row;
    else
        biosScrollUp(m, 1, w.left, w.top, w.right, w.bottom, m.console.attr);
}

}  // namespace

void conWindow(Machine& m, int left, int top, int right, int bottom) {
    // An impossible window is ignored, as the classic unit does.
    if (left < 1 || top < 1 || right > kScreenCols || bottom > kScreenRows || left > right || top > bottom) return;
    m.console.window = TextWindow{left, top, right, bottom};
    m.cursor.col = left;
    m.cursor.row = top;
    m.changed();
}

void conTextAttr(Machine& m, std::uint8_t attr) { m.console.attr = attr; }

std::uint8_t conGetAttr(const Machine& m) { return m.console.attr; }

// Window position 1,1 is the top left: with left = 10, x = 3 gives column 12. A target outside the
// window leaves the cursor where it was.
void conGotoXY(Machine& m, int x, int y) {
    const TextWindow& w = m.console.window;
    int col = w.left + x - 1;
    int row = w.top + y - 1;
    if (x < 1 || y < 1 || col > w.right || row > w.bottom) return;
    m.cursor.col = col;
    m.cursor.row = row;
    m.changed();
}

int conWhereX(const Machine& m) { return m.cursor.col - m.console.window.left + 1; }

int conWhereY(const Machine& m) { return m.cursor.row - m.console.window.top + 1; }

void conWrite(Machine& m, std::string_view text) {
    keepCursorInWindow(m);
    const TextWindow& w = m.console.window;
    for (char ch : text) {
        auto c = static_cast<std::uint8_t>(ch);
        switch (c) {
            case '\r':
                m.cursor.col = w.left;
                break;
            case '\n':
                lineFeed(m);
                break;
            case 0x08:
                if (m.cursor.col > w.left) --m.cursor.col;
                break;
            case 0x07:
                beep(m);
                break;
            default:
                m.charAt(m.cursor.col, m.cursor.row) = c;
                m.attrAt(m.cursor.col, m.cursor.row) = m.console.attr;
                if (m.cursor.col < w.right) {
                    ++m.cursor.col;
                } else {
                    // The wrap comes with the character that fills the last column, not with the
                    // next one, so filling the bottom right cell scrolls the window at once. A
                    // line exactly as wide as the window, written by conWriteLine, is therefore
                    // followed by an empty row.
                    m.cursor.col = w.left;
                    lineFeed(m);
                }
                break;
        }
    }
    m.changed();
}

void conWriteLine(Machine& m, std::string_view text) {
    conWrite(m, text);
    conWrite(m, "\r\n");
}

void conClrScr(Machine& m) {
    const TextWindow& w = m.console.window;
    // A count of 0 makes the scroll blank the whole rectangle.
    biosScrollUp(m, 0, w.left, w.top, w.right, w.bottom, m.console.attr);
    m.cursor.col = w.left;
    m.cursor.row = w.top;
    m.changed();
}

void conClrEol(Machine& m) {
    keepCursorInWindow(m);
    const TextWindow& w = m.console.window;
    for (int col = m.cursor.col; col <= w.right; ++col) {
        m.charAt(col, m.cursor.row) = ' ';
        m.attrAt(col, m.cursor.row) = m.console.attr;
    }
    m.changed();
}

}  // namespace vantor
