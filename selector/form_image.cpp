/*
 * Builds the form's fixed picture in memory as character and attribute pairs and copies it to the
 * screen in one block. The builder's small drawing steps all end in one cell write, and later
 * steps overwrite earlier ones, so the blank fill must come first and the frames before the parts
 * that cut into them. The finished image is built once and shared. Field texts are not part of it.
 */
#include "selector/form_image.h"

#include <cstring>
#include <string_view>

#include "uilib/ui.h"

namespace vantor {

namespace {

constexpr std::uint8_t kFrameAttr = 0x0B;
constexpr std::uint8_t kTitleAttr = 0x0C;
constexpr std::uint8_t kLabelAttr = 0x0E;
constexpr std::uint8_t kFieldAttr = 0x70;
constexpr std::uint8_t kKeyAttr = 0x70;
constexpr std::uint8_t kPlainAttr = 0x0F;

struct ImageBuilder {
    ScreenImage& img;
    // Columns and rows count from 1 and are not checked. Row 2, column 1 gives 7 + 80 * 2 = byte
    // 167, just after the header and the 160 bytes of row 1.
    std::uint8_t* cell(int col, int row) { return &img[kScreenImageHeader + ((row - 1) * 80 + (col - 1)) * 2]; }
    void put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
        std::uint8_t* c = cell(col, row);
        c[0] = ch;
        c[1] = attr;
    }
    void text(int col, int row, std::string_view t, std::uint8_t attr) {
        for (char ch : t) put(col++, row, static_cast<std::uint8_t>(ch), attr);
    }
    void run(int col, int row, int count, std::uint8_t ch, std::uint8_t attr) {
        for (int i = 0; i < count; ++i) put(col + i, row, ch, attr);
    }
    // A frame line: its left end, count fill characters, its right end.
    void edge(int col, int row, std::uint8_t left, int count, std::uint8_t fill, std::uint8_t right) {
        put(col, row, left, kFrameAttr);
        run(col + 1, row, count, fill, kFrameAttr);
        put(col + count + 1, row, right, kFrameAttr);
    }
    // A key name in its key colour followed by its meaning.
    void keyLabel(int col, int row, std::string_view keyName, std::string_view meaning) {
        text(col, row, keyName, kKeyAttr);
        // One blank cell stays between the two: "F1" at column 17 puts its meaning at column 20.
        text(col + static_cast<int>(keyName.size()) + 1, row, meaning, kPlainAttr);
    }
};

ScreenImage buildFormImage() {
    ScreenImage img{};
    // The stored screen header: FDh, then segment, offset and length as little-endian words.
    const std::uint8_t header[kScreenImageHeader] = {0xFD, 0x00, 0xB0, 0x00, 0x00, 0x00, 0x0F};
    // The last two bytes, 00h and 0Fh, are the length 0F00h = 3840, which is 24 rows of 160 bytes,
    // and must agree with kScreenImageCells.
    std::memcpy(img.data(), header, sizeof header);
    ImageBuilder b{img};
    for (int row = 1; row <= 24; ++row) b.run(1, row, 80, ' ', kPlainAttr);

    // Outer double frame with the title bar.
    b.edge(1, 1, 0xC9, 78, 0xCD, 0xBB);
    b.edge(1, 3, 0xCC, 78, 0xCD, 0xB9);
    for (int row : {2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}) {
        b.put(1, row, 0xBA, kFrameAttr);
        b.put(80, row, 0xBA, kFrameAttr);
    }
    constexpr std::string_view title = "Vantor V2.00 - Program Generator";
    // The 32-character title starts at 1 + 48 / 2 = column 25.
    b.text(1 + (80 - static_cast<int>(title.size())) / 2, 2, title, kTitleAttr);
    for (int row : {7, 11}) b.edge(1, row, 0xC7, 78, 0xC4, 0xB6);

    // The three steps, their labels and the field areas.
    b.text(3, 4, "1) Name the application to generate:", kLabelAttr);
    b.text(3, 8, "2) Enter the program template to use.", kLabelAttr);
    b.text(3, 12, "3) Enter the screens to use.", kLabelAttr);
    b.text(10, 5, "Application dir:", kLabelAttr);
    b.text(10, 6, "Application name:", kLabelAttr);
    b.text(10, 9, "Template dir:", kLabelAttr);
    b.text(10, 10, "Template name:", kLabelAttr);
    b.text(10, 13, "Screen dir:", kLabelAttr);
    b.text(10, 14, "Screen names:", kLabelAttr);
    // These areas repeat the rows, columns and widths of fieldPlace, slotRow and slotCol. A change
    // on one side needs the same change on the other, or texts appear beside their areas.
    for (int row : {5, 9, 13}) b.run(28, row, 50, ' ', kFieldAttr);
    for (int row : {6, 10}) b.run(28, row, 12, ' ', kFieldAttr);
    for (int row = 15; row <= 20; ++row)
        for (int k = 0; k < 6; ++k) b.run(5 + k * 12, row, 8, ' ', kFieldAttr);

    // The key bar box in the bottom corner.
    b.edge(15, 21, 0xD6, 63, 0xC4, 0xB7);
    // The outer frame's bottom line ends at column 15 in a vertical bar, which is also the left
    // side of the key box. The box hangs two rows below that line.
    b.edge(1, 22, 0xC8, 13, 0xCD, 0xBA);
    b.put(79, 22, 0xBA, kFrameAttr);
    b.put(80, 22, 0xBC, kFrameAttr);
    b.put(15, 23, 0xBA, kFrameAttr);
    b.put(79, 23, 0xBA, kFrameAttr);
    b.edge(15, 24, 0xD3, 63, 0xC4, 0xBD);
    b.keyLabel(17, 22, "F1", "Help");
    b.keyLabel(33, 22, "F2", "Select from list");
    b.keyLabel(57, 22, "F3", "Restore fields");
    b.keyLabel(17, 23, "F8", "Show errors");
    b.keyLabel(33, 23, "F9", "Generate");
    b.keyLabel(57, 23, "F10", "Exit");
    return img;
}

}  // namespace

const ScreenImage& formImage() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const ScreenImage image = buildFormImage();
    return image;
}

void drawFormImage(Ui& ui) {
    hideCursor(ui);
    videoOff(ui);
    // The header is skipped because restoreRegion takes bare cells. The cursor is left hidden;
    // drawWholeForm shows it again.
    restoreRegion(ui, 1, 1, 80, 24, formImage().data() + kScreenImageHeader);
    videoOn(ui);
}

}  // namespace vantor
