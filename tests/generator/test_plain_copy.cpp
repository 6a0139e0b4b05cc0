// A plain line takes short cuts on its way to the output file and the two windows: the output
// file gets the text and its line end in one append, and a window keeps a plain line as text
// after testing all of it at once for console controls. Both must give what the long way gives.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "generator/core/gen_run.h"
#include "generator/core/generation_screen.h"
#include "generator/core/include_output.h"
#include "platform/console.h"
#include "test_engine_fixture.h"

namespace vantor {
namespace {

using testing::EngineRun;

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PlainCopy, TextWithLineEndIsWrittenAsTwoWritesWouldBe) {
    EngineRun joined, apart;
    ASSERT_EQ(createOutputFile(*joined.run, (joined.dir / "OUT.TXT").string()), 0);
    ASSERT_EQ(createOutputFile(*apart.run, (apart.dir / "OUT.TXT").string()), 0);
    // Lengths from empty to longer than a line, so that the buffer fills at every place: within
    // the text, right at its end, and within the line end.
    for (int i = 0; i < 6000; ++i) {
        const std::string text(static_cast<std::size_t>(i * 37 % 181), static_cast<char>('a' + i % 26));
        writeOutputWithLineEnd(*joined.run, text);
        writeOutput(*apart.run, text);
        writeOutput(*apart.run, "\r\n");
        ASSERT_EQ(joined.run->output.buffer, apart.run->output.buffer) << "after line " << i;
    }
    ASSERT_EQ(closeOutputFile(*joined.run), 0);
    ASSERT_EQ(closeOutputFile(*apart.run), 0);
    const std::string bytes = fileBytes(joined.dir / "OUT.TXT");
    EXPECT_GT(bytes.size(), 3u * 64 * 1024);
    EXPECT_EQ(bytes, fileBytes(apart.dir / "OUT.TXT"));
}

// The output goes to the file in writes of a whole chunk or a little more: each write falls due
// with the append that reaches 64 KiB and takes that append whole. The buffer is one block all
// the while, also across the append that fills it (the longest line and its line end).
TEST(PlainCopy, OutputIsWrittenWhenAChunkIsFullAndItsBufferStaysPut) {
    constexpr std::size_t kChunk = 64 * 1024;
    EngineRun e;
    const auto path = e.dir / "OUT.TXT";
    ASSERT_EQ(createOutputFile(*e.run, path.string()), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    std::string all;
    std::size_t filed = 0;  // what the file must hold
    const char* block = nullptr;
    for (int i = 0; i < 2000; ++i) {
        // Lines of 0 to 255 bytes, with their line ends written either way.
        const std::string text(static_cast<std::size_t>(i % 7 == 0 ? 80 : i * 53 % 256), static_cast<char>('A' + i % 26));
        if (i % 3 == 0) {
            // As two writes: a text that fills the chunk goes out without its line end.
            writeOutputWithLineEnd(*e.run, text);
            all += text;
            if (all.size() - filed >= kChunk) filed = all.size();
            all += "\r\n";
        } else {
            writeOutput(*e.run, text + "\r\n");
            all += text + "\r\n";
        }
        if (all.size() - filed >= kChunk) filed = all.size();
        ASSERT_EQ(std::filesystem::file_size(path), filed) << "after line " << i;
        ASSERT_EQ(e.run->output.buffer, all.substr(filed)) << "after line " << i;
        if (block == nullptr) block = e.run->output.buffer.data();
        ASSERT_EQ(e.run->output.buffer.data(), block) << "after line " << i;
    }
    EXPECT_GT(filed, 3 * kChunk);
    ASSERT_EQ(closeOutputFile(*e.run), 0);
    EXPECT_EQ(fileBytes(path), all + "\x1a");
}

TEST(PlainCopy, WithoutAFileNothingIsBuffered) {
    EngineRun e;
    writeOutputWithLineEnd(*e.run, "text");
    EXPECT_TRUE(e.run->output.buffer.empty());
}

// Lines of every length a window keeps as text, each with one low byte at each place: console
// controls (which the window must carry out) and low bytes that are none (which it shows).
TEST(PlainCopy, TemplateWindowMatchesConsoleOutputForLowBytesAnywhere) {
    EngineRun e, plain;
    e.run->templatePath = plain.run->templatePath = "T.TPL";
    drawGenerationScreen(*e.run);
    drawGenerationScreen(*plain.run);
    Machine& m = *plain.machine;
    conWindow(m, 1, 2, 80, 10);
    conTextAttr(m, 0x0E);
    auto show = [&](const std::string& line) {
        showTemplateLine(*e.run, line);
        conWrite(m, line.substr(0, 78));  // the window shows 78 characters of a template line
        conWrite(m, "\r\n");
    };
    for (int i = 0; i < 12; ++i) show("filler line " + std::to_string(i));  // the bottom row is fresh
    const char lowBytes[] = {'\r', '\n', 0x08, 0x07, 0x00, 0x09, 0x0C, 0x0E};
    for (std::size_t n = 1; n < 80; ++n) {
        for (std::size_t at = 0; at < n; at += n < 20 ? 1 : 3) {
            for (char low : lowBytes) {
                std::string line(n, static_cast<char>('A' + n % 26));
                line[at] = low;
                show(line);
                show(std::string(n, 'p'));  // a plain line after it, onto whatever row it left
                syncGenerationScreen(*e.run);
                ASSERT_EQ(std::memcmp(e.machine->video, m.video, kVideoBytes), 0)
                    << "length " << n << ", byte " << int(low) << " at " << at;
                ASSERT_EQ(e.machine->cursor.col, m.cursor.col);
                ASSERT_EQ(e.machine->cursor.row, m.cursor.row);
            }
        }
    }
}

}  // namespace
}  // namespace vantor
