#include "generator/core/generation_screen.h"

#include <string>

#include "generator/core/gen_run.h"
#include "generator/flow/messages.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/text.h"
#include "uilib/ui.h"

namespace vantor {

namespace {

constexpr std::uint8_t kBarAttr = 0x70;
constexpr std::uint8_t kStatusAttr = 0x0F;
constexpr std::uint8_t kTemplateAttr = 0x0E;
constexpr std::uint8_t kOutputAttr = 0x0B;
constexpr std::uint8_t kSeparatorAttr = 0x07;
constexpr int kTemplateTop = 2, kTemplateBottom = 10;
constexpr int kOutputTop = 12, kOutputBottom = 22;
constexpr std::size_t kTemplateShown = 78;

constexpr const char* kGenerateDisplayOn =
    "Generate Mode:   F1=Info,   F2=Single step mode,   F3=Display OFF,   F10=Abort";
constexpr const char* kGenerateDisplayOff =
    "Generate Mode:   F1=Info,   F2=Single step mode,   F3=Display ON ,   F10=Abort";
constexpr const char* kSingleStepText =
    "Single step Mode:   [SpaceBar]=Step,   F1=Info,   F2=Step Off,   F10=Abort    ";

void drawBar(GenRun& run, int row, std::string_view label, std::string_view path) {
    std::string text(label);
    text += path;
    cutTo(text, kScreenCols);
    text.resize(kScreenCols, ' ');
    writeAt(run.ui, 1, row, kBarAttr, text);
}

void saveWindowCursor(GenRun& run) {
    int col = conWhereX(run.m), row = conWhereY(run.m);
    if (run.screen.inOutputWindow) {
        run.screen.outputCol = col;
        run.screen.outputRow = row;
    } else {
        run.screen.templateCol = col;
        run.screen.templateRow = row;
    }
}

void enterTemplateWindow(GenRun& run) {
    if (run.screen.inOutputWindow) saveWindowCursor(run);
    run.screen.inOutputWindow = false;
    conWindow(run.m, 1, kTemplateTop, kScreenCols, kTemplateBottom);
    conTextAttr(run.m, kTemplateAttr);
    conGotoXY(run.m, run.screen.templateCol, run.screen.templateRow);
}

void showInfoWindow(GenRun& run) {
    sendManagerCommand(run.ui, "~w=infow,bor4,nowait,noperm/");
    const ForEachStack& loops = run.loops;
    int pass = loops.depth > 0 ? loops.records[loops.depth - 1].pass : 0;
    writeAt(run.ui, 50, 9, kStatusAttr, std::to_string(run.depths.ifDepth));
    writeAt(run.ui, 50, 11, kStatusAttr, std::to_string(run.depths.forDepth));
    writeAt(run.ui, 50, 12, kStatusAttr, std::to_string(run.depths.repeatDepth));
    writeAt(run.ui, 50, 13, kStatusAttr, std::to_string(pass));
    const CurrentScreen& cur = run.screens.current;
    writeAt(run.ui, 43, 15, kStatusAttr, cur.index > 0 ? std::string_view(cur.name) : std::string_view("        "));
    if (run.currentField > 0) writeAt(run.ui, 43, 16, kStatusAttr, run.screens.record.name);
    waitAnyKey(run.m);
    sendManagerCommand(run.ui, "~c=last/");
}

// F10: y ends the run as a user stop, n goes on where the run was.
void askAbort(GenRun& run, bool waitingStep) {
    writeAt(run.ui, 1, 24, kStatusAttr, std::string(kScreenCols, ' '));
    writeAt(run.ui, 1, 24, 0xF0, "STOP.  Are you sure?(y/n)");
    for (;;) {
        KeyCode k = biosReadKey(run.m);
        char c = static_cast<char>(keyChar(k));
        if (c == 'y' || c == 'Y') {
            run.userStop = true;
            fatalStop(run);
        }
        if (c == 'n' || c == 'N') break;
    }
    showStatusLine(run, waitingStep);
}

void toggleDisplay(GenRun& run) {
    if (run.displayOff)
        switchDisplayOn(run);
    else
        switchDisplayOff(run);
}

// Single step: the line is run when Space comes; F2 leaves single-step mode.
void waitForStep(GenRun& run) {
    if (run.m.batch) return;
    showStatusLine(run, true);
    for (;;) {
        KeyCode k = biosReadKey(run.m);
        if (k == key::F1) {
            showInfoWindow(run);
        } else if (k == key::F2) {
            run.singleStep = false;
            showStatusLine(run);
            break;
        } else if (k == key::F10) {
            askAbort(run, true);
        } else if (keyChar(k) == ' ') {
            break;
        }
    }
    discardKeys(run.m);
}

}  // namespace

void drawTemplateBar(GenRun& run, std::string_view label, std::string_view path) { drawBar(run, 1, label, path); }
void drawOutputBar(GenRun& run, std::string_view label, std::string_view path) { drawBar(run, 23, label, path); }

void drawSeparator(GenRun& run) {
    writeAt(run.ui, 1, 11, kSeparatorAttr, std::string(kScreenCols, static_cast<char>(205)));
}

void showStatusLine(GenRun& run, bool singleStepText) {
    const char* text = singleStepText ? kSingleStepText : run.displayOff ? kGenerateDisplayOff : kGenerateDisplayOn;
    writeAt(run.ui, 1, 24, kStatusAttr, text);
}

void drawGenerationScreen(GenRun& run) {
    conWindow(run.m, 1, 1, kScreenCols, kScreenRows);
    conTextAttr(run.m, 0x07);
    conClrScr(run.m);
    drawTemplateBar(run, "Template: ", run.templatePath);
    drawOutputBar(run, "Output:  ", run.outputPath);
    drawSeparator(run);
    writeAt(run.ui, 1, 24, kStatusAttr, std::string(kScreenCols, ' '));
    showStatusLine(run);
    run.screen = GenScreen{};
    if (run.m.cursor.visible()) saveAndHideCursor(run.ui);
    discardKeys(run.m);
}

void pollRunKeys(GenRun& run) {
    if (run.m.batch || !biosKeyWaiting(run.m)) return;
    KeyCode k = biosReadKey(run.m);
    discardKeys(run.m);
    if (k == key::F1) {
        showInfoWindow(run);
    } else if (k == key::F2) {
        startSingleStep(run);
    } else if (k == key::F3) {
        toggleDisplay(run);
    } else if (k == key::F10) {
        askAbort(run, false);
    }
}

void showTemplateLine(GenRun& run, std::string_view line) {
    enterTemplateWindow(run);
    if (run.singleStep) waitForStep(run);
    if (run.displayOff) return;
    conWrite(run.m, line.substr(0, std::min(line.size(), kTemplateShown)));
    conWrite(run.m, "\r\n");
}

void enterOutputWindow(GenRun& run) {
    if (!run.screen.inOutputWindow) saveWindowCursor(run);
    run.screen.inOutputWindow = true;
    conWindow(run.m, 1, kOutputTop, kScreenCols, kOutputBottom);
    conTextAttr(run.m, kOutputAttr);
    conGotoXY(run.m, run.screen.outputCol, run.screen.outputRow);
}

void showOutputText(GenRun& run, std::string_view text, bool lineEnd) {
    if (run.displayOff) return;
    conWrite(run.m, text);
    if (lineEnd) conWrite(run.m, "\r\n");
}

void showClosingMessage(GenRun& run) {
    conWindow(run.m, 1, 1, kScreenCols, kScreenRows);
    writeAt(run.ui, 1, 25, 0x07, std::string(78, ' '));
    if (run.warningWritten)
        writeAt(run.ui, 7, 25, kBarAttr, " Generation Completed Abnormally.  Press Any Key to Continue. ");
    else
        writeAt(run.ui, 13, 25, kBarAttr, " Generation Completed.  Press Any Key to Continue. ");
    waitAnyKey(run.m);
    restoreCursor(run.ui);
}

void switchDisplayOff(GenRun& run) {
    run.displayOff = true;
    sendManagerCommand(run.ui, "~w=silent,nowait,row13/");
    hideCursor(run.ui);
    showStatusLine(run);
}

void switchDisplayOn(GenRun& run) {
    run.displayOff = false;
    showStatusLine(run);
    sendManagerCommand(run.ui, "~c=last/");
    restoreCursor(run.ui);
}

void startSingleStep(GenRun& run) {
    run.singleStep = true;
    if (run.displayOff) {
        run.displayOff = false;
        sendManagerCommand(run.ui, "~c=last/");
        restoreCursor(run.ui);
    }
}

void printOnSeparator(GenRun& run, std::string_view text) {
    std::string shown = " " + cutText(text, 76) + " ";
    drawSeparator(run);
    writeAt(run.ui, 40 - static_cast<int>(shown.size()) / 2, 11, 0x70, shown);
}

}  // namespace vantor
