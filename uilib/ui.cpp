#include "uilib/ui.h"

#include <algorithm>
#include <cstring>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/text.h"
#include "uilib/frame.h"

namespace vantor {

namespace {

constexpr std::size_t kImageHeader = 7;
constexpr std::size_t kImageCells = 3840;  // rows 1 to 24
constexpr std::size_t kImageRecord = 128;
constexpr std::size_t kImageRecords = 31;

}  // namespace

// --- colours and cursor ---

void setColors(Ui& ui, int foreground, int background) {
    std::uint8_t attr = static_cast<std::uint8_t>(((background & 0x07) << 4) | (foreground & 0x0F));
    if (background > 7) attr |= 0x80;  // foreground + 16: blinking text
    conTextAttr(ui.m, attr);
}

void showCursor(Ui& ui) {
    std::uint8_t start = 0, end = 0;
    biosGetCursorShape(ui.m, start, end);
    biosSetCursorShape(ui.m, start & 0x0F, end);
}

void hideCursor(Ui& ui) {
    std::uint8_t start = 0, end = 0;
    biosGetCursorShape(ui.m, start, end);
    biosSetCursorShape(ui.m, (start & 0x0F) | 0x30, end);
}

namespace {

void setCursorLines(Ui& ui, std::uint8_t monoStart, std::uint8_t monoEnd, std::uint8_t colourStart,
                    std::uint8_t colourEnd) {
    std::uint8_t start = 0, end = 0;
    biosGetCursorShape(ui.m, start, end);
    if (biosVideoMode(ui.m) == 7)
        biosSetCursorShape(ui.m, monoStart, monoEnd);
    else
        biosSetCursorShape(ui.m, (start & 0xF0) | colourStart, colourEnd);
}

}  // namespace

void insertCursor(Ui& ui) { setCursorLines(ui, 6, 12, 3, 7); }

void normalCursor(Ui& ui) { setCursorLines(ui, 11, 12, 6, 7); }

void saveAndHideCursor(Ui& ui) {
    biosGetCursorShape(ui.m, ui.savedCursorStart, ui.savedCursorEnd);
    biosSetCursorShape(ui.m, 0x20, 0x20);
}

void restoreCursor(Ui& ui) { biosSetCursorShape(ui.m, ui.savedCursorStart, ui.savedCursorEnd); }

// --- keys ---

KeyCode readKey(Ui& ui) { return biosReadKey(ui.m); }

bool readKeyText(Ui& ui, std::string& text) {
    KeyCode k = readKey(ui);
    if (keyChar(k) != 0) {
        text.assign(1, static_cast<char>(keyChar(k)));
        return true;
    }
    text.assign(1, '\0');
    text += static_cast<char>(keyScan(k));
    return false;
}

bool keyInList(KeyCode key, const KeyCode* list) {
    if (!list) return false;
    for (; *list != 0; ++list)
        if (*list == key) return true;
    return false;
}

// --- direct screen output ---

void writeAt(Ui& ui, int col, int row, std::uint8_t attr, std::string_view text) {
    if (text.empty()) return;
    // Past column 80 the text goes on in the next row; it ends where video memory ends.
    long cell = static_cast<long>(row - 1) * kScreenCols + (col - 1);
    for (char ch : text) {
        if (cell >= kScreenCols * kScreenRows) break;
        if (cell >= 0) {
            ui.m.video[cell * 2] = static_cast<std::uint8_t>(ch);
            ui.m.video[cell * 2 + 1] = attr;
        }
        ++cell;
    }
    ui.m.changed();
}

void showMessage(Ui& ui, std::string_view text) {
    std::string message = cutText(text, 80);
    ui.messageShown = true;
    setColors(ui, 0, 7);
    hideCursor(ui);
    // A message of 79 or 80 characters would start in column 0; it starts in column 1.
    int col = std::max(1, (80 - static_cast<int>(message.size())) / 2);
    // Stored directly: console output into the last cell of the screen would scroll it.
    writeAt(ui, col, 25, conGetAttr(ui.m), message);
    biosSetCursorPos(ui.m, col + static_cast<int>(message.size()), 25);
    showCursor(ui);
}

void clearMessage(Ui& ui) {
    if (!ui.messageShown) return;
    ui.messageShown = false;
    hideCursor(ui);
    setColors(ui, 7, 0);
    // 79 blanks, so that nothing is written into the last cell of the screen.
    writeAt(ui, 1, 25, conGetAttr(ui.m), repeatChar(79, ' '));
    biosSetCursorPos(ui.m, 80, 25);
    showCursor(ui);
}

std::string repeatChar(int count, char c) {
    if (count <= 0) return {};
    return std::string(static_cast<std::size_t>(std::min(count, 80)), c);
}

void trimField(std::string& text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
        text.clear();
        return;
    }
    text.erase(0, start);
    std::size_t blank = text.find(' ');
    if (blank != std::string::npos) cutTo(text, blank);
}

void initVideo(Ui& ui) {
    std::uint8_t mode = biosVideoMode(ui.m);
    if (mode == 7) {
        ui.videoSegment = 0xB000;
        ui.colourAdapter = false;
    } else if (mode == 2 || mode == 3) {
        ui.videoSegment = 0xB800;
        ui.colourAdapter = true;
    } else {
        conWriteLine(ui.m, "");
        conWriteLine(ui.m, "Invalid mode");
        exitProgram(0);
    }
}

// The display was switched off during block copies only to keep CGA cards from showing snow;
// a terminal or an in-memory screen has no snow, so these do nothing.
void videoOff(Ui&) {}
void videoOn(Ui&) {}

void saveScreen(Ui& ui, std::uint8_t* buffer4000) {
    videoOff(ui);
    std::memcpy(buffer4000, ui.m.video, kVideoBytes);
    videoOn(ui);
}

void restoreScreen(Ui& ui, const std::uint8_t* buffer4000) {
    videoOff(ui);
    std::memcpy(ui.m.video, buffer4000, kVideoBytes);
    videoOn(ui);
    ui.m.changed();
}

namespace {

// Visits the cells of a rectangle with their index in a packed buffer; cells off the screen keep
// their place in the buffer but are not visited.
template <class CopyCell>
void forRegion(Ui& ui, int col, int row, int width, int height, CopyCell&& copyCell) {
    if (width <= 0 || height <= 0) return;
    videoOff(ui);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            int sc = col + c, sr = row + r;
            if (sc < 1 || sc > kScreenCols || sr < 1 || sr > kScreenRows) continue;
            copyCell(&ui.m.charAt(sc, sr), (static_cast<std::size_t>(r) * width + c) * 2);
        }
    videoOn(ui);
}

}  // namespace

void saveRegion(Ui& ui, int col, int row, int width, int height, std::uint8_t* buffer) {
    forRegion(ui, col, row, width, height, [&](std::uint8_t* cell, std::size_t at) { std::memcpy(buffer + at, cell, 2); });
}

void restoreRegion(Ui& ui, int col, int row, int width, int height, const std::uint8_t* buffer) {
    forRegion(ui, col, row, width, height, [&](std::uint8_t* cell, std::size_t at) { std::memcpy(cell, buffer + at, 2); });
    ui.m.changed();
}

void drawBox(Ui& ui, int col, int row, int width, int height, std::string_view title) {
    fillRect(ui, col, row, width, height, 0x0F);
    drawFrame(ui, col, row, width, height, boxFrameStyle(), 0x0F);
    if (!title.empty())
        writeAt(ui, (col - 1) + (width - static_cast<int>(title.size())) / 2, row + height - 1, 0x70, title);
}

bool showScreenImage(Ui& ui, std::string_view path) {
    DosHandle h = kNoHandle;
    if (dosOpenRead(path, h) != 0) return false;
    // Whole 128-byte records, at most 31; a short last record is kept as far as it goes. The
    // buffer starts empty, so what a short file lacks shows as blanks.
    std::uint8_t image[kImageRecord * kImageRecords] = {};
    std::size_t have = 0;
    while (have < sizeof image) {
        std::size_t got = 0;
        if (dosRead(h, image + have, std::min(kImageRecord, sizeof image - have), got) != 0 || got == 0) break;
        have += got;
    }
    dosClose(h);
    std::uint8_t* cells = image + kImageHeader;
    std::size_t filled = have > kImageHeader ? have - kImageHeader : 0;
    for (std::size_t i = 0; i < std::min(filled, kImageCells); ++i)
        if (cells[i] == 0) cells[i] = 0xFE;
    videoOff(ui);
    std::memcpy(ui.m.video, cells, kImageCells);
    videoOn(ui);
    ui.m.changed();
    return true;
}

}  // namespace vantor
