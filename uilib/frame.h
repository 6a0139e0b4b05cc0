#pragma once
// Frames of boxes and manager windows: one drawing routine for every line style.
#include <cstdint>

#include "uilib/ui.h"

namespace vantor {

// Code page 437 characters of a frame: corners, horizontal and vertical edges, and the joints where
// a separator line meets the sides.
struct FrameStyle {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical, joinLeft, joinRight;
};

// Border numbers as the screen manager's "bor" option gives them: 0 none, 1 single lines,
// 2 double lines, 3 double across and single down, 4 single across and double down, 5 double
// lines (the menu bar's); others fall back to double lines.
bool frameStyleFor(int border, FrameStyle& style);
// The style of drawBox: double lines across, single lines down.
FrameStyle boxFrameStyle();

// Fills the rectangle (clipped to the screen) with blanks in attr.
void fillRect(Ui& ui, int col, int row, int width, int height, std::uint8_t attr);
// Draws the frame on the outer cells of the rectangle (clipped to the screen).
void drawFrame(Ui& ui, int col, int row, int width, int height, const FrameStyle& style, std::uint8_t attr);
// A separator across the rectangle at row, joined to its sides.
void drawSeparator(Ui& ui, int col, int row, int width, const FrameStyle& style, std::uint8_t attr);

}  // namespace vantor
