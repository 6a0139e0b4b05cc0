#include "menu/options_file.h"

#include <algorithm>

#include "platform/dos_files.h"
#include "platform/text.h"

namespace vantor {

namespace {

// Reads a text file line by line in blocks, so that a huge file costs only the lines wanted.
struct LineReader {
    DosHandle handle = kNoHandle;
    char block[512];
    std::size_t have = 0, at = 0;
    bool ended = false;
    bool lastWasCr = false;

    bool fill() {
        if (ended) return false;
        std::size_t got = 0;
        if (dosRead(handle, block, sizeof block, got) != 0 || got == 0) {
            // A read error ends the file where it stands: what was read so far counts.
            ended = true;
            return false;
        }
        have = got;
        at = 0;
        return true;
    }

    // The next line, cut to keep characters (the rest of a longer line is passed over); false at
    // the end of the file.
    bool readLine(std::size_t keep, std::string& line) {
        line.clear();
        bool any = false;
        for (;;) {
            if (at == have && !fill()) return any;
            if (lastWasCr && block[at] == '\n') ++at;  // the LF of a CR LF
            lastWasCr = false;
            std::size_t from = at;
            while (at < have && block[at] != '\r' && block[at] != '\n' && block[at] != '\x1A') ++at;
            if (at > from) {
                any = true;
                if (line.size() < keep) {
                    line.append(block + from, at - from);
                    cutTo(line, keep);
                }
            }
            if (at == have) continue;
            char end = block[at++];
            if (end == '\x1A') {  // the end of a DOS text file
                ended = true;
                have = at = 0;
                return any;
            }
            lastWasCr = end == '\r';
            return true;
        }
    }
};

}  // namespace

bool parseWholeNumber(std::string_view text, int& value) {
    std::size_t i = 0, end = text.size();
    while (i < end && isBlank(text[i])) ++i;
    while (end > i && isBlank(text[end - 1])) --end;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i == end) return false;
    long n = 0;
    for (; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        n = n * 10 + (text[i] - '0');
        if (n > 32768) return false;
    }
    if (negative) n = -n;
    if (n > 32767) return false;
    value = static_cast<int>(n);
    return true;
}

int clampSelection(int selection) { return std::clamp(selection, 1, kCommandSlots); }

void readOptionsFile(const std::string& workDir, CommandSlots& commands) {
    commands = CommandSlots{};
    LineReader r;
    if (dosOpenRead(workDir + std::string(kOptionsFileName), r.handle) != 0) return;
    std::string line;
    if (r.readLine(kNumberLineLength, line) && !parseWholeNumber(line, commands.selection)) commands.selection = 1;
    for (int n = 0; n < kCommandSlots && r.readLine(kCommandLength, line); ++n) commands.slot[n] = line;
    dosClose(r.handle);
}

int savedNumber(const CommandSlots& commands, int selected) {
    int number = selected;
    for (int n = 1; n < selected && n <= kCommandSlots; ++n)
        if (commands.slot[n - 1].empty()) --number;
    return std::max(number, 1);
}

SaveResult saveOptionsFile(const std::string& workDir, const CommandSlots& commands, int selected) {
    std::string text = std::to_string(savedNumber(commands, selected)) + "\r\n";
    for (const std::string& command : commands.slot)
        if (!command.empty()) text += command + "\r\n";
    DosHandle h = kNoHandle;
    if (dosCreate(workDir + std::string(kOptionsFileName), h) != 0) return SaveResult::NotCreated;
    bool written = dosWrite(h, text.data(), text.size()) == 0;
    written = dosClose(h) == 0 && written;
    return written ? SaveResult::Saved : SaveResult::NotWritten;
}

}  // namespace vantor
