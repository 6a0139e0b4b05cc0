#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "generator/flow/template_reader.h"
#include "platform/machine.h"

namespace vantor {
namespace {

// Lines of 100 bytes: line k (from 0) begins at byte 100 k; block 1 ends inside line 20.
std::string hundredByteLines(int n) {
    std::string data;
    for (int k = 0; k < n; ++k) {
        std::string l = "L" + std::to_string(k) + ":";
        l += std::string(98 - l.size(), '.');
        data += l + "\r\n";
    }
    return data;
}

// Each case runs on a file held whole and on one read through a small window.
class ReaderTest : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        r.windowBytes = GetParam();
        char tmpl[] = "/tmp/vantor-reader-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        closeReader(r);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
    std::string write(const std::string& name, const std::string& data) {
        std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << data;
        return path;
    }
    void open(const std::string& data, const std::string& name = "T.TPL") {
        ASSERT_EQ(openReader(r, write(name, data)), 0);
        loadBlock(r);
    }
    std::string next() {
        readLine(r, line);
        return line;
    }
    // Every line to the end, with "|" after a line that ended with CR LF.
    std::string all() {
        std::string s;
        while (!atEnd(r)) {
            s += next();
            s += r.lineEndedByCrLf ? "|" : "#";
        }
        return s;
    }

    std::string dir;
    TemplateReader r;
    std::string line;
};

TEST_P(ReaderTest, OnlyCrLfEndsALine) {
    open("a\r\nb\rc\nd\r\n\r\nlast");
    EXPECT_EQ(all(), "a|b\rc\nd||last#");
    EXPECT_TRUE(atEnd(r));
    EXPECT_EQ(next(), "");
    EXPECT_FALSE(r.lineEndedByCrLf);
}

TEST_P(ReaderTest, EmptyFileIsAtEndAtOnce) {
    open("");
    EXPECT_TRUE(atEnd(r));
    EXPECT_EQ(next(), "");
}

TEST_P(ReaderTest, LongLinesComeInPiecesOf255) {
    open(std::string(300, 'x') + "\r\n" + std::string(255, 'y') + "\r\nz\r\n");
    EXPECT_EQ(next(), std::string(255, 'x'));
    EXPECT_FALSE(r.lineEndedByCrLf);
    EXPECT_EQ(next(), std::string(45, 'x'));
    EXPECT_TRUE(r.lineEndedByCrLf);
    // A line of exactly 255 characters keeps its CR LF: no empty line follows it.
    EXPECT_EQ(next(), std::string(255, 'y'));
    EXPECT_TRUE(r.lineEndedByCrLf);
    EXPECT_EQ(next(), "z");
    EXPECT_TRUE(atEnd(r));
}

TEST_P(ReaderTest, CtrlZIsDroppedOnlyAtTheEndOfTheFile) {
    // Ctrl-Z bytes that would end the first block stay, and so do bytes 255: both are text.
    std::string data(2040, 'a');
    data += std::string(6, '\x1a');  // bytes 2041..2046, the end of block 1
    data += "b\xff" "c\r\n\xff\r\nend\x1a\x1a\x1a";
    open(data);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(next(), std::string(255, 'a'));  // 8 * 255 = 2040
    EXPECT_EQ(next(), std::string(6, '\x1a') + "b\xff" "c");
    EXPECT_EQ(next(), "\xff");
    EXPECT_EQ(next(), "end");
    EXPECT_FALSE(r.lineEndedByCrLf);
    EXPECT_TRUE(atEnd(r));
}

TEST_P(ReaderTest, ALongTailOfCtrlZEndsTheText) {
    open("abc\r\n" + std::string(5000, '\x1a'));
    EXPECT_EQ(next(), "abc");
    EXPECT_TRUE(atEnd(r));
}

TEST_P(ReaderTest, ACrLfAtTheBlockEndStaysInTheBlock) {
    // 20 lines of 100 bytes, then 45 characters: the CR is the 2046th byte, so block 1 takes the
    // LF too and holds 2047 data bytes.
    std::string data = hundredByteLines(20) + std::string(45, 'x') + "\r\nnext\r\n";
    ASSERT_EQ(data[2045], '\r');
    open(data);
    for (int k = 0; k < 20; ++k) next();
    EXPECT_EQ(next(), std::string(45, 'x'));
    EXPECT_TRUE(r.lineEndedByCrLf);
    EXPECT_EQ(r.block, 1u);
    EXPECT_EQ(r.endIndex, 2048u);
    EXPECT_EQ(next(), "next");
    EXPECT_EQ(r.block, 2u);
    EXPECT_TRUE(atEnd(r));
}

TEST_P(ReaderTest, MarksBringBackTheDesignatedByte) {
    open(hundredByteLines(100));
    std::vector<ReaderMark> marks;
    std::vector<std::string> lines;
    while (!atEnd(r)) {
        marks.push_back(currentMark(r));
        lines.push_back(next());
    }
    ASSERT_EQ(lines.size(), 100u);
    for (int k : {0, 19, 20, 21, 40, 99}) {
        for (bool direct : {false, true}) {
            seek(r, marks[k], direct);
            EXPECT_EQ(next(), lines[k]) << k << " direct " << direct;
        }
    }
    // Line 20 begins in block 1 (byte 2000) and runs on into block 2 (from byte 2046).
    seek(r, marks[20], true);
    EXPECT_EQ(next(), lines[20]);
    ReaderMark inside = lineStartMark(r, 60);  // byte 2060, in block 2
    EXPECT_EQ(inside.block, 1u);
    next();
    seek(r, inside, true);
    EXPECT_EQ(next(), lines[20].substr(60));
    seek(r, inside, false);
    EXPECT_EQ(next(), lines[20].substr(60));
}

TEST_P(ReaderTest, StepBackAcrossABlockBoundaryDeliversTheCharactersAgain) {
    open(hundredByteLines(30));
    for (int k = 0; k < 20; ++k) next();
    const std::string l20 = next();  // bytes 2000..2099: block 1 to 2045, block 2 from 2046
    ASSERT_EQ(r.block, 2u);
    stepBack(r, 80 + 2);  // the last 80 characters, 18 of which lie in block 1
    EXPECT_EQ(next(), l20.substr(98 - 80));
    EXPECT_EQ(next().substr(0, 4), "L21:");

    // A piece cut at 255 characters has no CR LF: n - 2 characters go back.
    closeReader(r);
    open(hundredByteLines(18) + std::string(300, 'b') + "\r\n", "LONG.TPL");
    for (int k = 0; k < 18; ++k) next();
    EXPECT_EQ(next(), std::string(255, 'b'));  // bytes 1800..2054, over the block boundary
    stepBack(r, 12);
    EXPECT_EQ(r.block, 1u);
    EXPECT_EQ(next(), std::string(55, 'b'));
    EXPECT_TRUE(atEnd(r));
}

TEST_P(ReaderTest, ProgressBarFollowsTheBlocksAndIsDrawnOnRow25) {
    auto machine = openHeadlessMachine("", false);
    r.machine = machine.get();
    open(hundredByteLines(100));  // 10,000 bytes: 10 bar cells per block, 5 blocks
    EXPECT_EQ(r.progressStep, 10);
    // The bar is drawn when the screen is to be seen.
    auto row25 = [&] {
        showProgressBar(r);
        std::string s;
        for (int c = 3; c <= 75; ++c) s += static_cast<char>(machine->charAt(c, 25));
        return s;
    };
    const std::string label = "    Main TPL position: ";
    EXPECT_EQ(row25(), label + std::string(50, '\xb0'));
    EXPECT_EQ(machine->attrAt(3, 25), 15);
    for (int k = 0; k < 25; ++k) next();
    // Block 2 from byte 2046; next byte 2500 is its position 455 of 2047: 10 + 455 / 204.
    EXPECT_EQ(row25(), label + std::string(12, '\xb1') + std::string(38, '\xb0'));
    EXPECT_EQ(r.progressValue, 12);
    r.label = BarLabel::Included;
    next();
    EXPECT_EQ(row25().substr(0, 23), "Included TPL position: ");
    while (!atEnd(r)) next();
    EXPECT_EQ(row25(), "Included TPL position: " + std::string(50, '\xb1'));
    EXPECT_EQ(r.progressValue, 50);
    seek(r, ReaderMark{2, 1, 2046}, true);  // back, as a loop goes: the bar shrinks again
    EXPECT_EQ(row25(), "Included TPL position: " + std::string(10, '\xb1') + std::string(40, '\xb0'));
    EXPECT_EQ(r.progressValue, 10);

    // From 51 * 2048 bytes on the step is 0 and the bar stays empty.
    closeReader(r);
    r.label = BarLabel::Main;
    open(hundredByteLines(1100), "BIG.TPL");
    EXPECT_EQ(r.progressStep, 0);
    while (!atEnd(r)) next();
    EXPECT_EQ(row25(), label + std::string(50, '\xb0'));
    EXPECT_EQ(r.progressValue, 0);
}

TEST_P(ReaderTest, AFileChangedOnDiskIsReadAgain) {
    const std::string a = write("A.TPL", "one\r\n");
    const std::string b = write("B.TPL", "inner\r\n");
    ASSERT_EQ(openReader(r, a), 0);
    loadBlock(r);
    EXPECT_EQ(next(), "one");
    closeReader(r);
    ASSERT_EQ(openReader(r, b), 0);
    loadBlock(r);
    EXPECT_EQ(next(), "inner");
    closeReader(r);
    write("A.TPL", "changed\r\n");
    ASSERT_EQ(openReader(r, a), 0);
    loadBlock(r);
    EXPECT_EQ(next(), "changed");
    closeReader(r);
    EXPECT_NE(openReader(r, dir + "/MISSING.TPL"), 0);
}

TEST_P(ReaderTest, AFileRewrittenWithinOneClockTickIsReadAgain) {
    // Same size, and the modification time forced back to what it was: only the fact that the
    // file was read right after it had changed tells that the copy cannot be trusted.
    const std::string a = write("A.TPL", "one\r\n");
    struct stat st {};
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    ASSERT_EQ(openReader(r, a), 0);
    loadBlock(r);
    EXPECT_EQ(next(), "one");
    closeReader(r);
    write("A.TPL", "two\r\n");
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    ASSERT_EQ(openReader(r, a), 0);
    loadBlock(r);
    EXPECT_EQ(next(), "two");
}

TEST_P(ReaderTest, AnyBytesComeBackWholeAndMarksReturnToTheirLines) {
    // Lines joined again with the CR LF that ended them give the file back, whatever its bytes;
    // every mark taken on the way brings back its line.
    std::mt19937 random(7);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\x1a', '\xff', '<', '{'};
    for (int round = 0; round < 4; ++round) {
        std::string data;
        const int size = 3000 + round * 1500;
        for (int i = 0; i < size; ++i) data += alphabet[random() % sizeof alphabet];
        if (round == 1) data += std::string(300, 'z');  // a piece of 255 at the end
        closeReader(r);
        open(data, "R" + std::to_string(round) + ".TPL");
        std::string expected = data;
        while (!expected.empty() && expected.back() == '\x1a') expected.pop_back();
        std::string joined;
        std::vector<ReaderMark> marks;
        std::vector<std::string> lines;
        while (!atEnd(r)) {
            marks.push_back(currentMark(r));
            lines.push_back(next());
            joined += line;
            if (r.lineEndedByCrLf) joined += "\r\n";
        }
        ASSERT_EQ(joined, expected) << "round " << round;
        for (std::size_t k = lines.size(); k-- > 0;) {
            seek(r, marks[k], k % 2 == 0);
            ASSERT_EQ(next(), lines[k]) << "round " << round << " line " << k;
        }
    }
}

// A line delivered before comes from the reader's table of prepared lines, and a seek within the
// block held moves only the offset: whatever the moves, and when the file is rewritten with other
// lines of the same total size, every line, mark, block and bar move is what a reader that
// searches every line and finds every seek's block gives.
TEST_P(ReaderTest, LinesDeliveredAgainAreWhatTheSearchGives) {
    std::mt19937 random(3);
    TemplateReader plain;
    plain.windowBytes = r.windowBytes;
    plain.prepareLines = false;
    plain.quickSeeks = false;
    auto same = [&](const char* what, int step) {
        SCOPED_TRACE(std::string(what) + " at step " + std::to_string(step));
        ASSERT_EQ(r.offset, plain.offset);
        ASSERT_EQ(r.block, plain.block);
        ASSERT_EQ(r.blockOffset, plain.blockOffset);
        ASSERT_EQ(r.endIndex, plain.endIndex);
        ASSERT_EQ(r.lastBlock, plain.lastBlock);
        ASSERT_EQ(r.lineEndedByCrLf, plain.lineEndedByCrLf);
        ASSERT_EQ(r.lineStart.block, plain.lineStart.block);
        ASSERT_EQ(r.lineStart.position, plain.lineStart.position);
        ASSERT_EQ(r.lineStart.blockOffset, plain.lineStart.blockOffset);
        ASSERT_EQ(r.barDue, plain.barDue);
        ASSERT_EQ(atEnd(r), atEnd(plain));
    };
    std::vector<std::string> pieces;
    for (int round = 0; round < 8; ++round) {
        // Even rounds: new lines; odd rounds: the same lines in another order (the same size, so
        // that lines of other lengths begin where the old ones did).
        if (round % 2 == 0) {
            pieces.clear();
            // Rounds 4 and 5: lines of 33 bytes, 62 to a block, so that lines begin right where a
            // block ends (read from that block, or from the next one after a mark there).
            const bool fixed = round / 2 == 2;
            for (int k = 0; k < 150; ++k) {
                const unsigned kind = fixed ? 9 : random() % 10;
                const std::size_t n = fixed ? 31 : kind == 0 ? 250 + random() % 60 : random() % 70;
                std::string l;
                for (std::size_t i = 0; i < n; ++i) l += "ab<{x\r"[random() % (fixed ? 5 : 6)];
                l += kind == 1 ? "\r" : "\r\n";
                pieces.push_back(l);
            }
        } else {
            std::shuffle(pieces.begin(), pieces.end(), random);
        }
        std::string data;
        for (const std::string& p : pieces) data += p;
        const std::string path = write("P.TPL", data);
        // A time of its own each round: both readers read the file again.
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        times[1].tv_sec -= 3600 * (round + 1);
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        for (TemplateReader* t : {&r, &plain}) {
            noteFilesMayHaveChanged(*t);
            ASSERT_EQ(openReader(*t, path), 0);
            loadBlock(*t);
        }
        std::vector<ReaderMark> marks;
        std::string other;
        if (round / 2 == 2) {
            // Line 63 begins where block 1 ends. It is read from block 1, given back whole and
            // read again from block 2, then read from block 1 again by the mark before it.
            for (int k = 0; k < 62; ++k) {
                readLine(r, line);
                readLine(plain, other);
            }
            const ReaderMark m = currentMark(r);
            for (int pass = 0; pass < 3; ++pass) {
                if (pass == 1) {
                    stepBack(r, 33);
                    stepBack(plain, 33);
                } else if (pass == 2) {
                    seek(r, m, true);
                    seek(plain, m, true);
                }
                readLine(r, line);
                readLine(plain, other);
                ASSERT_EQ(line, other);
                same("line 63", pass);
                if (HasFatalFailure()) return;
            }
        }
        for (int step = 0; step < 1500; ++step) {
            const unsigned op = random() % 20;
            if (op < 2 && !marks.empty()) {
                const ReaderMark m = marks[random() % marks.size()];
                seek(r, m, op == 0);
                seek(plain, m, op == 0);
            } else if (op < 4) {
                // Often the whole line just delivered: it begins again where it began.
                const int n = random() % 2 ? static_cast<int>(std::min<std::size_t>(line.size() + 2, 255))
                                           : 2 + static_cast<int>(random() % 254);
                stepBack(r, n);
                stepBack(plain, n);
            } else if (op == 4 && atEnd(r)) {
                seek(r, ReaderMark{}, true);
                seek(plain, ReaderMark{}, true);
            } else {
                marks.push_back(currentMark(r));
                readLine(r, line);
                readLine(plain, other);
                ASSERT_EQ(line, other) << "round " << round << " step " << step;
            }
            same("a move", step);
            if (HasFatalFailure()) return;
        }
        closeReader(r);
        closeReader(plain);
    }
}

INSTANTIATE_TEST_SUITE_P(WholeAndWindowed, ReaderTest, ::testing::Values(kReaderWindowBytes, 1024));

}  // namespace
}  // namespace vantor
