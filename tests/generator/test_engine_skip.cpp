// The skip scanners and the FOR EACH stack: what they leave behind (depths, flags, stack, the text
// delivered next) where a golden case would only show the output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/flow/block_stacks.h"
#include "generator/flow/skip_scan.h"
#include "test_engine_fixture.h"

namespace vantor {
namespace {

using testing::crlfLines;
using testing::EngineRun;

// The skip starts inside an IF already counted at depth 3 and must find the ENDIF of that IF. The
// nested IF X takes the depth to 4 and its else is passed over, IF Z goes to 5 and back, and the
// next ENDIF returns to 3. The ENDIF between <<* and *>> is comment text and must not count, so it
// is the one after UNTIL that takes the depth to 2.
TEST(SkipBranch, PassesNestedBlocksAndStopsAtItsEndif) {
    EngineRun e;
    std::vector<std::string> lines = {"a<<IF X>>b", "<<else>>", "<<IF Z>><<ENDIF>>", "<<ENDIF>>",
                                      "<<REPEAT>>", "<<*", "<<ENDIF>>", "*>>", "<<UNTIL Q>>",
                                      "<< ENDIF >>tail text", "next"};
    // Inserted after the first line, so these 4400 bytes, line ends included, lie between the
    // nested IF and its else, and the depth must be carried across them. The {{ has no closing }}
    // and must not be taken for a token.
    for (int i = 0; i < 200; ++i) lines.insert(lines.begin() + 1, "filler {{NOT A MACRO");
    e.openTemplate(crlfLines(lines));
    e.run->depths.ifDepth = 3;
    // stopCode gives -1 when the call comes back normally and the exit code when the run is
    // stopped.
    ASSERT_EQ(e.stopCode([&] { skipBranch(*e.run, "<<IF F>>"); }), -1);
    EXPECT_EQ(e.run->depths.ifDepth, 2);           // the closing ENDIF closes the IF
    EXPECT_EQ(e.run->loops.depth, 0);              // the REPEAT placeholder is gone again
    EXPECT_TRUE(e.run->out.restOfLine);
    EXPECT_TRUE(e.run->out.directiveFlag);
    EXPECT_EQ(e.nextLine(), "tail text");          // the rest after the ENDIF comes again
    EXPECT_EQ(e.nextLine(), "next");
}

// An ELSE belongs to the IF at whose level it stands. The first is met at depth 2, inside IF A,
// and is passed over; after the ENDIF the depth is 1 again, so the second ends the skip. That IF
// is still open, hence the depth stays 1, and elseSeen[1] records that its ELSE is used up.
TEST(SkipBranch, ElseAtItsLevelEndsTheSkipAndIsMarkedSeen) {
    EngineRun e;
    e.openTemplate(crlfLines({"x<<IF A>>y<<ELSE>>z<<ENDIF>>", "<<ELSE >>after"}));
    e.run->depths.ifDepth = 1;
    ASSERT_EQ(e.stopCode([&] { skipBranch(*e.run, ""); }), -1);
    EXPECT_EQ(e.run->depths.ifDepth, 1);
    EXPECT_EQ(e.run->elseSeen[1], 1);
    EXPECT_EQ(e.nextLine(), "after");
}

// The loop began at IF depth 0 and is left at depth 1, so the first ENDIF closes an IF of its
// body. The inner FOR EACH takes the first ENDFOR, and the second closes the loop being left. When
// consumed, that closer lowers forDepth and only " rest" follows; otherwise it is delivered again
// and forDepth stays 1 until it is processed. The record is popped both ways.
TEST(LeaveLoop, TracksIfDepthAndConsumesOrRedeliversTheCloser) {
    struct Case {
        bool consume;
        const char* next;
        int forDepth;
    } cases[] = {{true, " rest", 0}, {false, "<<ENDFOR>> rest", 1}};
    for (const Case& c : cases) {
        EngineRun e;
        e.openTemplate(crlfLines({"body", "<<ENDIF>>", "<<FOR EACH FLD>>", "<<ENDFOR>>", "<<ENDFOR>> rest"}));
        e.run->depths.ifDepth = 1;
        e.run->depths.forDepth = 1;
        LoopRecord loop;
        loop.kind = 'S';
        loop.ifDepthAtStart = 0;
        loop.pass = 4;
        pushLoop(*e.run, loop);
        LoopRecord closed;
        ASSERT_EQ(e.stopCode([&] { closed = leaveLoop(*e.run, c.consume, true); }), -1) << c.consume;
        EXPECT_EQ(closed.pass, 4);
        EXPECT_EQ(e.run->depths.ifDepth, 0);
        EXPECT_EQ(e.run->depths.forDepth, c.forDepth);
        EXPECT_EQ(e.run->loops.depth, 0);
        EXPECT_EQ(e.nextLine(), c.next);
    }
}

// Errors the scanners raise themselves, each with its exact text (some end in a blank).
TEST(SkipErrors, MessagesOfTheSkipTimeRules) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool branch;
        bool track;
        // The IF depth before the scan. 255 is the highest allowed, so a single further IF stops
        // the run; the two scanners word that message alike except for the blank before the line
        // end.
        int ifDepth;
        const char* message;
    } cases[] = {
        {"if limit while skipping", {"<<IF A>>"}, true, false, 255, "  Too many nested IF's \r\n"},
        {"if limit while leaving", {"<<IF A>>"}, false, false, 255, "  Too many nested IF's\r\n"},
        {"endfor across an open if", {"<<FOR EACH SCR>>", "<<IF A>>", "<<ENDFOR>>"}, true, false, 1,
         "  Unexpected ENDFOR before an ENDIF \r\n"},
        {"until across an open if", {"<<REPEAT>>", "<<IF A>>", "<<UNTIL B>>"}, true, false, 1,
         "  Unexpected UNTIL before an ENDIF\r\n"},
        {"until closing a for", {"<<FOR EACH FLD>>", "<<UNTIL B>>"}, true, false, 1,
         "  Unexpected UNTIL before an ENDFOR\r\n"},
        {"second endif too many", {"<<ENDIF>>", "<<ENDIF>>"}, false, false, 1,
         "FATAL ERROR: *********      Too many ENDIF's\r\n"},
        {"endifs missing at endfor", {"<<IF A>>", "<<IF B>>", "<<ENDFOR>>"}, false, false, 0,
         "  Unexpected ENDFOR before an ENDIF\r\n"},
        {"one else per if while leaving", {"<<IF A>>", "<<ELSE>>", "<<ELSE>>"}, false, false, 0,
         "  One ELSE per IF allowed\r\n"},
        {"repeat left by endfor", {"<<ENDFOR>>"}, false, false, 0, "  Unexpected ENDFOR before an UNTIL\r\n"},
    };
    for (const Case& c : cases) {
        EngineRun e;
        e.openTemplate(crlfLines(c.lines));
        e.run->depths.ifDepth = c.ifDepth;
        // leaveLoop works on the top record of the loop stack, so one must be there; skipBranch
        // starts with an empty stack.
        if (!c.branch) {
            LoopRecord loop;
            // Only a REPEAT record makes the plain ENDFOR of that case the wrong closer. The
            // string_view compares the characters, where comparing the two pointers would not.
            loop.kind = std::string_view(c.name) == "repeat left by endfor" ? 'R' : 'S';
            // The depth the loop must be back at when it closes. Two IFs left open give 2 at the
            // ENDFOR, which is refused; starting at 1, the first ENDIF reaches 0 and the second
            // would go below it.
            loop.ifDepthAtStart = 0;
            pushLoop(*e.run, loop);
        }
        int code = e.stopCode([&] {
            if (c.branch)
                skipBranch(*e.run, "");
            else
                leaveLoop(*e.run, true, c.track);
        });
        EXPECT_EQ(code, 66) << c.name;
        std::string m = e.messages();
        EXPECT_TRUE(m.starts_with("< FATAL ERROR >    (in module ")) << c.name << ": " << m;
        // Only the end is compared, because the scanned line stands between the heading and the
        // message.
        EXPECT_TRUE(m.ends_with(c.message)) << c.name << ": " << m;
    }
}

// The scanned line a skip error shows: the last line read, upper-cased, or the directive's own
// line as given when nothing was read yet.
TEST(SkipErrors, ShowTheScannedLine) {
    struct Case {
        std::vector<std::string> lines;
        int ifDepth;
        // Expected with its two leading blanks and line end. In the third case both ELSEs are on
        // one line, so the whole line is shown, not just the token that failed.
        const char* shown;
        const char* message;
    } cases[] = {
        {{"first", "some lower text"}, 1, "  SOME LOWER TEXT\r\n", "  No closing ENDIF\r\n"},
        {{}, 1, "  <<if x>> tail\r\n", "  No closing ENDIF\r\n"},
        {{"<<IF a>>", "text <<else>> more <<Else>>"}, 1, "  TEXT <<ELSE>> MORE <<ELSE>>\r\n", "  One ELSE per IF allowed\r\n"},
        {{"<<*", "still in a comment"}, 1, "  STILL IN A COMMENT\r\n", "  No closing comment\r\n"},
    };
    for (const Case& c : cases) {
        EngineRun e;
        e.openTemplate(crlfLines(c.lines));
        e.run->depths.ifDepth = c.ifDepth;
        EXPECT_EQ(e.stopCode([&] { skipBranch(*e.run, "<<if x>> tail"); }), 66) << c.shown;
        const std::string m = e.messages();
        // The \r\n in front makes the match start at the beginning of a line of the message, so a
        // longer line that merely ends in the expected text does not pass.
        EXPECT_NE(m.find(std::string("\r\n") + c.shown), std::string::npos) << m;
        EXPECT_TRUE(m.ends_with(c.message)) << m;
    }
}

// Lines in which the scanners find nothing are taken from memory at once: the scan must leave the
// reader (blocks, marks, progress), the depths and any error exactly where reading the lines one by
// one leaves them.
TEST(SkipScan, QuietLinesTakenAtOnceAgreeWithReadingLineByLine) {
    const std::string longLine(255, 'x'), tooLong(256, 'y'), filler(60, 'f');
    std::vector<std::string> many;  // more than a block of quiet lines before the closer
    // About 70 bytes a line, 8770 in all, so the quiet stretch cannot be settled from a single
    // block.
    for (int i = 0; i < 120; ++i) many.push_back(filler + " {{FLD}} " + std::to_string(i));
    many.push_back("<<ENDIF>> after");
    struct Case {
        const char* name;
        std::string text;
        bool branch;
    } cases[] = {
        {"plain lines", crlfLines({"", "  string {{FLDNAME}}", "a < b > c * d", "<<ENDIF>>", "next"}), true},
        {"more than a block", crlfLines(many), true},
        {"line of 255 and of 256", crlfLines({longLine, tooLong, "<<ENDIF>>x", "next"}), true},
        {"no closer after a line of 256", crlfLines({longLine, tooLong}), true},
        {"lone CR and LF", "a\rb\r\nc\nd\r\n\r\r\n<<ENDIF>>\r\nnext\r\n", true},
        {"comment ends", crlfLines({"<<*", "text", "*> not yet", "end *>>", "x", "<<ENDIF>>"}), true},
        {"no closer", crlfLines({"one", "two"}), true},
        {"no closer, last line open", crlfLines({"one"}) + "two", true},
        {"loop body", crlfLines({"body {{X}}", "<<IF A>>", "in", "<<ENDIF>>", "more", "<<ENDFOR>> rest", "n"}), false},
    };
    // Everything a scan can leave behind that later reading depends on. The defaulted comparison
    // covers each member, so a member added here is compared as well.
    struct Seen {
        int code;
        std::string messages, next1, next2;
        std::int64_t offset, blockOffset;
        std::uint32_t block, markBlock, markPosition;
        std::uint16_t progress;
        int ifDepth;
        bool operator==(const Seen&) const = default;
    };
    for (const Case& c : cases) {
        Seen seen[2];
        for (int way = 0; way < 2; ++way) {
            EngineRun e;
            // Way 0 takes quiet lines at once, way 1 reads line by line. It is set before the
            // template is opened, so the whole reading goes one way.
            e.run->reader.lookAhead = way == 0;
            e.openTemplate(c.text);
            e.run->depths.ifDepth = 1;
            if (!c.branch) {
                LoopRecord loop;
                loop.kind = 'F';
                // Equal to the current IF depth, so no ENDIF is owed: IF A goes to 2 and back to
                // 1, and the ENDFOR may close the loop.
                loop.ifDepthAtStart = 1;
                pushLoop(*e.run, loop);
            }
            Seen& s = seen[way];
            s.code = e.stopCode([&] {
                if (c.branch)
                    skipBranch(*e.run, "<<IF X>>");
                else
                    leaveLoop(*e.run, true, false);
            });
            s.messages = e.messages();
            // (Each run has its own directory, which the messages name.)
            for (std::size_t at; (at = s.messages.find(e.dir.string())) != std::string::npos;)
                s.messages.erase(at, e.dir.string().size());
            const TemplateReader& r = e.run->reader;
            // The position is copied before the nextLine calls below, which move the reader on.
            s.offset = r.offset, s.blockOffset = r.blockOffset, s.block = r.block;
            s.markBlock = r.lineStart.block, s.markPosition = r.lineStart.position;
            s.progress = r.progressValue;
            s.ifDepth = e.run->depths.ifDepth;
            s.next1 = e.nextLine();
            s.next2 = e.nextLine();
        }
        // Messages and next line are compared by themselves first, since a failure of the whole
        // comparison shows no values.
        EXPECT_EQ(seen[0].messages, seen[1].messages) << c.name;
        EXPECT_EQ(seen[0].next1, seen[1].next1) << c.name;
        EXPECT_TRUE(seen[0] == seen[1]) << c.name;
    }
}

// Sixteen records fill the stack and the seventeenth push stops the run. Popping the empty stack
// also stops it with 66, but there the message is compared whole: it has no heading and no scanned
// line.
TEST(ForEachStack, SixteenLoopsFitAndTheEmptyStackReportsItsLineOnly) {
    EngineRun e;
    LoopRecord r;
    for (int i = 1; i <= 16; ++i) {
        r.pass = i;
        pushLoop(*e.run, r);
    }
    pushLoop(*e.run, popLoopInPlace(*e.run));  // a record pushed back from its own slot stays whole
    EXPECT_EQ(topLoop(*e.run)->pass, 16);
    EXPECT_EQ(e.run->loops.depth, 16);
    EXPECT_EQ(e.stopCode([&] { pushLoop(*e.run, r); }), 66);
    EXPECT_TRUE(e.messages().ends_with("  Too many FOR EACH\r\n"));

    EngineRun empty;
    EXPECT_EQ(empty.stopCode([&] { popLoop(*empty.run); }), 66);
    EXPECT_EQ(empty.messages(), "  Too many ENDFOR's\r\n");
}

}  // namespace
}  // namespace vantor
