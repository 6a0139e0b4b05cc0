// The message viewer: the choice, pages of nine lines with their prompts, long lines, printing,
// and the screen put back as it was.
#include <gtest/gtest.h>

#include "selector/message_viewer.h"
#include "selector_fixture.h"

namespace vantor::test {
namespace {

// Exercises showMessages with scripted keys. Most tests write qde$$$$$.tmp into the sandbox's work
// directory, let view() run the viewer over a patterned screen, and check the logged frames for
// prompts, colours and text. The message file has to be there before view() is called, because the
// viewer runs to its end inside that call. The last test goes through the whole selector with
// sb.run() instead, to see the viewer together with the form.
std::string numberedLines(int count) {
    std::string t;
    for (int i = 1; i <= count; ++i) t += "line" + std::to_string(i) + "\r\n";
    return t;
}

// Runs the viewer on its own over a screen filled with a pattern; the screen must come back.
struct ViewerRun {
    std::vector<Frame> frames;
    bool screenRestored = false;
};

// The inner block ends the machine's life before the log is read, as SelectorSandbox::run does
// with its reset. The Selector refers to the machine, so it is declared after it and goes first.
ViewerRun view(SelectorSandbox& sb, const std::string& keys) {
    ViewerRun r;
    {
        auto m = openHeadlessMachine(keys, true, sb.log.string(), true);
        Selector s(*m);
        // Set by hand, slash included, because this run does not pass through runSelector and its
        // arguments.
        s.workDir = sb.work.string() + "/";
        // Row r is filled with the letter 'a' + r % 26, so row 1 is all b and row 25 all z.
        // Neighbouring rows differ, so a restore shifted by a row would be noticed.
        for (int row = 1; row <= 25; ++row) writeAt(s.ui, 1, row, 0x1E, std::string(row == 25 ? 79 : 80, 'a' + row % 26));
        std::vector<std::uint8_t> before(m->video, m->video + kVideoBytes);
        showMessages(s);
        r.screenRestored = std::equal(before.begin(), before.end(), m->video);
    }
    r.frames = readFrames(sb.log);
    return r;
}

// The text window's rows (13 to 23) from column 2, blanks at the end removed.
std::vector<std::string> windowLines(const Frame& f) {
    std::vector<std::string> out;
    for (int row = 13; row <= 23; ++row) {
        std::string s = f.rowFrom(row, 2);
        // Cuts at the right border. Without a border rfind gives npos and the whole row stays.
        s = s.substr(0, s.rfind("\u2502"));
        // On a blank row find_last_not_of gives npos, and npos + 1 is 0, which leaves an empty
        // string.
        s = s.substr(0, s.find_last_not_of(' ') + 1);
        out.push_back(s);
    }
    return out;
}

TEST(MessageViewer, TwentyLinesPauseTwiceThenEnd) {
    SelectorSandbox sb("msg20");
    // Twenty lines make pages of 9, 9 and 2, hence two pauses; the 1Ah byte after them ends the
    // text.
    writeFile(sb.work / "qde$$$$$.tmp", numberedLines(20) + "\x1A");
    ViewerRun r = view(sb, "1ab<Enter>");
    ASSERT_EQ(r.frames.size(), 4u);  // the choice, two pauses, the end
    const Frame& first = r.frames[1];
    // rfind with position 0 is a "starts with" test: it gives 0 only if the row's text begins with
    // the prompt.
    EXPECT_EQ(first.rowFrom(25, 20).rfind("Press Esc to exit or any key to continue", 0), 0u);
    // attr takes the column first, while rowFrom takes the row first.
    EXPECT_EQ(first.attr(20, 25), 0x07);
    std::vector<std::string> lines = windowLines(first);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(lines[i], " line" + std::to_string(i + 1));
    EXPECT_EQ(lines[9], "");
    EXPECT_EQ(first.attr(3, 13), 0x0B);
    EXPECT_NE(first.row(24).find(" Generator warning and error messages "), std::string::npos);
    const Frame& second = r.frames[2];
    // Index 9 is screen row 22. It was blank on the first page, so the window has scrolled by now.
    EXPECT_EQ(windowLines(second)[9], " line18");
    const Frame& end = r.frames[3];
    // The pause prompt was blanked before the end prompt came.
    EXPECT_EQ(end.rowFrom(25, 20).rfind("     No more messages. Press any key    z", 0), 0u);
    EXPECT_EQ(windowLines(end)[9], " line20");
    EXPECT_TRUE(r.screenRestored);
}

TEST(MessageViewer, EscAtThePauseEndsAndPutsTheScreenBack) {
    SelectorSandbox sb("msgesc");
    writeFile(sb.work / "qde$$$$$.tmp", numberedLines(12));
    ViewerRun r = view(sb, "1<Esc>");
    // Twelve lines would need a second page; two frames, the choice and the first pause, show that
    // Esc skips the rest and the end prompt too.
    ASSERT_EQ(r.frames.size(), 2u);
    EXPECT_TRUE(r.screenRestored);
}

TEST(MessageViewer, LongLinesAreCutWithAPlusAndJunkIsShownAsIs) {
    SelectorSandbox sb("msglong");
    std::string eighty;
    for (int i = 0; i < 80; ++i) eighty += static_cast<char>('0' + i % 10);
    // The explicit length 4 keeps the zero byte, which would otherwise end the literal before the
    // z.
    writeFile(sb.work / "qde$$$$$.tmp",
              eighty + "\r\n" + std::string(10000, 'w') + "\r\nafter\r\n" + std::string("\x01\xFE\x00z", 4) + "\n");
    ViewerRun r = view(sb, "1x");
    ASSERT_EQ(r.frames.size(), 2u);
    std::vector<std::string> lines = windowLines(r.frames[1]);
    EXPECT_EQ(lines[0], " " + eighty.substr(0, 76) + "+");
    EXPECT_EQ(lines[1], " " + std::string(76, 'w') + "+");  // no empty line after a full one
    EXPECT_EQ(lines[2], " after");
    // Bytes 01h and FEh appear as their code page 437 glyphs and the zero byte as a blank.
    EXPECT_EQ(lines[3], " \u263A\u25A0 z");
    EXPECT_EQ(r.frames[1].rowFrom(25, 25).rfind("No more messages. Press any key", 0), 0u);
    // The limit itself: 76 characters still fit, so no plus is added.
    EXPECT_EQ(shownMessageLine(std::string(76, 'q')), std::string(76, 'q'));
}

TEST(MessageViewer, PrintingSendsWholeLinesWithCrLf) {
    SelectorSandbox sb("msgprint");
    std::string eighty(80, 'p');
    writeFile(sb.work / "qde$$$$$.tmp", "first\r\n" + eighty + "\r\n\r\nlast\n" + std::string(300, 'L') + "\x1Aignored");
    ViewerRun r = view(sb, "2");
    // Unlike the window, the printer gets the 80 characters uncut. A bare LF goes out as CR LF,
    // the 300 L's are cut to 255 with the rest dropped, and nothing after 1Ah is printed.
    EXPECT_EQ(readFile(sb.printer), "first\r\n" + eighty + "\r\n\r\nlast\r\n" + std::string(255, 'L') + "\r\n");
    EXPECT_TRUE(r.screenRestored);
    EXPECT_TRUE(fs::exists(sb.work / "qde$$$$$.tmp"));  // the viewer never deletes it
}

TEST(MessageViewer, EmptyOrMissingFileAndOtherChoices) {
    {
        SelectorSandbox sb("msgempty");
        writeFile(sb.work / "qde$$$$$.tmp", "\x1A");
        ViewerRun r = view(sb, "1x");
        ASSERT_EQ(r.frames.size(), 2u);
        EXPECT_EQ(r.frames[1].rowFrom(25, 25).rfind("No more messages. Press any key", 0), 0u);
        EXPECT_EQ(windowLines(r.frames[1])[0], "");
    }
    {
        SelectorSandbox sb("msgnone");
        ViewerRun r = view(sb, "x");  // the noerr window takes one key
        ASSERT_EQ(r.frames.size(), 1u);
        EXPECT_NE(r.frames[0].row(11).find("There are no messages"), std::string::npos);
    }
    {
        SelectorSandbox sb("msgother");
        writeFile(sb.work / "qde$$$$$.tmp", "text\r\n");
        // A key other than 1 and 2 closes the viewer at the choice, so there is one frame and no
        // printer file.
        ViewerRun r = view(sb, "3");
        ASSERT_EQ(r.frames.size(), 1u);
        EXPECT_TRUE(r.screenRestored);
        EXPECT_FALSE(fs::exists(sb.printer));
    }
}

TEST(MessageViewer, F8InTheFormAndModeSixShowTheMessages) {
    SelectorSandbox sb("msgform");
    writeFile(sb.work / "qde$$$$$.tmp", "< Warning >    (in module T.TPL)\r\n");
    // Mode 6: the messages before the form takes keys; F8 shows them again.
    EXPECT_EQ(sb.run("6", "1x<F8>1x<F10>"), 0);
    EXPECT_EQ(windowLines(sb.frame(2))[0], " < Warning >    (in module T.TPL)");
    EXPECT_EQ(sb.frame(3).cursor(), "28,6 on");
    EXPECT_EQ(windowLines(sb.frame(5))[0], " < Warning >    (in module T.TPL)");
    // The form's row under the text window is the same before and after F8, so the viewer put it
    // back.
    EXPECT_EQ(sb.frame(6).row(13), sb.frame(3).row(13));
}

}  // namespace
}  // namespace vantor::test
