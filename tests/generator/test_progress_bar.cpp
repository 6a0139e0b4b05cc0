#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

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

std::string expectedRow(const TemplateReader& r) {
    const int v = expectedValue(r);
    std::string s = r.label == BarLabel::Included ? "Included TPL position: " : "    Main TPL position: ";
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

// The bar is drawn only when its value changes, and only the cells that change: after every way
// the reader moves (lines, seeks back and on, step backs, a change of label, another file) the
// row must show the value the position gives.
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
            for (int step = 0; step < 3000; ++step) {
                const unsigned op = rng() % 100;
                if (op < 75 && !atEnd(r)) {
                    if (rng() % 4 == 0) marks.push_back(currentMark(r));
                    readLine(r, line);
                } else if (op < 85 && !marks.empty()) {
                    seek(r, marks[rng() % marks.size()], true);
                } else if (op < 92) {
                    stepBack(r, static_cast<int>(2 + rng() % 60));
                } else if (op < 96) {
                    r.label = r.label == BarLabel::Main ? BarLabel::Included : BarLabel::Main;
                    readLine(r, line);
                } else if (marks.size() > 1) {
                    seek(r, marks.front(), true);
                }
                ASSERT_EQ(r.progressValue, expectedValue(r)) << "step " << step;
                ASSERT_EQ(row25(), expectedRow(r)) << "step " << step;
            }
            closeReader(r);
        }
    }
    std::string cmd = "rm -rf '" + dir + "'";
    (void)!system(cmd.c_str());
}

}  // namespace
}  // namespace vantor
