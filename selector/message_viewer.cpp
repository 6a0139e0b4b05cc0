/*
 * Reads the generator's message file line by line and either pages it through a window or sends it
 * to the printer, as the user chooses. The entry function owns the open file and the saved screen:
 * it opens, saves, hands the reader to one of the two loops, then closes and restores, so the
 * loops may simply return.
 */
#include "selector/message_viewer.h"

#include <array>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/printer.h"
#include "platform/text.h"
#include "selector/selector_run.h"
#include "selector/text_file.h"

namespace vantor {

namespace {

constexpr std::uint8_t kPromptAttr = 0x07;

void showPages(Selector& s, TextFileReader& r) {
    Ui& ui = s.ui;
    drawBox(ui, 1, 12, 80, 13, " Generator warning and error messages ");
    conWindow(ui.m, 2, 13, 79, 23);
    setColors(ui, 15, 0);
    conClrScr(ui.m);
    int shown = 0;
    std::string line;
    for (;;) {
        // Tested before the page count, so a file of exactly nine lines goes straight to the
        // closing prompt.
        if (textFileAtEnd(r)) {
            writeAt(ui, 25, 25, kPromptAttr, "No more messages. Press any key");
            pauseManagerKey(ui);
            return;
        }
        if (shown < kMessagePageLines) {
            readTextLine(r, line, kMessageLineMax);
            setColors(ui, 11, 0);
            // The window is 78 columns wide. A shortened line takes 1 + 76 + 1 = 78 and fills it
            // exactly; an empty one still moves the cursor to column 2 and so gets its line break.
            conWrite(ui.m, " " + shownMessageLine(line));
            // A line that filled the window's width has already moved the cursor to the next line.
            if (conWhereX(ui.m) != 1) conWrite(ui.m, "\r\n");
            ++shown;
            continue;
        }
        writeAt(ui, 20, 25, kPromptAttr, "Press Esc to exit or any key to continue");
        KeyCode k = readManagerKey(ui);
        // The prompt is 40 characters long, so 40 blanks erase it.
        writeAt(ui, 20, 25, kPromptAttr, repeatChar(40, ' '));
        if (k == key::Esc) return;
        shown = 0;
    }
}

void printLines(Selector& s, TextFileReader& r) {
    Ui& ui = s.ui;
    writeAt(ui, 20, 25, kPromptAttr, "Press Esc to stop printer output");
    Printer printer;
    bool printing = printerOpen(printer);
    std::string line;
    while (!textFileAtEnd(r)) {
        readTextLine(r, line, kMessageLineMax);
        // A key is read only when one is waiting, so printing does not stop for input. Keys other
        // than Esc are swallowed.
        if (biosKeyWaiting(ui.m) && readManagerKey(ui) == key::Esc) break;
        // After a printer error the rest is not sent: it would be lost or garbled anyway.
        if (printing) printing = printerWrite(printer, line + "\r\n");
    }
    printerClose(printer);
}

}  // namespace

std::string shownMessageLine(std::string_view line) {
    if (line.size() <= kMessageShownMax) return std::string(line);
    return cutText(line, kMessageShownMax) + "+";
}

void showMessages(Selector& s) {
    Ui& ui = s.ui;
    TextFileReader r;
    if (openTextFile(r, s.workDir + std::string(kMessageFileName)) != 0) {
        sendManagerCommand(ui, "~w=noerr/");
        pauseManagerKey(ui);
        return;
    }
    // 80 columns by 25 rows at two bytes a cell.
    std::array<std::uint8_t, 4000> screen{};
    saveScreen(ui, screen.data());
    sendManagerCommand(ui, "~w=errwin/");
    const std::uint8_t choice = keyChar(readManagerKey(ui));
    if (choice == '1')
        showPages(s, r);
    else if (choice == '2')
        printLines(s, r);
    closeTextFile(r);
    // showPages narrows the console window, so the full screen is set again before the restore.
    conWindow(ui.m, 1, 1, 80, 25);
    restoreScreen(ui, screen.data());
}

}  // namespace vantor
