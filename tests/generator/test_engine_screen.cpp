// The generation screen keeps its two windows itself and copies them to video memory only when the
// screen may be looked at; what it copies must be exactly what console output would have left.
#include <gtest/gtest.h>

#include <cstring>

#include "generator/core/generation_screen.h"
#include "platform/console.h"
#include "test_engine_fixture.h"

namespace vantor {
namespace {

using testing::EngineRun;

struct Write {
    bool templateWindow;
    std::string text;
    bool lineEnd;
};

// The same writes through plain console output in the windows of the generation screen.
void consoleWrites(Machine& m, const std::vector<Write>& writes) {
    int tCol = 1, tRow = 1, oCol = 1, oRow = 1;
    bool inOutput = false;
    for (const Write& w : writes) {
        if (w.templateWindow == inOutput) {
            if (inOutput) {
                oCol = conWhereX(m);
                oRow = conWhereY(m);
            } else {
                tCol = conWhereX(m);
                tRow = conWhereY(m);
            }
            inOutput = !w.templateWindow;
            if (inOutput) {
                conWindow(m, 1, 12, 80, 22);
                conTextAttr(m, 0x0B);
                conGotoXY(m, oCol, oRow);
            } else {
                conWindow(m, 1, 2, 80, 10);
                conTextAttr(m, 0x0E);
                conGotoXY(m, tCol, tRow);
            }
        }
        conWrite(m, w.text);
        if (w.lineEnd) conWrite(m, "\r\n");
    }
}

TEST(GenerationScreen, WindowsMatchConsoleOutput) {
    std::vector<Write> writes;
    for (int i = 0; i < 40; ++i) {
        std::string n = std::to_string(i);
        writes.push_back({true, "template line " + n, true});
        if (i % 7 == 3) writes.push_back({false, "no line end " + n, false});
        if (i % 5 == 1) writes.push_back({false, std::string(95, char('a' + i % 26)), true});  // wraps
        if (i % 11 == 4) writes.push_back({false, "back\x08\x08X\rCR " + n, true});
        if (i % 13 == 6) writes.push_back({false, std::string(80, 'w'), true});  // exactly one row
        // Long lines are scanned for controls many bytes at a time: one in each part of such a line.
        if (i % 3 == 2) writes.push_back({false, std::string(16 + i, 'c') + "\x08" + std::string(i % 9, 'd'), true});
        if (i % 4 == 1) writes.push_back({true, std::string(20 + i, 't') + "\rT" + std::string(i % 5, 'u'), true});
        writes.push_back({false, "output line " + n, true});
    }
    for (std::size_t cut : {std::size_t(5), std::size_t(23), writes.size()}) {
        EngineRun e, plain;
        e.run->templatePath = plain.run->templatePath = "T.TPL";
        drawGenerationScreen(*e.run);
        drawGenerationScreen(*plain.run);
        std::vector<Write> part(writes.begin(), writes.begin() + static_cast<long>(cut));
        for (const Write& w : part) {
            if (w.templateWindow) {
                showTemplateLine(*e.run, w.text);
            } else {
                selectOutputWindow(*e.run);
                showOutputText(*e.run, w.text, w.lineEnd);
            }
        }
        syncGenerationScreen(*e.run);
        consoleWrites(*plain.machine, part);
        EXPECT_EQ(std::memcmp(e.machine->video, plain.machine->video, kVideoBytes), 0) << "after " << cut << " writes";
        for (int i = 0; i < kVideoBytes; ++i)
            if (e.machine->video[i] != plain.machine->video[i]) {
                ADD_FAILURE() << "first difference at row " << i / 160 + 1 << " col " << (i % 160) / 2 + 1
                              << (i % 2 ? " attr " : " char ") << int(e.machine->video[i]) << " vs "
                              << int(plain.machine->video[i]);
                break;
            }
        EXPECT_EQ(e.machine->cursor.col, plain.machine->cursor.col) << cut;
        EXPECT_EQ(e.machine->cursor.row, plain.machine->cursor.row) << cut;
    }
}

}  // namespace
}  // namespace vantor
