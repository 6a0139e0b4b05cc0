#pragma once
// The stored screen image of the selector's form (rows 1 to 24) and its drawing.
#include <array>
#include <cstdint>

namespace vantor {

struct Ui;

constexpr int kScreenImageHeader = 7;
constexpr int kScreenImageCells = 3840;  // rows 1 to 24, 160 bytes a row
using ScreenImage = std::array<std::uint8_t, kScreenImageHeader + kScreenImageCells>;

// The form as a screen image: header FDh, segment B000h, offset 0, length 3840, then the cells.
const ScreenImage& formImage();

// Block copy of the image to rows 1 to 24, with the cursor hidden.
void drawFormImage(Ui& ui);

}  // namespace vantor
