// The field editor driven by random keys. Byte 0 picks the program's editor and whether the field
// is editable or a Y/N question; bytes 1-3 the place and width; then a mask, the start text and
// the keys. The field is edited again and again until the keys run out (exit 3, as headless does).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/machine.h"
#include "uilib/field_editor.h"
#include "uilib/ui.h"

namespace {

using namespace vantor;

void checkEdited(const FieldEditorOptions& options, const std::string& text, const Machine& m) {
    if (text.size() > options.longestText) fuzz::checkFailed("text longer than the editor keeps", text);
    // Blanks are removed before the cut to the longest text, so only a cut text may end in one.
    if (!text.empty() && text.back() == ' ' && text.size() < options.longestText)
        fuzz::checkFailed("trailing blank left", text);
    const CursorState& c = m.cursor;
    if (c.col < 1 || c.col > kScreenCols || c.row < 1 || c.row > kScreenRows)
        fuzz::checkFailed("cursor off the screen", std::to_string(c.col) + "," + std::to_string(c.row));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::uint8_t how = data[0];
    int row = 1 + data[1] % kScreenRows;
    int column = 1 + data[2] % kScreenCols;
    int width = 1 + data[3] % (kScreenCols + 1 - column);
    std::vector<std::string> parts = fuzz::splitParts(data + 4, size - 4, 3);
    const std::string& mask = parts[0];
    FieldEditorOptions options = how % 3 == 0   ? generatorEditorOptions()
                                 : how % 3 == 1 ? selectorEditorOptions()
                                                : menuEditorOptions();
    bool editable = (how & 0x08) == 0;
    bool yesNo = (how & 0x10) != 0;
    int foreground = (how >> 5) & 0x07;
    std::unique_ptr<Machine> m = openHeadlessMachine(fuzz::keyScriptOf(parts[2]));
    Ui ui(*m);
    std::string text = parts[1];
    runProgram(*m, [&](Machine&) {
        // Every round of an editable field reads a key unless its mask has no editable position,
        // so the rounds end with the keys (exit 3) or after this many.
        std::size_t rounds = parts[2].size() + 2;
        for (std::size_t round = 0; round < rounds; ++round) {
            KeyCode key = 0;
            if (yesNo) {
                askYesNo(ui, options, text, row, column, editable, foreground, 1, key);
                if (editable && text != "Y" && text != "N") fuzz::checkFailed("Y/N answer", text);
            } else {
                editField(ui, options, text, row, column, width, mask, editable, foreground, 1, key);
                checkEdited(options, text, *m);
            }
        }
        return 0;
    });
    return 0;
}
