#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "generator/core/gen_run.h"
#include "generator/core/run.h"
#include "generator/flow/template_reader.h"
#include "platform/machine.h"

namespace vantor {
namespace {

// The bar's value worked out from the reader's position alone, every time.
int expectedValue(const TemplateReader& r) {
    const auto pos = static_cast<std::uint32_t>(r.offset - r.blockOffset + 1);
    std::uint32_t value = r.progressStep * (r.block > 0 ? r.block - 1 : 0);
    if (r.progressStep != 0) value += r.endIndex >= r.progressStep ? pos / (r.endIndex / r.progressStep) : pos;
    return static_cast<int>(std::min<std::uint32_t>(value, 50));
}

std::string expectedRow(const TemplateReader& r, BarLabel label) {
    const int v = expectedValue(r);
    std::string s = label == BarLabel::Included ? "Included TPL position: " : "    Main TPL position: ";
    return s + std::string(static_cast<std::size_t>(v), '\xb1') + std::string(static_cast<std::size_t>(50 - v), '\xb0');
}

// Random lines (some longer than a line can be, some with a lone CR) of about `size` bytes.
std::string randomText(std::mt19937& rng, std::size_t size) {
    std::string data;
    while (data.size() < size) {
        const std::size_t n = std::uniform_int_distribution<std::size_t>(0, rng() % 8 == 0 ? 400 : 60)(rng);
        std::string l(n, 'x');
        if (n > 3 && rng() % 10 == 0) l[n / 2] = '\r';
        data += l + "\r\n";
    }
    return data;
}

// The bar is drawn when the screen is to be seen, and only the cells that change: after any run of
// the ways the reader moves (lines, seeks back and on, step backs, a change of label, another
// file) the row must show the value the position gives, with the label of the last move.
TEST(ProgressBar, ShowsTheValueOfThePositionAfterEveryMove) {
    char tmpl[] = "/tmp/vantor-bar-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    auto machine = openHeadlessMachine("", false);
    std::mt19937 rng(7);
    // Sizes around the ones that change the step (one block, a few, 51 blocks and more: step 0),
    // each read whole and through a small window.
    const std::size_t sizes[] = {40, 230, 2046, 3000, 10'000, 60'000, 110'000};
    for (std::size_t window : {std::size_t{kReaderWindowBytes}, std::size_t{4096}}) {
        for (std::size_t size : sizes) {
            SCOPED_TRACE("size " + std::to_string(size) + " window " + std::to_string(window));
            TemplateReader r;
            r.machine = machine.get();
            r.windowBytes = window;
            const std::string path = dir + "/T" + std::to_string(size) + ".TPL";
            std::ofstream(path, std::ios::binary) << randomText(rng, size);
            ASSERT_EQ(openReader(r, path), 0);
            loadBlock(r);
            std::vector<ReaderMark> marks;
            std::string line;
            auto row25 = [&] {
                std::string s;
                for (int c = 3; c <= 75; ++c) {
                    s += static_cast<char>(machine->charAt(c, 25));
                    if (machine->attrAt(c, 25) != 15) return std::string("attribute at column ") + std::to_string(c);
                }
                return s;
            };
            BarLabel movedWith = r.label;
            for (int step = 0; step < 3000; ++step) {
                const unsigned op = rng() % 100;
                bool moved = true;
                if (op < 70 && !atEnd(r)) {
                    if (rng() % 4 == 0) marks.push_back(currentMark(r));
                    readLine(r, line);
                } else if (op < 80 && !marks.empty()) {
                    seek(r, marks[rng() % marks.size()], true);
                } else if (op < 87) {
                    stepBack(r, static_cast<int>(2 + rng() % 60));
                } else if (op < 91) {
                    r.label = r.label == BarLabel::Main ? BarLabel::Included : BarLabel::Main;
                    readLine(r, line);
                } else if (op < 95) {
                    // No move: the bar keeps the label it was drawn with.
                    r.label = r.label == BarLabel::Main ? BarLabel::Included : BarLabel::Main;
                    moved = false;
                } else if (marks.size() > 1) {
                    seek(r, marks.front(), true);
                }
                if (moved) movedWith = r.label;
                // The screen is looked at after some moves only: the bar is drawn then.
                if (rng() % 3 != 0) continue;
                showProgressBar(r);
                ASSERT_EQ(r.progressValue, expectedValue(r)) << "step " << step;
                ASSERT_EQ(row25(), expectedRow(r, movedWith)) << "step " << step;
            }
            // A closed file's bar stays as its last move left it.
            const std::string last = expectedRow(r, movedWith);
            closeReader(r);
            showProgressBar(r);
            ASSERT_EQ(row25(), last);
        }
    }
    std::string cmd = "rm -rf '" + dir + "'";
    (void)!system(cmd.c_str());
}

// A run that stops before its first line (its output file cannot be created) leaves the bar of the
// template it opened on the screen, as every other stop does.
TEST(ProgressBar, IsOnTheScreenWhenARunStopsEarly) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/vantor-bar-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    fs::create_directories(root / "work");
    fs::create_directories(root / "tpl");
    std::ofstream(root / "out") << "a file where the output directory should be";
    std::string gif = "VNTRC.GIF\r\n" + (root / "out").string() + "\r\nOUT.TXT\r\n" + (root / "tpl").string() +
                      "\r\nMAIN.TPL\r\n" + (root / "scr").string() + "\r\n";
    for (int i = 0; i < 36; ++i) gif += "\r\n";
    std::ofstream(root / "work" / "VNTRC.GIF", std::ios::binary) << gif;
    std::ofstream(root / "tpl" / "MAIN.TPL", std::ios::binary) << "<<BEGIN>>\r\ntext\r\n";
    const fs::path log = root / "screen.log";
    auto machine = openHeadlessMachine("", false, log.string(), false);
    const std::vector<std::string> args{"/bin/sh", (root / "work").string()};
    const int code = runProgram(*machine, [&](Machine& m) {
        auto r = std::make_unique<GenRun>(m);
        return runGenerator(*r, args);
    });
    machine.reset();
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(root);
    EXPECT_EQ(code, 3);  // path not found
    const std::size_t exitFrame = text.rfind("=== exit");
    ASSERT_NE(exitFrame, std::string::npos);
    EXPECT_NE(text.find("    Main TPL position: ", exitFrame), std::string::npos) << text.substr(exitFrame);
}

}  // namespace
}  // namespace vantor
