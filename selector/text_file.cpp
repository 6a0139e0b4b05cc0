#include "selector/text_file.h"

#include "platform/text.h"

namespace vantor {

namespace {

constexpr std::size_t kChunk = 4096;
constexpr char kCtrlZ = 0x1A;

// Makes sure at least one byte is buffered unless the text has ended.
void fill(TextFileReader& r) {
    if (r.pos < r.buffer.size() || r.atEnd) return;
    r.buffer.resize(kChunk);
    r.pos = 0;
    std::size_t got = 0;
    int err = dosRead(r.handle, r.buffer.data(), kChunk, got);
    r.buffer.resize(err == 0 ? got : 0);
    if (err != 0) r.error = err;
    if (err != 0 || got == 0) r.atEnd = true;
}

}  // namespace

int openTextFile(TextFileReader& r, std::string_view path) {
    r = TextFileReader{};
    int err = dosOpenRead(path, r.handle);
    if (err != 0) r.handle = kNoHandle;
    return err;
}

void closeTextFile(TextFileReader& r) {
    if (r.handle != kNoHandle) dosClose(r.handle);
    r.handle = kNoHandle;
    r.atEnd = true;
}

bool textFileAtEnd(TextFileReader& r) {
    fill(r);
    if (r.pos < r.buffer.size() && r.buffer[r.pos] == kCtrlZ) {
        r.atEnd = true;
        r.buffer.clear();
        r.pos = 0;
    }
    return r.pos >= r.buffer.size() && r.atEnd;
}

bool readTextLine(TextFileReader& r, std::string& line, std::size_t maxLength) {
    line.clear();
    while (!textFileAtEnd(r)) {
        char c = r.buffer[r.pos++];
        if (c == '\n') break;
        if (c == '\r') {
            if (!textFileAtEnd(r) && r.buffer[r.pos] == '\n') ++r.pos;
            break;
        }
        // The rest of a long line is read and dropped so that the next line starts right.
        if (line.size() < maxLength) line.push_back(c);
    }
    cutTo(line, maxLength);
    return r.error == 0;
}

}  // namespace vantor
