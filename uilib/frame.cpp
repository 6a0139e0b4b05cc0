/*
 * Draws boxes straight into the screen's character and attribute cells. The public routines work
 * out 1-based positions and pass each cell to putCell, which drops those off the screen, then call
 * changed() once for the whole shape. fillRect blanks the edge cells too, so it comes before
 * drawFrame, and drawSeparator comes last because its joints replace side cells of the frame.
 */
#include "uilib/frame.h"

namespace vantor {

namespace {

constexpr FrameStyle kSingle{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xC3, 0xB4};
constexpr FrameStyle kDouble{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA, 0xCC, 0xB9};
constexpr FrameStyle kDoubleAcross{0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3, 0xC6, 0xB5};
constexpr FrameStyle kDoubleDown{0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA, 0xC7, 0xB6};

// Stores one cell when it lies on the screen.
void putCell(Ui& ui, int col, int row, std::uint8_t ch, std::uint8_t attr) {
    if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return;
    ui.m.charAt(col, row) = ch;
    ui.m.attrAt(col, row) = attr;
}

}  // namespace

bool frameStyleFor(int border, FrameStyle& style) {
    switch (border) {
        // No border: style keeps the caller's value, so it must not be relied on after false.
        case 0: return false;
        case 1: style = kSingle; break;
        case 3: style = kDoubleAcross; break;
        case 4: style = kDoubleDown; break;
        default: style = kDouble; break;
    }
    return true;
}

FrameStyle boxFrameStyle() { return kDoubleAcross; }

void fillRect(Ui& ui, int col, int row, int width, int height, std::uint8_t attr) {
    for (int r = row; r < row + height; ++r)
        for (int c = col; c < col + width; ++c) putCell(ui, c, r, ' ', attr);
    ui.m.changed();
}

void drawFrame(Ui& ui, int col, int row, int width, int height, const FrameStyle& s, std::uint8_t attr) {
    if (width < 1 || height < 1) return;
    int right = col + width - 1;
    int bottom = row + height - 1;
    // Edges leave out the corners: col 10 with width 5 gives right = 14 and a horizontal run from
    // 11 to 13.
    for (int c = col + 1; c < right; ++c) {
        putCell(ui, c, row, s.horizontal, attr);
        putCell(ui, c, bottom, s.horizontal, attr);
    }
    for (int r = row + 1; r < bottom; ++r) {
        putCell(ui, col, r, s.vertical, attr);
        putCell(ui, right, r, s.vertical, attr);
    }
    // In a frame one cell wide or high, corners coincide and the one written later stays.
    putCell(ui, col, row, s.topLeft, attr);
    putCell(ui, right, row, s.topRight, attr);
    putCell(ui, col, bottom, s.bottomLeft, attr);
    putCell(ui, right, bottom, s.bottomRight, attr);
    ui.m.changed();
}

void drawSeparator(Ui& ui, int col, int row, int width, const FrameStyle& s, std::uint8_t attr) {
    // The two joints need a cell each.
    if (width < 2) return;
    for (int c = col + 1; c < col + width - 1; ++c) putCell(ui, c, row, s.horizontal, attr);
    putCell(ui, col, row, s.joinLeft, attr);
    putCell(ui, col + width - 1, row, s.joinRight, attr);
    ui.m.changed();
}

}  // namespace vantor
