/*
 * Lists matching files and lets the user choose one in a scrolling grid of names, with optional
 * template information or a screen preview on F1. Names are numbered from 1; the caller's
 * PickListState carries the current name, the first name shown and whether the box is still on the
 * screen, so a later call can go on where the last one ended. Each key takes the highlight away,
 * changes the state, scrolls if needed and lets the loop highlight again. The first name shown
 * must always begin a list row, since all screen positions are counted from it.
 */
#include "selector/pick_list.h"

#include <algorithm>

#include "platform/bios.h"
#include "platform/dos_files.h"
#include "platform/text.h"
#include "selector/selector_run.h"
#include "selector/text_file.h"

namespace vantor {

namespace {

constexpr std::uint8_t kNameAttr = 0x0F;
constexpr std::uint8_t kHighlightAttr = 0x70;
constexpr std::uint8_t kInfoAttr = 0x0B;
constexpr int kInfoTop = 16;
constexpr int kInfoHeight = 5;

// The list's geometry and the page arithmetic, names numbered from 1.
struct Layout {
    const PickListCall& c;
    int count;
    int page() const { return c.rows * c.cols; }
    int rowOf(int k) const { return (k - 1) / c.cols; }  // 0-based list row of name k
    int colOf(int k) const { return (k - 1) % c.cols; }
    int lastRow() const { return rowOf(count); }
    int screenRow(int k, int first) const { return c.top + 1 + (k - first) / c.cols; }
    int screenCol(int k, int first) const { return c.left + 2 + (c.width + 2) * ((k - first) % c.cols); }
};

void writeName(Ui& ui, const Layout& l, const FileListing& listing, int k, int first) {
    writeAt(ui, l.screenCol(k, first), l.screenRow(k, first), kNameAttr,
            cutText(listing.names[static_cast<std::size_t>(k - 1)], static_cast<std::size_t>(l.c.width)));
}

// The bar starts one column before the name and ends one after it. Columns are width + 2 apart, so
// neighbouring bars do not overlap, and drawing again in the plain attribute removes the bar.
void highlight(Ui& ui, const Layout& l, const FileListing& listing, int k, int first, std::uint8_t attr) {
    std::string text = " " + cutText(listing.names[static_cast<std::size_t>(k - 1)], static_cast<std::size_t>(l.c.width)) + " ";
    writeAt(ui, l.screenCol(k, first) - 1, l.screenRow(k, first), attr, text);
}

// Draws the names of list row `row` (0-based) where the page starting at `first` shows it.
void drawRow(Ui& ui, const Layout& l, const FileListing& listing, int row, int first) {
    for (int k = row * l.c.cols + 1; k <= (row + 1) * l.c.cols && k <= l.count; ++k) writeName(ui, l, listing, k, first);
}

void drawPage(Ui& ui, const Layout& l, const FileListing& listing, int first) {
    for (int k = first; k < first + l.page() && k <= l.count; ++k) writeName(ui, l, listing, k, first);
}

// The last column inside the frame; the right border is one further.
int interiorRight(const PickListCall& c) { return c.left + pickBoxWidth(c) - 2; }

// Keeps the current name on the page: when it has left it by one row the interior scrolls by
// one line and the row that comes into view is drawn.
void followCurrent(Ui& ui, const Layout& l, const FileListing& listing, PickListState& st) {
    const PickListCall& c = l.c;
    int firstRow = l.rowOf(st.firstShown);
    int row = l.rowOf(st.current);
    if (row < firstRow) {
        biosScrollDown(ui.m, 1, c.left + 1, c.top + 1, interiorRight(c), c.top + c.rows, kNameAttr);
        st.firstShown -= c.cols;
        drawRow(ui, l, listing, row, st.firstShown);
    } else if (row > firstRow + c.rows - 1) {
        biosScrollUp(ui.m, 1, c.left + 1, c.top + 1, interiorRight(c), c.top + c.rows, kNameAttr);
        st.firstShown += c.cols;
        drawRow(ui, l, listing, row, st.firstShown);
    }
}

// Home and End: a new page drawn from scratch when the name is not on the one shown.
void showPageStarting(Ui& ui, const Layout& l, const FileListing& listing, PickListState& st, int first) {
    int row = l.rowOf(st.current);
    int firstRow = l.rowOf(st.firstShown);
    if (row >= firstRow && row < firstRow + l.c.rows) return;
    const PickListCall& c = l.c;
    // A scroll by 0 lines blanks the whole region, as the BIOS call defines it.
    biosScrollUp(ui.m, 0, c.left + 1, c.top + 1, interiorRight(c), c.top + c.rows, kNameAttr);
    st.firstShown = first;
    drawPage(ui, l, listing, first);
}

bool nameShown(const Layout& l, const PickListState& st, int k) {
    return k >= 1 && k <= l.count && k >= st.firstShown && k < st.firstShown + l.page();
}

void stepUp(const Layout& l, PickListState& st) {
    if (st.current - l.c.cols >= 1) st.current -= l.c.cols;
}
bool stepDown(const Layout& l, PickListState& st) {
    if (st.current + l.c.cols > l.count) return false;
    st.current += l.c.cols;
    return true;
}

void moveByKey(Ui& ui, const Layout& l, const FileListing& listing, PickListState& st, KeyCode k) {
    const int cols = l.c.cols;
    switch (k) {
    case key::Left:
        if (st.current > 1) --st.current;
        break;
    case key::Right:
    case key::Enter:
        // Enter steps on like Right, after pickFromList has kept the chosen name. The next call on
        // the same list then starts at the following file.
        if (st.current < l.count) ++st.current;
        break;
    case key::Up: stepUp(l, st); break;
    case key::Down:
        // With no name straight below but a shorter row left, Down goes to the last name: with 10
        // names in 4 columns, from 8 to 10. From 9, already in the last row, it stays.
        if (!stepDown(l, st) && l.rowOf(st.current) < l.lastRow()) st.current = l.count;
        break;
    case key::Home:
        st.current = 1;
        showPageStarting(ui, l, listing, st, 1);
        return;
    case key::End:
        st.current = l.count;
        // The page is chosen so that the last row is at its bottom: 50 names in 4 columns and 10
        // rows have last row 12, so the page starts at row 3, name 13. Short lists start at 1.
        showPageStarting(ui, l, listing, st, std::max(0, l.lastRow() - (l.c.rows - 1)) * cols + 1);
        return;
    case key::PgUp:
        // The first PgUp goes to the top row of the page in the same column. Pressed there, it
        // scrolls back by up to rows - 1 rows, so one row of the old page stays in view.
        if (nameShown(l, st, st.current - cols)) {
            st.current = st.firstShown + l.colOf(st.current);
        } else {
            for (int i = 0; i < l.c.rows - 1 && st.current - cols >= 1; ++i) {
                stepUp(l, st);
                followCurrent(ui, l, listing, st);
            }
        }
        return;
    case key::PgDn:
        // The same in the other direction: first to the lowest name of this column on the page,
        // then scrolling until rows - 1 steps are done or there is no name below.
        if (nameShown(l, st, st.current + cols)) {
            while (nameShown(l, st, st.current + cols)) st.current += cols;
        } else {
            for (int i = 0; i < l.c.rows - 1 && stepDown(l, st); ++i) followCurrent(ui, l, listing, st);
        }
        return;
    default: return;
    }
    // Reached by the single steps; Home, End and the page keys return earlier because they have
    // already adjusted the page.
    followCurrent(ui, l, listing, st);
}

bool accepted(KeyCode k, bool escAllowed) {
    switch (k) {
    case key::Left:
    case key::Right:
    case key::Up:
    case key::Down:
    case key::Home:
    case key::End:
    case key::PgUp:
    case key::PgDn:
    case key::Enter:
    case key::F1: return true;
    case key::Esc: return escAllowed;
    default: return false;
    }
}

void waitForEsc(Ui& ui) {
    while (readKey(ui) != key::Esc) {
    }
}

std::string entryPath(const PickListCall& c, const std::string& name) { return directoryPrefix(c.dir) + name; }

// Fills the information strip for a template (the box, then its language and description).
void fillTemplateInfo(Ui& ui, const std::string& path) {
    drawBox(ui, 1, kInfoTop, 80, kInfoHeight,
            std::string(" F1 View Off. Use Arrows and ") + "\x11\xD9" + " to select, Esc to exit ");
    std::string language, description;
    if (readTemplateInfo(path, language, description)) {
        writeAt(ui, 2, 17, kInfoAttr, language);
        writeAt(ui, 2, 18, kInfoAttr, description);
    } else {
        writeAt(ui, 15, 18, kInfoAttr, "No information for this template or not a template");
    }
}

void removeInfo(Ui& ui, PickListState& st) {
    if (!st.infoShown) return;
    const std::size_t rowBytes = 160;
    // The buffer holds the whole screen, so the strip's five rows begin 15 * 160 = 2400 bytes into
    // it.
    restoreRegion(ui, 1, kInfoTop, 80, kInfoHeight, st.underInfo.data() + (kInfoTop - 1) * rowBytes);
    st.infoShown = false;
}

void previewScreen(Ui& ui, const std::string& path) {
    std::array<std::uint8_t, 4000> screen{};
    saveScreen(ui, screen.data());
    showScreenImage(ui, path);
    writeAt(ui, 30, 25, 0x0F, "Press any key to exit");
    pauseManagerKey(ui);
    restoreScreen(ui, screen.data());
}

}  // namespace

FileListing listFiles(std::string_view pattern) {
    FileListing listing;
    DosFindRecord rec;
    int err = dosFindFirst(pattern, rec);
    // Names that are skipped do not count towards the limit.
    while (err == 0 && listing.count() < kMaxListedFiles) {
        // A host name that is no DOS name (longer than 12) cannot be held by the form's fields:
        // cut, it would name a file that does not exist.
        if (rec.name.size() <= kListedNameMax) listing.names.push_back(rec.name);
        err = dosFindNext(rec);
    }
    return listing;
}

// False leaves both output texts untouched. True means only that the file begins like a template,
// and the texts may then be bare labels.
bool readTemplateInfo(std::string_view path, std::string& language, std::string& description) {
    TextFileReader r;
    if (openTextFile(r, path) != 0) return false;
    // Six bytes are enough to tell "<<LANG" from "<<DESC"; a shorter file is refused.
    char head[6] = {};
    std::size_t got = 0;
    bool ok = dosRead(r.handle, head, sizeof head, got) == 0 && got == sizeof head;
    std::string start = upperCase(std::string_view(head, got));
    if (!ok || (start != "<<LANG" && start != "<<DESC")) {
        closeTextFile(r);
        return false;
    }
    std::int64_t pos = 0;
    // The check read straight from the handle, so the position goes back to the start before line
    // reading begins.
    dosSeek(r.handle, 0, 0, pos);
    language = "LANGUAGE:    ";
    description = "DESCRIPTION: ";
    std::string line;
    // The two lines may come in either order, and the first other word ends the search.
    // "<<LANGUAGE Pascal>>" gives the word "<<LANGUAGE" and the rest "Pascal>>", whose closing
    // mark is cut off below.
    for (int n = 0; n < 2; ++n) {
        if (!readTextLine(r, line, 255)) break;
        auto space = line.find(' ');
        std::string word = upperCase(line.substr(0, space));
        // Each label is 13 characters, and 13 + 65 = 78 fills the strip's inside width.
        std::string rest = space == std::string::npos ? std::string() : cutText(line.substr(space + 1), 65);
        if (word == "<<LANGUAGE")
            language += rest;
        else if (word == "<<DESCRIPTION")
            description += rest;
        else
            break;
    }
    closeTextFile(r);
    for (std::string* t : {&language, &description})
        if (auto end = t->find(">>"); end != std::string::npos) cutTo(*t, end);
    return true;
}

// Returns the chosen name, or an empty string on Esc. After Enter keepOnScreen stays true and the
// box is not drawn again on the next call, so a caller that has restored the screen must clear the
// flag first.
std::string pickFromList(Ui& ui, PickListState& st, const FileListing& listing, const PickListCall& call) {
    Layout l{call, listing.count()};
    if (!st.keepOnScreen) {
        // A title wider than the box (a long directory) is cut so that it stays between the
        // corners instead of running over the form, or off the screen.
        drawBox(ui, call.left, call.top, pickBoxWidth(call), pickBoxHeight(call),
                cutText(call.title, static_cast<std::size_t>(std::max(0, pickBoxWidth(call) - 4))));
        if (l.count > 0) {
            st.current = std::clamp(st.current, 1, l.count);
            // Rounds down to the start of a page: with 40 names a page, name 45 gives 44 / 40 * 40
            // + 1 = 41.
            st.firstShown = (st.current - 1) / l.page() * l.page() + 1;
            drawPage(ui, l, listing, st.firstShown);
        }
    }
    if (l.count == 0) {
        // An empty list shows just its title and waits for Esc, whatever escAllowed says.
        waitForEsc(ui);
        st.keepOnScreen = false;
        return std::string();
    }
    // A state kept from a longer listing must not point past this one.
    st.current = std::clamp(st.current, 1, l.count);
    for (;;) {
        highlight(ui, l, listing, st.current, st.firstShown, kHighlightAttr);
        KeyCode k = readKey(ui);
        while (!accepted(k, call.escAllowed)) k = readKey(ui);
        // The bar goes before the key is acted on; otherwise it would scroll along with the names
        // or be saved in the picture under the strip.
        highlight(ui, l, listing, st.current, st.firstShown, kNameAttr);
        st.keepOnScreen = true;
        const std::string& currentName = listing.names[static_cast<std::size_t>(st.current - 1)];
        if (k == key::Esc) {
            st.keepOnScreen = false;
            removeInfo(ui, st);
            return std::string();
        }
        if (k == key::F1) {
            if (st.infoShown) {
                removeInfo(ui, st);
            } else if (call.view == ViewKind::TemplateInfo) {
                saveScreen(ui, st.underInfo.data());
                hideCursor(ui);
                st.infoShown = true;
                fillTemplateInfo(ui, entryPath(call, currentName));
            } else if (call.view == ViewKind::ScreenPreview) {
                previewScreen(ui, entryPath(call, currentName));
            }
            continue;
        }
        // The name is copied before moveByKey, because Enter also moves the current position.
        std::string picked = k == key::Enter ? currentName : std::string();
        moveByKey(ui, l, listing, st, k);
        if (st.infoShown) {
            // While the strip is up it follows the highlight, so the name is looked up again after
            // the move.
            fillTemplateInfo(ui, entryPath(call, listing.names[static_cast<std::size_t>(st.current - 1)]));
        }
        if (k == key::Enter) {
            removeInfo(ui, st);
            return picked;
        }
    }
}

}  // namespace vantor
