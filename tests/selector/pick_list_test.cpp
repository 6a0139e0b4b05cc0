// The pick list: the listing, the highlight's movement and paging, scrolling by one row, the
// list kept on the screen between calls, and the template header texts.
#include <gtest/gtest.h>

#include <cstdio>

#include "selector/pick_list.h"
#include "selector_fixture.h"

namespace vantor::test {
namespace {

FileListing names(int count) {
    FileListing l;
    char buf[16];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(buf, sizeof buf, "N%02d.TPL", i);
        l.names.push_back(buf);
    }
    return l;
}

// The name shown at (col, row) of video memory, up to the next blank.
std::string shownAt(Machine& m, int col, int row) {
    std::string s;
    while (col <= 80 && m.charAt(col, row) != ' ') s.push_back(static_cast<char>(m.charAt(col++, row)));
    return s;
}

struct Picked {
    std::string name;
    PickListState st;
};

Picked pick(Machine& m, int count, PickListState st = {}) {
    Ui ui(m);
    PickListCall call;
    call.title = " title ";
    Picked p;
    p.name = pickFromList(ui, st, names(count), call);
    p.st = st;
    return p;
}

std::string rights(int n) {
    std::string k;
    for (int i = 0; i < n; ++i) k += "<Right>";
    return k;
}

TEST(PickList, HighlightMovesAndPages) {
    struct Case {
        int count;
        std::string keys;
        std::string picked;  // empty: Esc
        int firstShown;
    } cases[] = {
        // 7 names, one page: End without another page, Down to the last name, Down on the last row.
        {7, "<End><Enter>", "N07.TPL", 1},
        {7, "<Right><Right><Right><Down><Enter>", "N07.TPL", 1},
        {7, "<Right><Right><Right><Right><Right><Down><Enter>", "N06.TPL", 1},
        {7, "<Left><Up><Enter>", "N01.TPL", 1},
        {7, "<End><Right><Home><Enter>", "N01.TPL", 1},
        // 15 names: Down on the last row does nothing.
        {15, "<End><Down><Enter>", "N15.TPL", 1},
        {15, "<Down><Down><Down><Enter>", "N11.TPL", 1},
        // 20 names: leaving the page by one row scrolls one row.
        {20, rights(15) + "<Enter>", "N16.TPL", 6},
        {20, rights(15) + "<Up><Up><Up><Enter>", "N01.TPL", 1},
        {20, "<End><Enter>", "N20.TPL", 6},
        {20, "<End><Home><Enter>", "N01.TPL", 1},
        {20, "<PgDn><Enter>", "N11.TPL", 1},
        {20, "<PgDn><PgDn><Enter>", "N16.TPL", 6},
        {20, "<PgDn><PgDn><PgUp><Enter>", "N06.TPL", 6},
        {20, "<PgDn><PgDn><PgUp><PgUp><Enter>", "N01.TPL", 1},
        {20, "<PgUp><Up><Left><Enter>", "N01.TPL", 1},
        {20, "<End><Up><Up><Up><Enter>", "N05.TPL", 1},
        {20, "<Esc>", "", 1},
        {20, "x<F5><Tab><Enter>", "N01.TPL", 1},  // keys outside the list are not taken
    };
    for (const Case& c : cases) {
        auto m = openHeadlessMachine(c.keys);
        Picked p = pick(*m, c.count);
        EXPECT_EQ(p.name, c.picked) << c.count << " " << c.keys;
        EXPECT_EQ(p.st.firstShown, c.firstShown) << c.count << " " << c.keys;
        EXPECT_EQ(p.st.keepOnScreen, !c.picked.empty()) << c.keys;
        // What is shown is the page that starts at the first name shown.
        for (int k = p.st.firstShown; k < p.st.firstShown + 15 && k <= c.count; ++k) {
            int r = 10 + (k - p.st.firstShown) / 5, col = 6 + 14 * ((k - p.st.firstShown) % 5);
            EXPECT_EQ(shownAt(*m, col, r), names(c.count).names[k - 1]) << c.keys << " name " << k;
        }
    }
}

TEST(PickList, ScrollingShowsTheNewRowAndClearsWhatLeft) {
    auto m = openHeadlessMachine(rights(15) + "<Enter>");
    Picked p = pick(*m, 20);
    ASSERT_EQ(p.name, "N16.TPL");
    EXPECT_EQ(shownAt(*m, 6, 10), "N06.TPL");
    EXPECT_EQ(shownAt(*m, 6, 12), "N16.TPL");
    EXPECT_EQ(shownAt(*m, 62, 12), "N20.TPL");
    // The frame stays where it was.
    EXPECT_EQ(m->charAt(4, 9), 0xD5);
    EXPECT_EQ(m->charAt(75, 12), 0xB3);
    EXPECT_EQ(m->charAt(4, 13), 0xD4);
    // Home draws the first page again, with the cells of the last row blank where no name is.
    auto m2 = openHeadlessMachine(rights(15) + "<Home><Enter>");
    Picked q = pick(*m2, 20);
    EXPECT_EQ(q.name, "N01.TPL");
    EXPECT_EQ(shownAt(*m2, 6, 12), "N11.TPL");
    EXPECT_EQ(shownAt(*m2, 62, 12), "N15.TPL");
}

TEST(PickList, EnterLeavesTheNextNameForTheNextCall) {
    auto m = openHeadlessMachine("<Right><Right><Enter><Enter><End><Enter><Enter>");
    Ui ui(*m);
    PickListCall call;
    FileListing l = names(7);
    PickListState st;
    EXPECT_EQ(pickFromList(ui, st, l, call), "N03.TPL");
    EXPECT_EQ(st.current, 4);
    EXPECT_TRUE(st.keepOnScreen);
    // The list is still up: a second call draws nothing and goes on from name 4.
    m->charAt(6, 10) = 'Z';
    EXPECT_EQ(pickFromList(ui, st, l, call), "N04.TPL");
    EXPECT_EQ(m->charAt(6, 10), 'Z');
    EXPECT_EQ(pickFromList(ui, st, l, call), "N07.TPL");
    EXPECT_EQ(st.current, 7);  // Enter on the last name stays there
    EXPECT_EQ(pickFromList(ui, st, l, call), "N07.TPL");
}

TEST(PickList, EmptyListingWaitsForEscOnly) {
    auto m = openHeadlessMachine("<Enter>a<F1><Esc>");
    Ui ui(*m);
    PickListCall call;
    call.title = " No files in X, Press Esc";
    PickListState st;
    st.keepOnScreen = true;
    EXPECT_EQ(pickFromList(ui, st, FileListing{}, call), "");
    EXPECT_FALSE(st.keepOnScreen);
    // Every key was read: one more read would end the script.
    EXPECT_FALSE(m->backend->keyWaiting(*m));
}

TEST(PickList, ListingHoldsNormalFilesOnlyAndAtMost256) {
    SelectorSandbox sb("listing");
    fs::create_directories(sb.proj / "SUB.SCR");
    writeFile(sb.proj / "A.SCR", "a");
    writeFile(sb.proj / "LONGER_THAN_12.SCR", "x");  // no DOS name: the field could not hold it
    writeFile(sb.proj / "B.TXT", "b");
    FileListing l = listFiles(sb.proj.string() + "/*.SCR");
    EXPECT_EQ(l.names, std::vector<std::string>{"A.SCR"});

    for (int i = 0; i < 1000; ++i) writeFile(sb.proj / "many" / ("F" + std::to_string(i) + ".SCR"), "");
    FileListing many = listFiles((sb.proj / "many").string() + "/*.SCR");
    EXPECT_EQ(many.count(), 256);
    EXPECT_EQ(listFiles((sb.proj / "none").string() + "/*.SCR").count(), 0);
}

TEST(TemplateInfo, HeaderLinesGiveLanguageAndDescription) {
    struct Case {
        std::string text;
        bool ok;
        std::string language, description;
    } cases[] = {
        {"<<DESCRIPTION Order entry>>\r\n<<LANGUAGE Demo>>\r\n", true, "LANGUAGE:    Demo", "DESCRIPTION: Order entry"},
        {"<<language dBase>>\n<<description  two  blanks\n", true, "LANGUAGE:    dBase", "DESCRIPTION:  two  blanks"},
        {"<<LANGUAGE C>>\r\nBEGIN\r\n<<DESCRIPTION late>>\r\n", true, "LANGUAGE:    C", "DESCRIPTION: "},
        {"<<LANGUAGE " + std::string(100, 'x') + "\r\n", true, "LANGUAGE:    " + std::string(65, 'x'), "DESCRIPTION: "},
        {"<<DESCRIPTION", true, "LANGUAGE:    ", "DESCRIPTION: "},
        {"<<* a comment *>>\r\n<<LANGUAGE C>>\r\n", false, "", ""},
        {"<<LAN", false, "", ""},
        {"", false, "", ""},
    };
    SelectorSandbox sb("tplinfo");
    for (const Case& c : cases) {
        writeFile(sb.proj / "T.TPL", c.text);
        std::string lang, desc;
        EXPECT_EQ(readTemplateInfo((sb.proj / "T.TPL").string(), lang, desc), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(lang, c.language) << c.text;
        EXPECT_EQ(desc, c.description) << c.text;
    }
    std::string lang, desc;
    EXPECT_FALSE(readTemplateInfo((sb.proj / "MISSING.TPL").string(), lang, desc));
}

TEST(TemplateInfo, StripFollowsTheHighlightAndGoesAway) {
    SelectorSandbox sb("strip");
    writeFile(sb.proj / "A.TPL", "<<LANGUAGE Alpha>>\r\n");
    writeFile(sb.proj / "B.TPL", "plain text\r\n");
    FileListing l = listFiles(sb.proj.string() + "/*.TPL");
    ASSERT_EQ(l.count(), 2);
    // The strip's line for each template: its row and text from column 1.
    auto infoRow = [](const std::string& name) { return name == "A.TPL" ? 17 : 18; };
    auto infoOf = [](const std::string& name) {
        return name == "A.TPL" ? std::string("\u2502LANGUAGE:    Alpha")
                               : std::string("\u2502").append(13, ' ') + "No information for this template or not a template";
    };
    auto m = openHeadlessMachine("<F1><Right><F1><F1><Enter>", true, sb.log.string());
    Ui ui(*m);
    for (int row = 16; row <= 20; ++row) writeAt(ui, 1, row, 0x1E, std::string(80, '#'));
    std::vector<std::uint8_t> before(m->video, m->video + kVideoBytes);
    PickListCall call;
    call.view = ViewKind::TemplateInfo;
    call.dir = sb.proj.string();
    PickListState st;
    EXPECT_EQ(pickFromList(ui, st, l, call), l.names[1]);
    // Enter took the strip away first: rows 16 to 20 are as before.
    EXPECT_TRUE(std::equal(before.begin() + 15 * 160, before.begin() + 20 * 160, m->video + 15 * 160));
    EXPECT_FALSE(st.infoShown);
    m.reset();
    std::vector<Frame> frames = readFrames(sb.log);
    ASSERT_GE(frames.size(), 5u);
    const std::string hashes(80, '#');
    EXPECT_EQ(frames[0].row(17), hashes);
    const std::string& first = l.names[0];
    const std::string& second = l.names[1];
    EXPECT_EQ(frames[1].row(infoRow(first)).rfind(infoOf(first), 0), 0u);    // F1 on name 1
    EXPECT_EQ(frames[2].row(infoRow(second)).rfind(infoOf(second), 0), 0u);  // follows Right
    EXPECT_EQ(frames[3].row(17), hashes);                                     // F1 again: off
    EXPECT_EQ(frames[4].row(infoRow(second)).rfind(infoOf(second), 0), 0u);
}

}  // namespace
}  // namespace vantor::test
