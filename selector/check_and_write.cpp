/*
 * Checks a filled-in selector form and, when it passes, writes it out as the interface file. The
 * checks share the form, put their messages on the screen and leave in form.current the field to
 * correct. Fields 1 and 2 are the output directory and name, 3 and 4 those of the template, 5 is
 * the screens' directory, and slot n is field n + 5. A check wipes its message area first, so an
 * earlier complaint goes away once corrected.
 */
#include "selector/check_and_write.h"

#include "platform/dos_files.h"
#include "selector/form.h"
#include "selector/selector_run.h"
#include "uilib/field_editor.h"

namespace vantor {

namespace {

constexpr std::uint8_t kMessageAttr = 0x0B;
constexpr std::uint8_t kBlankAttr = 0x0F;

void blank(Selector& s, int col, int row, int count) { writeAt(s.ui, col, row, kBlankAttr, repeatChar(count, ' ')); }

// Does the file open for reading? The handle is closed again at once.
int tryOpen(std::string_view path) {
    DosHandle h = kNoHandle;
    int err = dosOpenRead(path, h);
    if (err == 0) dosClose(h);
    return err;
}

bool checkTemplate(Selector& s) {
    blank(s, 42, 10, 27);
    if (tryOpen(directoryPrefix(s.form.fields[3]) + s.form.fields[4]) == 0) return true;
    writeAt(s.ui, 42, 10, kMessageAttr, "\x11Template does not exist.");
    s.form.current = 4;
    return false;
}

bool checkScreensExist(Selector& s) {
    bool valid = true;
    blank(s, 28, 14, 22);
    const std::string dir = directoryPrefix(s.form.fields[5]);
    for (int n = 1; n <= kScreenSlots; ++n) {
        blank(s, slotCol(n) - 2, slotRow(n), 2);
        const std::string& name = s.form.fields[n + 5];
        if (name.empty() || tryOpen(dir + name + ".SCR") == 0) continue;
        writeAt(s.ui, slotCol(n) - 2, slotRow(n), kMessageAttr, " \x10");
        writeAt(s.ui, 28, 14, kMessageAttr, "\x10 Screen(s) missing");
        valid = false;
        // The loop goes on after a miss so that all missing slots get marked; the last one becomes
        // current.
        s.form.current = n + 5;
    }
    return valid;
}

bool checkDuplicates(Selector& s) {
    bool valid = true;
    blank(s, 28, 14, 25);
    for (int n = 1; n <= kScreenSlots; ++n) blank(s, slotCol(n) - 2, slotRow(n), 2);
    for (int i = 1; i <= kScreenSlots; ++i) {
        const std::string& a = s.form.fields[i + 5];
        if (a.empty()) continue;
        for (int j = i + 1; j <= kScreenSlots; ++j) {
            // Names are compared byte for byte and the later one gets the mark: with equal names
            // in slots 1 and 3, slot 3 is marked and field 8 becomes current.
            if (s.form.fields[j + 5] != a) continue;
            writeAt(s.ui, slotCol(j) - 2, slotRow(j), kMessageAttr, "\x10\x10");
            writeAt(s.ui, 28, 14, kMessageAttr, "\x10\x10 Duplicate Screen(s)");
            valid = false;
            s.form.current = j + 5;
        }
    }
    return valid;
}

bool outputNameError(Selector& s, std::string_view message, int field) {
    writeAt(s.ui, 42, 6, kMessageAttr, message);
    s.form.current = field;
    return false;
}

bool checkOutputFile(Selector& s) {
    blank(s, 42, 6, 27);
    const std::string& name = s.form.fields[2];
    const auto dot = name.find('.');
    // The first dot counts: "ABC." has it at 3 with size 4, so 4 >= 4 refuses it, while "ABC.C"
    // passes.
    if (dot == std::string::npos || dot + 1 >= name.size())
        return outputNameError(s, "\x11Must specify an extension.", 2);

    DosHandle h = kNoHandle;
    int err = dosOpenRead(directoryPrefix(s.form.fields[1]) + name, h);
    if (err == 0) {
        std::string answer = "N";
        KeyCode key = 0;
        // The literal is split because \x11F would be read as one hex escape. The prompt fills 25
        // cells from column 42, so the answer stands at 67.
        writeAt(s.ui, 42, 6, kMessageAttr, "\x11" "File exists. Overwrite? ");
        askYesNo(s.ui, s.editor, answer, 6, 67, true, 7, 0, key);
        blank(s, 42, 6, 27);
        dosClose(h);
        s.form.current = 2;
        return answer == "Y";
    }
    if (err != doserr::FileNotFound) return outputNameError(s, "\x11" "Error in file name", 2);

    // The directory must exist as a directory; the current directory is put back afterwards so
    // that the programs started next do not inherit a different one.
    std::string before;
    bool haveBefore = dosGetCwd(before) == 0;
    bool dirOk = dosChdir(s.form.fields[1]) == 0;
    if (dirOk && haveBefore) dosChdir(before);
    if (!dirOk) return outputNameError(s, "\x1E" "Error in path name", 1);
    if (name.find_first_of(" *,/:<>?\\|") != std::string::npos)
        return outputNameError(s, "\x11" "Error in file name", 2);
    return true;
}

}  // namespace

std::string interfaceFileText(const SelectorForm& form) {
    std::string text = std::string(kInterfaceFileName) + "\r\n";
    for (int field = 1; field <= kFormFieldCount; ++field) text += form.fields[field] + "\r\n";
    return text;
}

bool checkAndWrite(Selector& s) {
    bool valid = checkTemplate(s);
    // The call stands left of && so that missing screens are reported even when the template
    // failed.
    valid = checkScreensExist(s) && valid;
    if (valid) valid = checkDuplicates(s);
    // Comes last because it may ask the user a question.
    if (valid) valid = checkOutputFile(s);
    if (!valid) return false;
    if (writeWholeFile(s.workDir + std::string(kInterfaceFileName), interfaceFileText(s.form)) != 0) {
        // Ending with 88 here would start the generator on a file that is not there.
        showMessage(s.ui, "Could not write VNTRC.GIF");
        return false;
    }
    return true;
}

}  // namespace vantor
