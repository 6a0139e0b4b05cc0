#include "generator/core/generation_screen.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

std::uint8_t* paneRow(TextPane& p, int row) {
    int i = p.first + row - 1;
    if (i >= p.height) i -= p.height;
    return p.cells + i * 160;
}

void clearPaneRow(TextPane& p, int row) {
    std::uint8_t* cell = paneRow(p, row);
    for (int c = 0; c < kScreenCols; ++c) {
        cell[c * 2] = ' ';
        cell[c * 2 + 1] = p.attr;
    }
}

void startPane(TextPane& p, int top, int bottom, std::uint8_t attr, std::uint8_t clearedAttr) {
    p.top = top;
    p.height = bottom - top + 1;
    p.col = p.row = 1;
    p.first = 0;
    p.dirty = false;
    p.freshBottom = false;
    p.pendingCount = p.pendingNext = 0;
    for (int i = 0; i < p.height * kScreenCols; ++i) {
        p.cells[i * 2] = ' ';
        p.cells[i * 2 + 1] = clearedAttr;
    }
    p.attr = attr;
}

void paneLineFeed(TextPane& p) {
    if (p.row < p.height) {
        ++p.row;
        p.freshBottom = false;
        return;
    }
    p.first = p.first + 1 < p.height ? p.first + 1 : 0;
    clearPaneRow(p, p.height);
    p.freshBottom = true;
}

bool isConsoleControl(std::uint8_t c) { return c == '\r' || c == '\n' || c == 0x08 || c == 0x07; }

// Whether a line shorter than a row holds no console control (and so takes one row as it stands),
// with the text copied to dst (room for a row) on the way. On false dst holds some of it, which
// nothing reads. One pass over a line every line costs.
[[gnu::always_inline]] inline bool copyPlainShortLine(char* dst, std::string_view text) {
    const std::size_t n = text.size();
    if (n >= static_cast<std::size_t>(kScreenCols)) return false;
    const char* d = text.data();
    // Every console control is below 0Eh: the bytes are tested for any byte that low, and only a
    // line with such a byte is looked at byte by byte.
    auto noControl = [&] {
        for (std::size_t k = 0; k < n; ++k)
            if (isConsoleControl(static_cast<std::uint8_t>(d[k]))) return false;
        return true;
    };
#if defined(__SSE2__)
    if (n >= 16) {
        // The lowest byte, sixteen at a time (the last sixteen overlapping), each stored as it is
        // looked at; one test at the end.
        __m128i least = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + n - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16), least);
        for (std::size_t at = 0; at + 16 < n; at += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), v);
            least = _mm_min_epu8(least, v);
        }
        const __m128i low = _mm_set1_epi8(0x0D);
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(least, low), least)) == 0 || noControl();
    }
#endif
    // Eight bytes at a time, then byte by byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, d + i, 8);
        std::memcpy(dst + i, &w, 8);
        if (((w - kOnes * 0x0E) & ~w & kHigh) != 0 && !noControl()) return false;
    }
    for (; i < n; ++i) {
        dst[i] = d[i];
        if (isConsoleControl(static_cast<std::uint8_t>(d[i]))) return false;
    }
    return true;
}

// The kept lines as console output would have put them: each on the fresh bottom row, then a line
// feed. Only the last height - 1 can still be seen (and they overwrite every row): earlier ones
// need not be drawn at all.
void drawPendingLines(TextPane& p) {
    int n = p.pendingCount;
    if (n == 0) return;
    for (int i = n > p.height - 1 ? n - (p.height - 1) : 0; i < n; ++i) {
        int slot = ((p.pendingNext - n + i) % p.height + p.height) % p.height;
        std::uint8_t* cell = paneRow(p, p.height);
        for (int c = 0; c < p.pendingLength[slot]; ++c) {
            cell[c * 2] = static_cast<std::uint8_t>(p.pending[slot][c]);
            cell[c * 2 + 1] = p.attr;
        }
        paneLineFeed(p);
    }
    p.pendingCount = 0;
}

void paneWrite(GenRun& run, TextPane& p, std::string_view text) {
    if (text.empty()) return;
    drawPendingLines(p);
    p.dirty = true;
    p.freshBottom = false;
    const std::uint8_t attr = p.attr;
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<std::uint8_t>(text[i]);
        if (!isConsoleControl(c)) {
            // A run of plain characters up to the end of the row, written in one go.
            std::uint8_t* cell = paneRow(p, p.row) + (p.col - 1) * 2;
            int col = p.col;
            bool wrapped = false;
            while (i < text.size()) {
                c = static_cast<std::uint8_t>(text[i]);
                if (isConsoleControl(c)) break;
                cell[0] = c;
                cell[1] = attr;
                cell += 2;
                ++i;
                if (col == kScreenCols) {
                    wrapped = true;
                    break;
                }
                ++col;
            }
            if (wrapped) {
                p.col = 1;
                paneLineFeed(p);
            } else {
                p.col = col;
            }
            continue;
        }
        if (c == '\r')
            p.col = 1;
        else if (c == '\n')
            paneLineFeed(p);
        else if (c == 0x08) {
            if (p.col > 1) --p.col;
        } else {
            beep(run.m);
        }
        ++i;
    }
}

// A line and its line end. (Inline: with the length known to be short, as in the template
// window, the copy of a line is no call.)
[[gnu::always_inline]] inline void paneWriteLine(GenRun& run, TextPane& p, std::string_view text) {
    if (p.freshBottom && p.row == p.height && p.col == 1 && copyPlainShortLine(p.pending[p.pendingNext], text)) {
        // (The slot written holds no kept line still to be drawn: it is free, or holds the oldest
        // one, and only the last height - 1 are drawn.)
        int slot = p.pendingNext;
        p.pendingLength[slot] = static_cast<std::uint8_t>(text.size());
        p.pendingNext = slot + 1 < p.height ? slot + 1 : 0;
        ++p.pendingCount;
        p.dirty = true;
        return;
    }
    paneWrite(run, p, text);
    paneWrite(run, p, "\r\n");
}

bool atFreshBottom(const TextPane& p) { return p.freshBottom && p.row == p.height && p.col == 1; }

// Plain lines (see showPlainLines), their first `shown` characters each written with a line end.
// Once the cursor is at a fresh bottom row, every such line leaves it there again and takes one
// row or more, so only the last height - 1 lines can still be seen when the lines are done: the
// lines before them need not be written at all.
void paneWritePlainLines(GenRun& run, TextPane& p, std::string_view lines, std::size_t count, std::size_t shown) {
    const char* at = lines.data();
    const char* const end = at + lines.size();
    auto write = [&](const char* from) {
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(end - from)));
        const std::size_t n = static_cast<std::size_t>(cr - from);
        paneWriteLine(run, p, std::string_view(from, std::min(n, shown)));
        return cr + 2;
    };
    for (; count > 0 && !atFreshBottom(p); --count) at = write(at);
    const std::size_t keep = std::min<std::size_t>(count, static_cast<std::size_t>(p.height - 1));
    if (keep == 0) return;
    // The first of the last `keep` lines: back over as many line ends.
    const char* from = end;
    for (std::size_t k = 0; k < keep; ++k) {
        const void* lf = memrchr(at, '\n', static_cast<std::size_t>(from - 1 - at));
        from = lf ? static_cast<const char*>(lf) + 1 : at;
    }
    for (std::size_t k = 0; k < keep; ++k) from = write(from);
}

TextPane& currentPane(GenRun& run) {
    return run.screen.inOutputWindow ? run.screen.outputPane : run.screen.templatePane;
}

std::int64_t nowMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A terminal shows the screen about 30 times a second: the panes are copied at that pace, looked
// at once the template window has shown `lines` more lines.
void syncNowAndThen(GenRun& run, unsigned lines = 1) {
    GenScreen& g = run.screen;
    // The clock is asked every 32 lines only.
    const unsigned before = g.linesSinceClock;
    g.linesSinceClock += lines;
    if ((before >> 5) == (g.linesSinceClock >> 5)) return;
    const bool panes = g.templatePane.dirty || g.outputPane.dirty;
    if (!panes && !run.reader.barDue) return;
    std::int64_t now = nowMillis();
    if (now - g.lastSync < 33) return;
    if (panes) {
        syncGenerationScreen(run);
    } else {
        // With the display off only the progress bar moves.
        showProgressBar(run.reader);
        g.lastSync = now;
    }
}

void enterTemplateWindow(GenRun& run) { run.screen.inOutputWindow = false; }

void showInfoWindow(GenRun& run) {
    syncGenerationScreen(run);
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
    syncGenerationScreen(run);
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
    syncGenerationScreen(run);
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
    GenScreen& g = run.screen;
    g.inOutputWindow = false;
    startPane(g.templatePane, kTemplateTop, kTemplateBottom, kTemplateAttr, 0x07);
    startPane(g.outputPane, kOutputTop, kOutputBottom, kOutputAttr, 0x07);
    g.lastSync = nowMillis();
    syncGenerationScreen(run);
    if (run.m.cursor.visible()) saveAndHideCursor(run.ui);
    discardKeys(run.m);
}

void pollRunKeys(GenRun& run) {
    if (run.m.batch || !biosKeyWaiting(run.m)) return;
    syncGenerationScreen(run);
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
    if (!run.displayOff)
        paneWriteLine(run, run.screen.templatePane, line.substr(0, std::min(line.size(), kTemplateShown)));
    syncNowAndThen(run);
}

void showPlainLines(GenRun& run, std::string_view lines, std::size_t count) {
    if (count == 0) return;
    enterTemplateWindow(run);
    if (!run.displayOff) {
        paneWritePlainLines(run, run.screen.templatePane, lines, count, kTemplateShown);
        syncNowAndThen(run, static_cast<unsigned>(count));
        paneWritePlainLines(run, run.screen.outputPane, lines, count, std::string_view::npos);
    } else {
        syncNowAndThen(run, static_cast<unsigned>(count));
    }
    selectOutputWindow(run);
}

void selectOutputWindow(GenRun& run) { run.screen.inOutputWindow = true; }

void enterOutputWindow(GenRun& run) {
    selectOutputWindow(run);
    syncGenerationScreen(run);
}

void showOutputText(GenRun& run, std::string_view text, bool lineEnd) {
    if (run.displayOff) return;
    TextPane& p = run.screen.outputPane;
    if (lineEnd)
        paneWriteLine(run, p, text);
    else
        paneWrite(run, p, text);
}

void syncGenerationScreen(GenRun& run) {
    GenScreen& g = run.screen;
    showProgressBar(run.reader);
    for (TextPane* p : {&g.templatePane, &g.outputPane}) {
        if (!p->dirty) continue;
        drawPendingLines(*p);
        for (int r = 1; r <= p->height; ++r)
            std::memcpy(&run.m.charAt(1, p->top + r - 1), paneRow(*p, r), kScreenCols * 2);
        p->dirty = false;
    }
    // The console is left in the window written last, its cursor where the text ended.
    TextPane& cur = currentPane(run);
    conWindow(run.m, 1, cur.top, kScreenCols, cur.top + cur.height - 1);
    conTextAttr(run.m, cur.attr);
    conGotoXY(run.m, cur.col, cur.row);
    g.lastSync = nowMillis();
}

void showClosingMessage(GenRun& run) {
    syncGenerationScreen(run);
    writeAt(run.ui, 1, 25, 0x07, std::string(78, ' '));
    if (run.warningWritten)
        writeAt(run.ui, 7, 25, kBarAttr, " Generation Completed Abnormally.  Press Any Key to Continue. ");
    else
        writeAt(run.ui, 13, 25, kBarAttr, " Generation Completed.  Press Any Key to Continue. ");
    waitAnyKey(run.m);
    restoreCursor(run.ui);
}

void switchDisplayOff(GenRun& run) {
    syncGenerationScreen(run);
    run.displayOff = true;
    sendManagerCommand(run.ui, "~w=silent,nowait,row13/");
    hideCursor(run.ui);
    showStatusLine(run);
}

void switchDisplayOn(GenRun& run) {
    showProgressBar(run.reader);  // before the window over it goes
    run.displayOff = false;
    showStatusLine(run);
    sendManagerCommand(run.ui, "~c=last/");
    restoreCursor(run.ui);
}

void startSingleStep(GenRun& run) {
    run.singleStep = true;
    if (run.displayOff) {
        showProgressBar(run.reader);  // before the window over it goes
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
