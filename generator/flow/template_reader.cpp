#include "generator/flow/template_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace vantor {

namespace {

constexpr char kCtrlZ = 26;
constexpr int kBarWidth = 50;
constexpr int kBarColumn = 3;
constexpr int kBarLength = 73;  // label of 23 characters and the 50 cells of the bar
constexpr std::uint8_t kBarAttr = 15;
constexpr unsigned char kShadeFull = 177;
constexpr unsigned char kShadeEmpty = 176;

const char* labelText(BarLabel l) {
    return l == BarLabel::Included ? "Included TPL position: " : "    Main TPL position: ";
}

std::int64_t dataSize(const TemplateReader& r) { return static_cast<std::int64_t>(r.file->data.size()); }
std::uint32_t blockCount(const TemplateReader& r) {
    return static_cast<std::uint32_t>(r.file->blockStarts.size() - 1);
}
// File offset just past the data of block b (1-based).
std::int64_t blockEnd(const TemplateReader& r, std::uint32_t b) { return r.file->blockStarts[b]; }

void setBlock(TemplateReader& r, std::uint32_t b) {
    const auto& starts = r.file->blockStarts;
    r.block = b;
    r.blockOffset = starts[b - 1];
    r.endIndex = static_cast<std::uint32_t>(starts[b] - starts[b - 1] + 1);
    r.lastBlock = b == blockCount(r);
}

// The blocks as the reads of 2046 bytes would bring them: one byte more when a block would end
// with a CR and the file goes on, so that a CR LF pair never straddles two blocks. A read of a
// full block that reaches the end of the file is followed by an empty last block.
void layOutBlocks(ReaderFile& f) {
    f.blockStarts.clear();
    const std::int64_t size = static_cast<std::int64_t>(f.data.size());
    std::int64_t off = 0;
    for (;;) {
        f.blockStarts.push_back(off);
        std::int64_t take = std::min<std::int64_t>(kReaderBlockBytes, size - off);
        bool last = take < static_cast<std::int64_t>(kReaderBlockBytes);
        if (!last && f.data[off + take - 1] == '\r') {
            if (off + take < size)
                ++take;
            else
                last = true;
        }
        off += take;
        if (last) break;
    }
    f.blockStarts.push_back(size);
}

int readFileInto(const std::string& host, ReaderFile& f) {
    DosHandle h = kNoHandle;
    if (int err = dosOpenRead(host, h)) return err;
    std::int64_t size = 0;
    int err = dosSeek(h, 0, 2, size);
    std::int64_t pos = 0;
    if (!err) err = dosSeek(h, 0, 0, pos);
    if (err) {
        dosClose(h);
        return err;
    }
    f.data.resize(static_cast<std::size_t>(size));
    std::size_t have = 0;
    while (have < f.data.size()) {
        std::size_t got = 0;
        err = dosRead(h, f.data.data() + have, f.data.size() - have, got);
        // A short read is the end of the file; an error ends what we take, as the reader reports none.
        if (err || got == 0) break;
        have += got;
    }
    dosClose(h);
    f.data.resize(have);
    f.size = size;
    // Ctrl-Z ends the text only at the very end of the file; inside it is an ordinary character.
    while (!f.data.empty() && f.data.back() == kCtrlZ) f.data.pop_back();
    layOutBlocks(f);
    return 0;
}

void drawBar(TemplateReader& r) {
    const std::uint32_t pos = static_cast<std::uint32_t>(r.offset - r.blockOffset + 1);
    std::uint32_t value = r.progressStep * (r.block > 0 ? r.block - 1 : 0);
    if (r.progressStep != 0) {
        if (r.endIndex >= r.progressStep)
            value += pos / (r.endIndex / r.progressStep);
        else
            value += pos;
    }
    r.progressValue = static_cast<std::uint16_t>(std::min<std::uint32_t>(value, kBarWidth));
    if (r.shownAny && r.progressValue == r.shownValue && r.label == r.shownLabel) return;
    r.shownAny = true;
    r.shownValue = r.progressValue;
    r.shownLabel = r.label;
    if (!r.machine) return;
    const std::string text = progressBarText(r);
    for (int i = 0; i < kBarLength; ++i) {
        r.machine->charAt(kBarColumn + i, kScreenRows) = static_cast<std::uint8_t>(text[i]);
        r.machine->attrAt(kBarColumn + i, kScreenRows) = kBarAttr;
    }
    r.machine->changed();
}

}  // namespace

std::string progressBarText(const TemplateReader& r) {
    std::string s = labelText(r.label);
    s.append(r.progressValue, static_cast<char>(kShadeFull));
    s.append(kBarLength - s.size(), static_cast<char>(kShadeEmpty));
    return s;
}

int openReader(TemplateReader& r, std::string_view name) {
    r.isOpen = false;
    r.file = nullptr;
    r.fileName = cutText(name, 80);
    std::string host;
    if (int err = hostPath(r.fileName, host)) return err;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return dosErrorFromErrno(errno);
    if (S_ISDIR(st.st_mode)) return doserr::AccessDenied;
    const std::int64_t stamp = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;

    // A file read before and unchanged on disk since is taken as it was read.
    ReaderFile* entry = nullptr;
    for (ReaderFile& f : r.cache)
        if (!f.hostName.empty() && f.hostName == host && f.size == st.st_size && f.stamp == stamp) entry = &f;
    if (!entry) {
        entry = &r.cache[0];
        for (ReaderFile& f : r.cache)
            if (f.lastUse < entry->lastUse) entry = &f;
        entry->hostName.clear();
        if (int err = readFileInto(host, *entry)) return err;
        entry->hostName = host;
        entry->stamp = stamp;
    }
    entry->lastUse = ++r.useCounter;
    r.file = entry;
    r.isOpen = true;

    r.block = 0;
    r.blockOffset = 0;
    r.endIndex = 1;
    r.lastBlock = false;
    r.offset = 0;
    r.lineEndedByCrLf = false;
    r.atEndFlag = false;
    r.lineStart = ReaderMark{};
    r.progressStep = static_cast<std::uint16_t>(kBarWidth / (entry->size / 2048 + 1));
    r.progressValue = 0;
    r.shownValue = 0;
    r.shownAny = false;
    return 0;
}

void loadBlock(TemplateReader& r) {
    if (!r.file) return;
    setBlock(r, 1);
    r.offset = 0;
    drawBar(r);
}

void readLine(TemplateReader& r, std::string& dest) {
    dest.clear();
    if (!r.file || r.block == 0) {
        r.lineEndedByCrLf = false;
        return;
    }
    const char* data = r.file->data.data();
    const std::int64_t size = dataSize(r);
    const std::int64_t from = r.offset;

    if (from == blockEnd(r, r.block) && !r.lastBlock)
        r.lineStart = ReaderMark{r.block + 1, 1, blockEnd(r, r.block)};
    else
        r.lineStart = ReaderMark{r.block, static_cast<std::uint32_t>(from - r.blockOffset + 1), r.blockOffset};

    // Only CR LF ends a line; a CR right after the 255th character still ends it.
    const std::int64_t avail = size - from;
    const std::int64_t take = std::min<std::int64_t>(avail, kMaxLineLength);
    const std::int64_t scan = std::min<std::int64_t>(avail, kMaxLineLength + 1);
    std::int64_t len = take;
    bool crlf = false;
    const char* p = data + from;
    const char* stop = p + scan;
    while (p < stop) {
        const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
        if (!cr) break;
        if (cr + 1 < data + size && cr[1] == '\n') {
            len = cr - (data + from);
            crlf = true;
            break;
        }
        p = cr + 1;
    }
    dest.assign(data + from, static_cast<std::size_t>(len));
    r.offset = from + len + (crlf ? 2 : 0);
    r.lineEndedByCrLf = crlf;

    // The block the emulated buffer would hold now: the line ran on through the blocks it needed
    // and stops in the one whose data it ended at; the end of the file is found in the last block.
    if (!crlf && len < static_cast<std::int64_t>(kMaxLineLength)) {
        setBlock(r, blockCount(r));
    } else {
        std::uint32_t b = std::max<std::uint32_t>(r.lineStart.block, 1);
        while (b < blockCount(r) && blockEnd(r, b) < r.offset) ++b;
        if (b != r.block) setBlock(r, b);
    }
    drawBar(r);
}

bool atEnd(TemplateReader& r) {
    // The end of the data is the end, even when the emulated buffer holds a full block whose
    // following block would be empty: a block boundary must not add a line.
    r.atEndFlag = !r.file || r.offset >= dataSize(r);
    return r.atEndFlag;
}

void seek(TemplateReader& r, const ReaderMark& mark, bool /*direct*/) {
    if (!r.file) return;
    const std::uint32_t count = blockCount(r);
    std::uint32_t b = std::clamp<std::uint32_t>(mark.block, 1, count);
    std::int64_t off = r.file->blockStarts[b - 1] + static_cast<std::int64_t>(mark.position) - 1;
    off = std::clamp<std::int64_t>(off, 0, dataSize(r));
    while (b < count && blockEnd(r, b) < off) ++b;
    setBlock(r, b);
    r.offset = off;
    drawBar(r);
}

void closeReader(TemplateReader& r) {
    r.isOpen = false;
    r.file = nullptr;
    r.block = 0;
}

void stepBack(TemplateReader& r, int n) {
    if (!r.file || r.block == 0) return;
    const std::int64_t back = std::max(0, std::min(n, 255) - (r.lineEndedByCrLf ? 0 : 2));
    r.offset = std::max<std::int64_t>(0, r.offset - back);
    std::uint32_t b = r.block;
    while (b > 1 && r.offset < r.file->blockStarts[b - 1]) --b;
    if (b != r.block) setBlock(r, b);
    drawBar(r);
}

ReaderMark currentMark(const TemplateReader& r) {
    return ReaderMark{std::max<std::uint32_t>(r.block, 1), static_cast<std::uint32_t>(r.offset - r.blockOffset + 1),
                      r.blockOffset};
}

ReaderMark lineStartMark(const TemplateReader& r, int offset) {
    ReaderMark m = r.lineStart;
    m.position += static_cast<std::uint32_t>(std::max(offset, 0));
    return m;
}

}  // namespace vantor
