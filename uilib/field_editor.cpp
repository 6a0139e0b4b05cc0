/*
 * Edits one fixed-width line of text on the screen under a mask, by the rules of one of three
 * option sets. editField clips the field to the screen, prepares the mask, derives the number mode
 * and gathers it all in an Edit, whose copy of the text reaches the caller when the edit is over.
 * A key is taken either as a command, which moves, deletes or ends, or as a character, which is
 * tested against the kind at the cursor, converted and stored. The Edit methods share the position
 * p and report a step off either end through leftEnd and rightEnd. askYesNo repeats editField on
 * one position.
 */
#include "uilib/field_editor.h"

#include <algorithm>

#include "platform/bios.h"
#include "platform/text.h"

namespace vantor {

// editField handles these keys inside the edit; a key from the other four lists ends it. Left and
// Right end it too, but only at the field's ends.
const KeyCode kEditingKeys[] = {key::Left, key::Right, key::Del, key::Ins, key::Home, key::End, key::Backspace, 0};
// Besides ending the edit, these keys make editField cut a changed number at the cursor; the
// backward and function keys leave it whole.
const KeyCode kForwardKeys[] = {key::Enter, key::Tab, key::Down, 0};
const KeyCode kBackwardKeys[] = {key::ShiftTab, key::Up, 0};
const KeyCode kFunctionKeys[] = {key::F1, key::F2, key::F3, key::F4, key::F5,
                                 key::F6, key::F7, key::F8, key::F9, key::F10, 0};
const KeyCode kOtherKeys[] = {key::Esc, key::PgDn, key::PgUp, 0};

namespace {

const char* const kDigits = "0123456789";
const char* const kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

KindRule anyChar(char letter, KindConvert convert) {
    KindRule r;
    r.letter = letter;
    r.acceptsAll = true;
    r.convert = convert;
    return r;
}

KindRule someChars(char letter, std::string accepts, KindConvert convert, std::string refusal) {
    KindRule r;
    r.letter = letter;
    r.accepts = std::move(accepts);
    r.convert = convert;
    r.refusal = std::move(refusal);
    return r;
}

// The kinds the selector and the menu share.
std::vector<KindRule> selectorMenuKinds() {
    return {
        someChars('#', std::string("-.") + kDigits, KindConvert::None, "Only 0 thru 9, (-) and (.) allowed"),
        someChars('8', kDigits, KindConvert::None, "Only 0 thru 9 allowed"),
        someChars('9', std::string(" -") + kDigits, KindConvert::None, "Only 0 thru 9 and space allowed"),
        anyChar('L', KindConvert::Lower),
        anyChar('U', KindConvert::Upper),
        anyChar('X', KindConvert::None),
    };
}

// A null result marks the mask character as a literal: it is shown as it stands and the cursor
// skips it. The pointer leads into o.kinds, so that vector must not change while the rule is in
// use.
const KindRule* findKind(const FieldEditorOptions& o, char letter) {
    for (const KindRule& r : o.kinds)
        if (r.letter == letter) return &r;
    return nullptr;
}

char convertChar(KindConvert convert, char c) {
    if (convert == KindConvert::Upper && c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if (convert == KindConvert::Lower && c >= 'A' && c <= 'Z') return static_cast<char>(c - 'A' + 'a');
    return c;
}

// The character must be printable ASCII and the scan code nonzero; editField ignores a key that
// fails this and is no command key.
bool isPrintableKey(KeyCode k) {
    std::uint8_t c = keyChar(k);
    return c >= 0x20 && c <= 0x7E && keyScan(k) != 0;
}

bool isCommandKey(KeyCode k) {
    return keyInList(k, kEditingKeys) || keyInList(k, kForwardKeys) || keyInList(k, kBackwardKeys) ||
           keyInList(k, kFunctionKeys) || keyInList(k, kOtherKeys);
}

// The state of one edit; positions are 1-based as on the screen.
struct Edit {
    // editField fills the members from here to background by position, so their order must match
    // its initialiser.
    Ui& ui;
    const FieldEditorOptions& o;
    std::string text;
    std::string mask;
    int row, column, width;
    int foreground, background;
    NumberMode mode = NumberMode::None;
    int decimals = 0;
    int p = 1;
    int firstEditable = 0;  // 0: none
    bool insertMode = false;
    // Set by storeChar alone; it tells editField that a number was typed and may be cut at the
    // cursor.
    bool modified = false;
    bool leftEnd = false, rightEnd = false;

    bool editableAt(int pos) const {
        return pos >= 1 && pos <= width && findKind(o, mask[static_cast<std::size_t>(pos - 1)]) != nullptr;
    }
    int x() const { return column + p - 1; }
    void cursorToX() { biosSetCursorPos(ui.m, x(), row); }

    // The field's positions, in the current colours, with the cursor hidden. A text longer than the
    // field (the generator's may hold 255 characters) keeps its tail but does not spill over the
    // screen around the field.
    void writeText() {
        // The cursor is left hidden at the field's start, so a caller goes on with showCursor, and
        // with cursorToX when p matters.
        hideCursor(ui);
        writeAt(ui, column, row, ui.m.console.attr, cutText(text, static_cast<std::size_t>(width)));
        biosSetCursorPos(ui.m, column, row);
    }

    // The last position of the run of editable positions that starts at p (p - 1 when p itself is
    // a literal, so that nothing moves).
    int runEnd() const {
        int q = p - 1;
        while (editableAt(q + 1)) ++q;
        return q;
    }

    // Moves to the next editable position. When only literals follow, p parks on the last
    // position: with mask "##)" a step from 2 goes to 3, and only a further Right sets rightEnd
    // and ends the edit.
    void stepRight() {
        if (x() == column + width - 1) {
            rightEnd = true;
            return;
        }
        int next = p + 1;
        while (next <= width && !editableAt(next)) ++next;
        p = next <= width ? next : width;
    }

    // Skips literals leftwards. p never falls below firstEditable, where the step sets leftEnd
    // instead of moving.
    void stepLeft() {
        if (p == firstEditable) {
            leftEnd = true;
            return;
        }
        int prev = p - 1;
        while (prev >= 1 && !editableAt(prev)) --prev;
        if (prev >= 1) p = prev;
    }

    // pos must lie within the text; editField pads the text to the field's width before the first
    // use.
    char& at(int pos) { return text[static_cast<std::size_t>(pos - 1)]; }

    void storeChar(char c) {
        if (insertMode) {
            int q = runEnd();
            // Shifts from the right so that no character is overwritten before it is copied. The
            // last one of the run drops out, and literals stay put: under "##-##", inserting 9 at
            // position 1 of "12-34" gives "91-34".
            for (int i = q; i > p; --i) at(i) = at(i - 1);
            at(p) = c;
            writeText();
        } else {
            biosSetCursorPos(ui.m, x(), row);
            writeAt(ui, x(), row, ui.m.console.attr, std::string(1, c));
            at(p) = c;
        }
        stepRight();
        cursorToX();
        showCursor(ui);
        modified = true;
    }

    // Moves what stands before the cursor up against the point and puts the cursor on the first
    // decimal. With width 8 and 2 decimals, "12" typed from the start and then a point gives three
    // blanks, "12." and the old decimals, with p = 7.
    void decimalPoint() {
        // Past the point the key does nothing. This also keeps the integer part within intWidth,
        // so the rebuilt text keeps its length.
        if (p > width - decimals) return;
        std::string integer = text.substr(0, static_cast<std::size_t>(p - 1));
        trimField(integer);
        if (integer.empty()) integer = "0";
        int intWidth = width - decimals - 1;
        if (static_cast<int>(integer.size()) < intWidth)
            integer.insert(0, static_cast<std::size_t>(intWidth - static_cast<int>(integer.size())), ' ');
        std::string tail = text.substr(static_cast<std::size_t>(width - decimals), static_cast<std::size_t>(decimals));
        std::string rest = text.substr(static_cast<std::size_t>(width));  // beyond the field (generator)
        text = integer + "." + tail + rest;
        writeText();
        // With no decimals the position after the point lies outside the field; the cursor stays on
        // the field's last position instead.
        p = std::min(width - decimals + 1, width);
        cursorToX();
        showCursor(ui);
    }

    void deleteAtP() {
        int q = runEnd();
        if (q < p) return;
        // Closes the gap only up to the next literal: under "##-##", deleting at position 1 of
        // "12-34" gives "2 -34".
        for (int i = p; i < q; ++i) at(i) = at(i + 1);
        at(q) = ' ';
        writeText();
        cursorToX();
        showCursor(ui);
    }

    // Puts the cursor one past the last nonblank character, or on the last position when the field
    // is full. Literals count as nonblank here, so the place found may itself be a literal and is
    // then corrected leftwards.
    void endKey() {
        int lastNonBlank = 0;
        for (int i = width; i >= 1; --i)
            if (!isBlank(at(i))) {
                lastNonBlank = i;
                break;
            }
        if (lastNonBlank == 0)
            p = firstEditable;
        else
            p = std::min(lastNonBlank + 1, width);
        while (p > 1 && !editableAt(p)) --p;
        // Only literals lay to the left, as with mask "( #" and no digit entered: p went from 2
        // back to 1, and now goes to 3.
        if (!editableAt(p)) p = firstEditable;
        cursorToX();
    }
};

void removeTrailingBlanks(std::string& s) {
    while (!s.empty() && isBlank(s.back())) s.pop_back();
}

KeyCode readFrom(Ui& ui, KeySource source) {
    return source == KeySource::Manager ? readManagerKey(ui) : readKey(ui);
}

}  // namespace

FieldEditorOptions generatorEditorOptions() {
    FieldEditorOptions o;
    o.kinds = {
        anyChar('!', KindConvert::Upper),
        someChars('#', std::string(" -") + kDigits, KindConvert::None, "Only 0 thru 9, (-) and (.) allowed"),
        someChars('9', kDigits, KindConvert::None, "Only 0 thru 9 (.) and (-) allowed"),
        someChars('A', std::string(" ") + kLetters, KindConvert::None, "Only alpha characters allowed"),
        someChars('L', "FNTYfnty", KindConvert::Upper, "Only T,F,Y,N"),
        someChars('N', std::string(" ") + kDigits + kLetters, KindConvert::None,
                  "Only alphanumeric characters allowed"),
        anyChar('U', KindConvert::Upper),
        anyChar('X', KindConvert::None),
        someChars('Y', "NYny", KindConvert::Upper, "Only Y,N"),
    };
    o.keySource = KeySource::Bios;
    o.longestText = 255;
    o.numberModes = NumberModes::None;
    return o;
}

FieldEditorOptions selectorEditorOptions() {
    FieldEditorOptions o;
    o.kinds = selectorMenuKinds();
    // The menu's set lacks this kind, so there a "!" in a mask is a literal.
    o.kinds.insert(o.kinds.begin(), anyChar('!', KindConvert::Upper));
    o.keySource = KeySource::Manager;
    o.longestText = 80;
    o.numberModes = NumberModes::Selector;
    return o;
}

FieldEditorOptions menuEditorOptions() {
    FieldEditorOptions o;
    o.kinds = selectorMenuKinds();
    o.keySource = KeySource::Bios;
    o.longestText = 80;
    o.numberModes = NumberModes::Menu;
    return o;
}

// With width 4, "#9" becomes "#999"; a mask longer than the width is cut. A width below 1 gives an
// empty mask.
std::string prepareMask(std::string_view mask, int width) {
    std::string m = mask.empty() ? std::string("X") : std::string(mask);
    if (width < 1) return std::string();
    if (static_cast<int>(m.size()) < width) m.append(static_cast<std::size_t>(width) - m.size(), m.back());
    return cutText(m, static_cast<std::size_t>(width));
}

NumberMode numberModeOf(NumberModes modes, std::string_view m) {
    if (modes == NumberModes::None || m.empty()) return NumberMode::None;
    auto all = [&](char c) { return m.find_first_not_of(c) == std::string_view::npos; };
    // "#" repeated, ".", "#" repeated (at least once when decimalsNeeded).
    auto decimal = [&](bool decimalsNeeded) {
        std::size_t dot = m.find('.');
        if (dot == std::string_view::npos) return false;
        std::string_view before = m.substr(0, dot), after = m.substr(dot + 1);
        if (before.find_first_not_of('#') != std::string_view::npos) return false;
        if (after.find_first_not_of('#') != std::string_view::npos) return false;
        return !decimalsNeeded || !after.empty();
    };
    // A mask of "#" alone is Numeric for the selector but None for the menu, while "###." is
    // Decimal for the menu only.
    if (modes == NumberModes::Selector) {
        if (all('#') || all('9')) return NumberMode::Numeric;
        if (decimal(true)) return NumberMode::Decimal;
    } else {
        if (decimal(false)) return NumberMode::Decimal;
        if (all('9')) return NumberMode::Numeric;
    }
    return NumberMode::None;
}

void editField(Ui& ui, const FieldEditorOptions& options, std::string& text, int row, int column, int width,
               std::string_view mask, bool editable, int foreground, int background, KeyCode& key) {
    // A field must lie on the screen; what would reach past column 80 is not part of it.
    bool onScreen = row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenCols;
    // Clipping comes before the mask is prepared, so the number mode follows what is visible: at
    // column 78 a width of 5 becomes 3, and "###.#" counts as "###".
    if (onScreen) width = std::min(width, kScreenCols - column + 1);
    if (!onScreen || width < 1) {
        removeTrailingBlanks(text);
        cutTo(text, options.longestText);
        return;
    }

    Edit e{ui, options, text, prepareMask(mask, width), row, column, width, foreground, background};
    ui.messageShown = false;
    normalCursor(ui);
    if (static_cast<int>(e.text.size()) < width) e.text.append(static_cast<std::size_t>(width) - e.text.size(), ' ');
    e.mode = numberModeOf(options.numberModes, e.mask);
    // Decimal mode guarantees a point in the mask. For "#####.##" it is found at index 5, so 8 - 6
    // gives 2 decimals.
    if (e.mode == NumberMode::Decimal) e.decimals = width - static_cast<int>(e.mask.find('.') + 1);
    for (int i = 1; i <= width; ++i) {
        if (e.editableAt(i)) {
            if (e.firstEditable == 0) e.firstEditable = i;
        } else {
            // Literals replace whatever the text held there and become part of the result: "12345"
            // under "##-##" turns into "12-45".
            e.at(i) = e.mask[static_cast<std::size_t>(i - 1)];
        }
    }
    setColors(ui, foreground, background);
    e.writeText();
    showCursor(ui);

    bool ended = false;  // ended by a command key
    if (editable && e.firstEditable != 0) {
        e.p = e.firstEditable;
        e.cursorToX();
        while (!ended && !e.leftEnd && !e.rightEnd) {
            KeyCode k = readFrom(ui, options.keySource);
            // Stored before the key is acted on, so the caller gets the key that ended the edit,
            // even when it was a character.
            key = k;
            clearMessage(ui);
            e.cursorToX();
            setColors(ui, foreground, background);
            if (isCommandKey(k)) {
                switch (k) {
                    case key::Left: e.stepLeft(); e.cursorToX(); break;
                    case key::Right: e.stepRight(); e.cursorToX(); break;
                    case key::Backspace:
                        // A step left, then a delete. On the first editable position p stays, so
                        // the character under the cursor goes; leftEnd is cleared so that
                        // Backspace does not end the edit.
                        e.stepLeft();
                        e.leftEnd = false;
                        e.deleteAtP();
                        break;
                    case key::Del: e.deleteAtP(); break;
                    case key::Ins:
                        e.insertMode = !e.insertMode;
                        if (e.insertMode)
                            insertCursor(ui);
                        else
                            normalCursor(ui);
                        break;
                    case key::Home: e.p = e.firstEditable; e.cursorToX(); break;
                    case key::End: e.endKey(); break;
                    default: ended = true; break;
                }
                continue;
            }
            if (!isPrintableKey(k)) continue;
            // The cursor may be parked on a closing literal, where typed characters are ignored.
            const KindRule* kind = e.editableAt(e.p) ? findKind(options, e.mask[static_cast<std::size_t>(e.p - 1)]) : nullptr;
            if (!kind) continue;
            char c = static_cast<char>(keyChar(k));
            if (!kind->acceptsAll && kind->accepts.find(c) == std::string::npos) {
                if (!kind->refusal.empty()) showMessage(ui, kind->refusal);
                e.cursorToX();
                continue;
            }
            if (e.mode == NumberMode::Decimal && k == key::FullStop)
                e.decimalPoint();
            else
                e.storeChar(convertChar(kind->convert, c));
        }
    }

    removeTrailingBlanks(e.text);
    // Typing over an old number and confirming drops its remainder: "7" typed on "12345" leaves p
    // = 2, and Enter returns "7". When no key was read, key still holds the caller's value, but
    // modified is false and nothing is cut.
    if (keyInList(key, kForwardKeys) && e.mode != NumberMode::None && e.modified) {
        std::string v = e.text.substr(0, std::min(e.text.size(), static_cast<std::size_t>(e.p - 1)));
        trimField(v);
        // With nothing before the cursor, as after Home, the whole text is kept.
        if (!v.empty()) e.text = v;
    }
    normalCursor(ui);
    text = cutText(e.text, options.longestText);
}

void askYesNo(Ui& ui, const FieldEditorOptions& options, std::string& text, int row, int column, bool editable,
              int foreground, int background, KeyCode& key) {
    for (;;) {
        // Under "U" a typed y is stored as "Y" and, filling the only position, ends the edit at
        // once. Esc over a proposed "Y" also returns "Y", so a caller that allows cancelling must
        // look at key.
        editField(ui, options, text, row, column, 1, "U", editable, foreground, background, key);
        if (text == "Y" || text == "N" || !editable) return;
        showMessage(ui, "You must enter a Y or N");
    }
}

}  // namespace vantor
