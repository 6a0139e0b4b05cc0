/*
 * Turns the machine's video memory, two bytes a cell with the character first and the attribute
 * second, into text, and appends such frames to a log file. openScreenLog must have succeeded
 * before writeScreenFrame writes anything; the attrs choice made there is kept in the log and
 * decides for each later frame whether the attributes follow the text.
 */
#include "platform/screen_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/cp437.h"
#include "platform/host_lookup.h"

namespace vantor {

std::string screenRowText(const Machine& m, int row, int fromCol, int toCol) {
    std::string s;
    if (row < 1 || row > kScreenRows) return s;
    // Rows and columns count from 1 and columns outside the screen are cut off, not refused. With
    // 80 columns, row 2 column 1 is cell 80, so its character is at byte 160.
    for (int col = std::max(fromCol, 1); col <= std::min(toCol, kScreenCols); ++col)
        s += static_cast<char>(m.video[((row - 1) * kScreenCols + col - 1) * 2]);
    return s;
}

std::string cursorText(const Machine& m) {
    return "cursor " + std::to_string(m.cursor.col) + "," + std::to_string(m.cursor.row) +
           (m.cursor.visible() ? " on" : " off");
}

std::string formatScreenFrame(const Machine& m, const std::string& header, bool attrs) {
    std::string out = header;
    out += '\n';
    for (int row = 0; row < kScreenRows; ++row) {
        const std::uint8_t* cells = m.video + row * kScreenCols * 2;
        // Only the character byte counts, so trailing blanks on a coloured background go as well;
        // the attribute part still shows them.
        int used = kScreenCols;
        while (used > 0 && (cells[(used - 1) * 2] == ' ' || cells[(used - 1) * 2] == 0)) --used;
        for (int col = 0; col < used; ++col) appendCp437Utf8(out, cells[col * 2]);
        out += '\n';
    }
    if (attrs) {
        static const char kHex[] = "0123456789ABCDEF";
        out += "--- attrs\n";
        for (int row = 0; row < kScreenRows; ++row) {
            const std::uint8_t* cells = m.video + row * kScreenCols * 2;
            for (int col = 0; col < kScreenCols; ++col) {
                // High half first: attribute 1Fh gives "1F".
                out += kHex[cells[col * 2 + 1] >> 4];
                out += kHex[cells[col * 2 + 1] & 0x0F];
            }
            out += '\n';
        }
    }
    return out;
}

ScreenLog::~ScreenLog() {
    if (file) std::fclose(file);
}

bool openScreenLog(ScreenLog& log, const std::string& path, bool attrs, std::string& error) {
    // An open log is closed first, so a log can be opened again without leaking the file. If the
    // new one fails, file is null and later frames are skipped.
    if (log.file) std::fclose(log.file);
    log.attrs = attrs;
    noteHostNamesMayHaveChanged();  // (the file may be new)
    log.file = std::fopen(path.c_str(), "wb");
    if (!log.file) {
        error = "cannot create screen log " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void writeScreenFrame(ScreenLog& log, const Machine& m, const std::string& header) {
    if (!log.file) return;
    std::string frame = formatScreenFrame(m, header, log.attrs);
    std::fwrite(frame.data(), 1, frame.size(), log.file);
    std::fflush(log.file);
}

}  // namespace vantor
