/*
 * Runs the selector's form as one loop: the current field is shown or edited, and the key that
 * ended the edit decides what follows. A movement key goes through a table that yields the next
 * field number, while a function key opens a pick list, reloads the form, shows messages or ends
 * the run. All steps share the Selector: its form record holds the texts and the current field,
 * its pick state the position in a list. Defaults must be set before the previous choices are
 * loaded, because a missing or foreign file leaves the record as it was.
 */
#include "selector/form.h"

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/text.h"
#include "selector/check_and_write.h"
#include "selector/form_image.h"
#include "selector/message_viewer.h"
#include "selector/pick_list.h"
#include "selector/selector_run.h"
#include "selector/text_file.h"
#include "uilib/field_editor.h"

namespace vantor {

namespace {

// These limits count stored characters and can exceed the visible width: a directory holds 80
// characters in a 50-column field, a slot 10 in 8 columns.
constexpr std::size_t kDirMax = 80;
constexpr std::size_t kNameMax = 12;
constexpr std::size_t kSlotMax = 10;
constexpr int kLastGridRowFirstField = kFormFieldCount - 5;  // field 36, slot 31

bool isSlot(int field) { return field >= kFirstSlotField; }

}  // namespace

// Numbers above 5 are all taken as slots, so callers must stay within 1 to 41. Field 17, for
// example, is slot 12: row 15 + 11 / 6 = 16, column 5 + 5 * 12 = 65.
FieldPlace fieldPlace(int field) {
    switch (field) {
    case 1: return {5, 28, 50, static_cast<int>(kDirMax)};
    case 2: return {6, 28, 12, static_cast<int>(kNameMax)};
    case 3: return {9, 28, 50, static_cast<int>(kDirMax)};
    case 4: return {10, 28, 12, static_cast<int>(kNameMax)};
    case 5: return {13, 28, 50, static_cast<int>(kDirMax)};
    default: {
        int slot = field - 5;
        return {slotRow(slot), slotCol(slot), 8, static_cast<int>(kSlotMax)};
    }
    }
}

// Field 5, the screen directory, already belongs to Screens, which is why F2 on it opens the
// screen list. editCurrentField uses the value as an array index, so the enum order matters.
FieldGroup fieldGroup(int field) {
    if (field <= 2) return FieldGroup::Application;
    if (field <= 4) return FieldGroup::Template;
    return FieldGroup::Screens;
}

// Fields 1 to 5 form a column and the slots a grid of six per row, so a vertical step is 1 in the
// first part and 6 in the second. The result stays within 1 to 41 if the current field does.
int fieldAfterKey(int current, KeyCode key) {
    const int last = kFormFieldCount;
    switch (key) {
    case key::ShiftTab:
    case key::Left: return current == 1 ? last : current - 1;
    case key::Tab:
    case key::Enter:
    case key::Right: return current == last ? 1 : current + 1;
    case key::Up:
        // Up from field 1 wraps to field 36, the first slot of the bottom row. Up from the top
        // grid row, fields 6 to 11, goes to field 5 whatever the column.
        if (!isSlot(current)) return current == 1 ? kLastGridRowFirstField : current - 1;
        return current < kFirstSlotField + 6 ? 5 : current - 6;
    case key::Down:
        if (!isSlot(current)) return current + 1;
        return current + 6 > last ? 1 : current + 6;
    case key::PgUp:
        if (!isSlot(current)) return current;
        // The page keys stay inside the grid and keep the column: from field 8 in the top row PgUp
        // gives 38 in the bottom row, and PgDn on 38 gives 8 again.
        return current < kFirstSlotField + 6 ? current + 30 : current - 6;
    case key::PgDn:
        if (!isSlot(current)) return current;
        return current + 6 > last ? current - 30 : current + 6;
    default: return current;
    }
}

void setFormDefaults(SelectorForm& form) {
    std::string cwd;
    // When the current directory cannot be had, the three directory fields start empty.
    if (dosGetCwd(cwd) != 0) cwd.clear();
    cutTo(cwd, kDirMax);
    for (auto& f : form.fields) f.clear();
    form.fields[1] = cwd;
    form.fields[3] = cwd;
    form.fields[5] = cwd;
}

void loadPreviousChoices(Selector& s) {
    TextFileReader r;
    if (openTextFile(r, s.workDir + std::string(kInterfaceFileName)) != 0) return;
    std::string line;
    bool ok = readTextLine(r, line, kNameMax);
    // The first line must be the file's own name. A line that reads well but differs marks a
    // foreign file and leaves the form alone; a failed read resets it.
    if (!ok || line != kInterfaceFileName) {
        closeTextFile(r);
        if (!ok) setFormDefaults(s.form);
        return;
    }
    // The 41 lines after the name line follow field numbers, so their order is part of the file
    // format. Each read gets the limit of its own field.
    for (int field = 1; field <= kFormFieldCount && ok; ++field) {
        ok = readTextLine(r, line, static_cast<std::size_t>(fieldPlace(field).limit));
        // The text is stored before ok is tested again, so a failed read may leave a partial form
        // here; the reset after the loop clears it.
        s.form.fields[field] = line;
    }
    closeTextFile(r);
    // A file that could not be read whole gives nothing of it.
    if (!ok) setFormDefaults(s.form);
}

void editCurrentField(Selector& s, bool editable, KeyCode& key) {
    static constexpr const char* groupCommand[] = {"~k=11/", "~k=22/", "~k=33/"};
    int field = s.form.current;
    FieldPlace p = fieldPlace(field);
    // The array is indexed by FieldGroup: Application sends k=11, Template k=22 and Screens k=33.
    // The k=00 command follows once the edit has ended.
    sendManagerCommand(s.ui, groupCommand[static_cast<int>(fieldGroup(field))]);
    editField(s.ui, s.editor, s.form.fields[field], p.row, p.col, p.width, "!", editable, 0, 7, key);
    // The editor is given the visible width, not the limit, so the stored text is cut to the limit
    // here.
    cutTo(s.form.fields[field], static_cast<std::size_t>(p.limit));
    sendManagerCommand(s.ui, "~k=00/");
}

void showField(Selector& s, int field) {
    FieldPlace p = fieldPlace(field);
    KeyCode unused = 0;
    editField(s.ui, s.editor, s.form.fields[field], p.row, p.col, p.width, "!", false, 0, 7, unused);
}

namespace {

// The pick list's title; the template and screen lists also offer F1.
std::string listTitle(bool withView) {
    return std::string(" Use Arrows and \x11\xD9") +
           (withView ? " to select, F1 View, Esc to exit " : " to select, Esc to exit ");
}

// F2 over the application or the template fields: pick a file name for field 2 or 4.
void pickFileName(Selector& s, bool tpl) {
    const int dirField = tpl ? 3 : 1;
    const int nameField = tpl ? 4 : 2;
    const int boxTop = tpl ? 12 : 9;
    const int markRow = tpl ? 10 : 6;
    std::string dir = directoryPrefix(s.form.fields[dirField]);
    const std::string& name = s.form.fields[nameField];
    std::string pattern;
    if (name.find_first_of("*?") != std::string::npos)
        pattern = name;
    else if (auto dot = name.find('.'); dot != std::string::npos)
        pattern = "*" + name.substr(dot);
    else
        pattern = tpl ? "*.TPL" : "*.*";
    // Set before the list opens, so that Esc leaves the user on the name field even when F2 was
    // pressed on the directory.
    s.form.current = nameField;

    FileListing listing = listFiles(dir + pattern);
    PickListCall call;
    call.left = 4;
    call.top = boxTop;
    call.dir = dir;
    // Two bytes per cell, character and attribute. The box size must not change between this save
    // and the restore at the end.
    std::vector<std::uint8_t> under(static_cast<std::size_t>(pickBoxWidth(call) * pickBoxHeight(call) * 2));
    saveRegion(s.ui, call.left, call.top, pickBoxWidth(call), pickBoxHeight(call), under.data());
    s.pick.current = 1;
    s.pick.keepOnScreen = false;
    if (listing.count() > 0) {
        hideCursor(s.ui);
        sendManagerCommand(s.ui, "~w=blankcmd,nowait/");
        // Column 40 is the first one after the name field, which covers columns 28 to 39.
        writeAt(s.ui, 40, markRow, 0x0B, "\x11");
        call.title = listTitle(tpl);
        call.view = tpl ? ViewKind::TemplateInfo : ViewKind::None;
        std::string picked = pickFromList(s.ui, s.pick, listing, call);
        sendManagerCommand(s.ui, "~c=last/");
        showCursor(s.ui);
        writeAt(s.ui, 40, markRow, 0x0F, " ");
        if (!picked.empty()) {
            s.form.fields[nameField] = cutText(picked, kNameMax);
            showField(s, nameField);
            // A choice moves on to the next name to fill: from the application to the template
            // name, and from there to the first slot.
            s.form.current = tpl ? 6 : 4;
        }
    } else {
        sendManagerCommand(s.ui, "~w=blankcmd,nowait/");
        call.title = " No files in " + dir + pattern + (tpl ? ", Press Esc " : ", Press Esc");
        pickFromList(s.ui, s.pick, listing, call);
        sendManagerCommand(s.ui, "~c=last/");
    }
    restoreRegion(s.ui, call.left, call.top, pickBoxWidth(call), pickBoxHeight(call), under.data());
}

// F2 over the screen fields: pick screens one after the other into the slots until Esc.
void pickScreens(Selector& s) {
    if (s.form.current == 5) s.form.current = kFirstSlotField;
    std::string dir = directoryPrefix(s.form.fields[5]);
    const std::string pattern = "*.SCR";
    FileListing listing = listFiles(dir + pattern);
    PickListCall call;
    call.left = 4;
    call.top = 6;
    call.dir = dir;
    std::vector<std::uint8_t> under(static_cast<std::size_t>(pickBoxWidth(call) * pickBoxHeight(call) * 2));
    saveRegion(s.ui, call.left, call.top, pickBoxWidth(call), pickBoxHeight(call), under.data());
    s.pick.current = 1;
    s.pick.keepOnScreen = false;
    // The manager window is closed only when it was opened here: a close without its open would
    // take away a window that belongs to someone else.
    bool windowOpen = false;
    if (listing.count() > 0) {
        sendManagerCommand(s.ui, "~w=blankcmd,nowait/");
        windowOpen = true;
        call.title = listTitle(true);
        call.view = ViewKind::ScreenPreview;
        for (;;) {
            int slot = s.form.current - 5;
            hideCursor(s.ui);
            writeAt(s.ui, slotCol(slot) - 1, slotRow(slot), 0x0B, "\x10");
            biosSetCursorPos(s.ui.m, slotCol(slot), slotRow(slot));
            std::string picked = pickFromList(s.ui, s.pick, listing, call);
            showCursor(s.ui);
            writeAt(s.ui, slotCol(slot) - 1, slotRow(slot), 0x0F, " ");
            // Esc gives an empty name; the current field then stays on the slot that was next to
            // be filled.
            if (picked.empty()) break;
            // Slots hold the name without its extension: "MENU.SCR" is stored as "MENU".
            s.form.fields[s.form.current] = cutText(picked.substr(0, picked.find('.')), kSlotMax);
            showField(s, s.form.current);
            // After the last slot, field 41, filling goes round to field 6.
            s.form.current = s.form.current == kFormFieldCount ? kFirstSlotField : s.form.current + 1;
        }
    } else {
        call.title = " No files in " + dir + pattern + ", Press Esc. ";
        pickFromList(s.ui, s.pick, listing, call);
    }
    if (windowOpen) sendManagerCommand(s.ui, "~c=last/");
    restoreRegion(s.ui, call.left, call.top, pickBoxWidth(call), pickBoxHeight(call), under.data());
}

void drawWholeForm(Selector& s) {
    drawFormImage(s.ui);
    showCursor(s.ui);
}

}  // namespace

// With mode "2" the previous choices are not loaded at the start. Mode "6" shows the messages
// after the form is drawn, so that the viewer has the form to put back.
KeyCode runForm(Selector& s) {
    SelectorForm& form = s.form;
    setColors(s.ui, 7, 0);
    conClrScr(s.ui.m);
    initVideo(s.ui);
    setFormDefaults(form);
    if (s.mode != "2") loadPreviousChoices(s);
    drawWholeForm(s);
    if (s.mode == "6") showMessages(s);

    form.current = 1;
    form.editing = false;
    KeyCode key = 0;
    for (;;) {
        // During the first pass the returned key is ignored: the loop runs through fields 1 to 41
        // without acting on it.
        editCurrentField(s, form.editing, key);
        if (!form.editing) {
            // The first pass only shows the fields; editing starts on the application name.
            if (form.current == kFormFieldCount) {
                form.editing = true;
                form.current = 2;
            } else {
                ++form.current;
            }
            continue;
        }
        switch (key) {
        case key::F2:
            if (fieldGroup(form.current) == FieldGroup::Screens)
                pickScreens(s);
            else
                pickFileName(s, fieldGroup(form.current) == FieldGroup::Template);
            break;
        case key::F3:
            // The defaults go in first so that edits do not survive when there is no file to load.
            // Drawing the image blanks the fields, and the new first pass writes their texts
            // again.
            setFormDefaults(form);
            drawWholeForm(s);
            loadPreviousChoices(s);
            form.current = 1;
            form.editing = false;
            break;
        case key::F8: showMessages(s); break;
        case key::F9:
            // On failure the loop goes on with the field that checkAndWrite made current.
            if (checkAndWrite(s)) {
                setColors(s.ui, 15, 0);
                return key::F9;
            }
            break;
        case key::F10: setColors(s.ui, 15, 0); return key::F10;
        default: form.current = fieldAfterKey(form.current, key); break;
        }
    }
}

}  // namespace vantor
