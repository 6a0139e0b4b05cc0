#include "generator/flow/template_reader.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dos_files.h"
#include "platform/machine.h"
#include "platform/text.h"

namespace vantor {

namespace {

constexpr char kCtrlZ = 26;
constexpr int kBarWidth = 50;
constexpr int kBarColumn = 3;
constexpr int kLabelLength = 23;
constexpr int kBarLength = kLabelLength + kBarWidth;
constexpr std::uint8_t kBarAttr = 15;
constexpr unsigned char kShadeFull = 177;
constexpr unsigned char kShadeEmpty = 176;

// Cells of the bar as they stand in video memory: character, attribute.
template <int N>
struct BarCells {
    std::uint8_t bytes[2 * N];
};

constexpr BarCells<kLabelLength> labelCells(const char* text) {
    BarCells<kLabelLength> c{};
    for (int i = 0; i < kLabelLength; ++i) {
        c.bytes[2 * i] = static_cast<std::uint8_t>(text[i]);
        c.bytes[2 * i + 1] = kBarAttr;
    }
    return c;
}

constexpr BarCells<kLabelLength> kMainLabel = labelCells("    Main TPL position: ");
constexpr BarCells<kLabelLength> kIncludedLabel = labelCells("Included TPL position: ");

// kBarWidth full cells, then as many empty ones: any bar is one stretch of it.
constexpr BarCells<2 * kBarWidth> fullThenEmpty() {
    BarCells<2 * kBarWidth> c{};
    for (int i = 0; i < 2 * kBarWidth; ++i) {
        c.bytes[2 * i] = i < kBarWidth ? kShadeFull : kShadeEmpty;
        c.bytes[2 * i + 1] = kBarAttr;
    }
    return c;
}

constexpr BarCells<2 * kBarWidth> kFullThenEmpty = fullThenEmpty();

std::int64_t dataSize(const TemplateReader& r) { return r.file->length; }

// The byte at pos of a windowed file outside its window: read on its own.
char lonelyByte(ReaderFile& f, std::int64_t pos) {
    char c = 0;
    std::int64_t at = 0;
    std::size_t got = 0;
    if (dosSeek(f.handle, pos, 0, at) != 0 || dosRead(f.handle, &c, 1, got) != 0 || got != 1) return 0;
    return c;
}

char byteAt(ReaderFile& f, std::int64_t pos) {
    const std::int64_t i = pos - f.windowStart;
    if (i >= 0 && i < static_cast<std::int64_t>(f.data.size())) return f.data[static_cast<std::size_t>(i)];
    return f.whole ? 0 : lonelyByte(f, pos);
}

// One more block of the layout, as the reads of 2046 bytes would bring it: one byte more when a
// block would end with a CR and the file goes on, so that a CR LF pair never straddles two blocks.
// A full block that reaches the end of the file is followed by an empty last block.
void extendLayout(ReaderFile& f) {
    if (f.layoutDone) return;
    const std::int64_t start = f.blockStarts.back();
    std::int64_t take = std::min<std::int64_t>(kReaderBlockBytes, f.length - start);
    bool last = take < static_cast<std::int64_t>(kReaderBlockBytes);
    if (!last && byteAt(f, start + take - 1) == '\r') {
        if (start + take < f.length)
            ++take;
        else
            last = true;
    }
    f.blockStarts.push_back(start + take);
    f.layoutDone = last;
}

std::uint32_t knownBlocks(const ReaderFile& f) { return static_cast<std::uint32_t>(f.blockStarts.size() - 1); }

// Lays the blocks out up to block b (1-based) where the file has one; the number of the block that
// can be used for b.
std::uint32_t layOutTo(ReaderFile& f, std::uint32_t b) {
    while (knownBlocks(f) < b && !f.layoutDone) extendLayout(f);
    return std::min(b, knownBlocks(f));
}

bool isLastBlock(const ReaderFile& f, std::uint32_t b) { return f.layoutDone && b == knownBlocks(f); }

// File offset just past the data of block b (1-based).
std::int64_t blockEnd(TemplateReader& r, std::uint32_t b) {
    layOutTo(*r.file, b);
    return r.file->blockStarts[std::min(b, knownBlocks(*r.file))];
}

void setBlock(TemplateReader& r, std::uint32_t b) {
    ReaderFile& f = *r.file;
    b = std::max<std::uint32_t>(layOutTo(f, b), 1);
    r.block = b;
    r.blockOffset = f.blockStarts[b - 1];
    r.endIndex = static_cast<std::uint32_t>(f.blockStarts[b] - f.blockStarts[b - 1] + 1);
    r.lastBlock = isLastBlock(f, b);
}

// The block that holds offset, from block b on; a position at a block's end stays in that block.
std::uint32_t blockHolding(TemplateReader& r, std::uint32_t b, std::int64_t offset) {
    b = std::max<std::uint32_t>(b, 1);
    while (!isLastBlock(*r.file, b) && blockEnd(r, b) < offset) ++b;
    return b;
}

void layOutWhole(ReaderFile& f) {
    f.blockStarts.assign(1, 0);
    f.layoutDone = false;
    while (!f.layoutDone) extendLayout(f);
}

int readWhole(const std::string& host, ReaderFile& f) {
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
    f.length = static_cast<std::int64_t>(f.data.size());
    f.whole = true;
    f.windowStart = 0;
    layOutWhole(f);
    return 0;
}

// Moves the window of a large file so that it holds [offset, offset + need) where the file has it.
// A little is kept before offset, since stepBack and short loops go back.
void loadWindow(TemplateReader& r, ReaderFile& f, std::int64_t offset) {
    // A window always has room for a whole line behind what it keeps.
    const std::int64_t window = std::max<std::int64_t>(static_cast<std::int64_t>(r.windowBytes), 1024);
    const std::int64_t keepBehind = std::min<std::int64_t>(4096, window / 2);
    f.windowStart = std::max<std::int64_t>(0, offset - keepBehind);
    const std::int64_t want = std::min<std::int64_t>(window, f.length - f.windowStart);
    f.data.resize(static_cast<std::size_t>(std::max<std::int64_t>(want, 0)));
    std::int64_t at = 0;
    std::size_t have = 0;
    if (dosSeek(f.handle, f.windowStart, 0, at) == 0) {
        while (have < f.data.size()) {
            std::size_t got = 0;
            if (dosRead(f.handle, f.data.data() + have, f.data.size() - have, got) != 0 || got == 0) break;
            have += got;
        }
    }
    if (have < f.data.size()) {
        // The file got shorter while it was read: what came is all there is.
        f.data.resize(have);
        f.length = f.windowStart + static_cast<std::int64_t>(have);
        while (f.blockStarts.size() > 1 && f.blockStarts.back() > f.length) f.blockStarts.pop_back();
        if (f.blockStarts.back() < f.length) f.blockStarts.push_back(f.length);
        f.layoutDone = true;
    }
}

// Pointer to the data at offset, with min(need, what is left) bytes behind it in memory.
const char* bytesAt(TemplateReader& r, std::int64_t offset, std::int64_t need) {
    ReaderFile& f = *r.file;
    if (!f.whole) {
        const std::int64_t end = std::min(offset + need, f.length);
        if (offset < f.windowStart || end > f.windowStart + static_cast<std::int64_t>(f.data.size()))
            loadWindow(r, f, offset);
    }
    return f.data.data() + (offset - f.windowStart);
}

int openWindowed(TemplateReader& r, const std::string& host, std::int64_t size) {
    ReaderFile& f = r.windowed;
    if (f.handle != kNoHandle) dosClose(f.handle);
    f.handle = kNoHandle;
    if (int err = dosOpenRead(host, f.handle)) {
        f.handle = kNoHandle;
        return err;
    }
    f.hostName = host;
    f.size = size;
    f.whole = false;
    f.generation = 0;  // a window's lines are never prepared
    // Ctrl-Z ends the text only at the very end of the file.
    std::int64_t length = size;
    char tail[4096];
    while (length > 0) {
        const std::int64_t from = std::max<std::int64_t>(0, length - static_cast<std::int64_t>(sizeof tail));
        std::int64_t at = 0;
        std::size_t got = 0;
        if (dosSeek(f.handle, from, 0, at) != 0 || dosRead(f.handle, tail, length - from, got) != 0) break;
        std::int64_t n = static_cast<std::int64_t>(got);
        while (n > 0 && tail[n - 1] == kCtrlZ) --n;
        if (n > 0 || got == 0) {
            length = from + n;
            break;
        }
        length = from;
    }
    f.length = length;
    f.data.clear();
    f.windowStart = 0;
    f.blockStarts.assign(1, 0);
    f.layoutDone = false;
    loadWindow(r, f, 0);
    return 0;
}

// The bar's value at the reader's position.
std::uint16_t barValue(const TemplateReader& r) {
    const std::uint32_t pos = static_cast<std::uint32_t>(r.offset - r.blockOffset + 1);
    std::uint32_t value = r.progressStep * (r.block > 0 ? r.block - 1 : 0);
    if (r.progressStep != 0) value += r.endIndex >= r.progressStep ? pos / (r.endIndex / r.progressStep) : pos;
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(value, kBarWidth));
}

// After every move: the bar is drawn when the screen is to be seen (showProgressBar), from the
// position then, which is the one this move leaves.
inline void noteBarMove(TemplateReader& r) {
    r.barDue = true;
    r.barLabel = r.label;
}

std::int64_t stampOf(const struct stat& s) { return nanoseconds(s.st_mtim); }

// A copy of a file changed shortly before it was read is not taken again (see settledAt).
bool stillValid(const ReaderFile& f, const struct stat& st) {
    return f.size == st.st_size && f.stamp == stampOf(st) && settledAt(f.stamp, f.readAt);
}

}  // namespace

void noteFilesMayHaveChanged(TemplateReader& r) { ++r.fileChanges; }

int openReader(TemplateReader& r, std::string_view name) {
    closeReader(r);
    r.lastPrepared = -1;
    r.fileName = cutText(name, 80);
    ReaderFile* entry = nullptr;
    struct stat st {};
    bool trusted = false;
    const std::int64_t now = monotonicNow();
    // A file opened by this name before and unchanged on disk since is taken as it was read,
    // without resolving the name again (includes come back to the same files many times).
    for (ReaderFile& f : r.cache) {
        if (f.hostName.empty() || f.givenName != r.fileName) continue;
        // (This program's own changes are counted by noteFilesMayHaveChanged.)
        if (stillTrusted(f.trust, r.fileChanges, now)) {
            entry = &f;
            trusted = true;
            break;
        }
        if (::stat(f.hostName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && stillValid(f, st)) {
            entry = &f;
            break;
        }
    }
    if (!entry) {
        std::string host;
        if (int err = hostPath(r.fileName, host)) return err;
        if (::stat(host.c_str(), &st) != 0) return dosErrorFromErrno(errno);
        if (S_ISDIR(st.st_mode)) return doserr::AccessDenied;
        if (static_cast<std::uint64_t>(st.st_size) > r.windowBytes) {
            if (int err = openWindowed(r, host, st.st_size)) return err;
            entry = &r.windowed;
        } else {
            entry = &r.cache[0];
            for (ReaderFile& f : r.cache)
                if (f.lastUse < entry->lastUse) entry = &f;
            entry->hostName.clear();
            entry->generation = 0;
            entry->readAt = fileClockNow();
            if (int err = readWhole(host, *entry)) return err;
            entry->generation = ++r.readings;
            entry->hostName = host;
            entry->givenName = r.fileName;
        }
    }
    if (!trusted) {
        entry->stamp = stampOf(st);
        // A copy that is not taken again as it is (see stillValid) is not trusted either.
        entry->trust = FileTrust{stillValid(*entry, st) ? now : now - kFileTrustedFor, r.fileChanges};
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
    return 0;
}

void loadBlock(TemplateReader& r) {
    r.lastPrepared = -1;
    if (!r.file) return;
    setBlock(r, 1);
    r.offset = 0;
    r.barWhole = true;  // a new file's bar is drawn whole, label and all
    noteBarMove(r);
}

namespace {

// The mark of a line that begins at from, the next byte to deliver.
void markLineStart(TemplateReader& r, std::int64_t from) {
    const std::vector<std::int64_t>& starts = r.file->blockStarts;
    const std::int64_t currentEnd = r.block < starts.size() ? starts[r.block] : blockEnd(r, r.block);
    if (from == currentEnd && !r.lastBlock)
        r.lineStart = ReaderMark{r.block + 1, 1, blockEnd(r, r.block)};
    else
        r.lineStart = ReaderMark{r.block, static_cast<std::uint32_t>(from - r.blockOffset + 1), r.blockOffset};
}

// The block the emulated buffer holds once a line that ended with its CR LF (or was cut at 255
// characters) has been delivered up to r.offset: the line ran on through the blocks it needed and
// stops in the one whose data it ended at.
void followLine(TemplateReader& r) {
    const std::vector<std::int64_t>& starts = r.file->blockStarts;
    // (A line that starts and ends within the current block, the usual one, keeps it.)
    if (r.lineStart.block != r.block || r.block >= starts.size() || r.offset > starts[r.block]) {
        const std::uint32_t b = blockHolding(r, r.lineStart.block, r.offset);
        if (b != r.block) setBlock(r, b);
    }
}

}  // namespace

namespace {

// The line at r.offset searched for in the data (see readLine); kept in slot when it is the usual one.
void searchLine(TemplateReader& r, std::string& dest, int slot) {
    const std::int64_t from = r.offset;
    const ReaderFile& f = *r.file;
    const bool preparing = r.prepareLines && f.generation != 0;
    const std::uint32_t blockBefore = r.block;
    markLineStart(r, from);

    // Only CR LF ends a line; a CR right after the 255th character still ends it.
    const std::int64_t avail = dataSize(r) - from;
    const std::int64_t look = std::min<std::int64_t>(avail, kMaxLineLength + 2);
    const char* const start = bytesAt(r, from, look);
    const char* const end = start + look;
    const char* p = start;
    const char* const stop = start + std::min<std::int64_t>(avail, kMaxLineLength + 1);
    std::int64_t len = std::min<std::int64_t>(avail, kMaxLineLength);
    bool crlf = false;
    while (p < stop) {
        const char* cr;
#if defined(__SSE2__)
        // Sixteen bytes at a time while that many are in memory (a line is mostly short: a call
        // would cost more than the search).
        if (end - p >= 16) {
            const auto m = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('\r'))));
            if (m == 0) {
                p += 16;
                continue;
            }
            cr = p + __builtin_ctz(m);
            if (cr >= stop) break;
        } else
#endif
        {
            cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
            if (!cr) break;
        }
        if (cr + 1 < end && cr[1] == '\n') {
            len = cr - start;
            crlf = true;
            break;
        }
        p = cr + 1;
    }
    dest.assign(start, static_cast<std::size_t>(len));
    r.offset = from + len + (crlf ? 2 : 0);
    r.lineEndedByCrLf = crlf;

    // The end of the file is found in the last block.
    if (!crlf && len < static_cast<std::int64_t>(kMaxLineLength))
        setBlock(r, UINT32_MAX);
    else
        followLine(r);
    noteBarMove(r);
    // Only the usual line is kept: ended by CR LF within the block it starts in, its mark in that
    // block (not the first byte of the next one).
    if (preparing && crlf && r.block == blockBefore && r.lineStart.block == blockBefore &&
        r.lineStart.blockOffset == r.blockOffset) {
        // The line goes to the first of its two slots and what that held moves to the other one,
        // so that two lines that share a slot (a loop's, or an include file's and its includer's)
        // both stay.
        PreparedLine& p = r.prepared[slot];
        if (p.generation != 0) r.prepared[slot ^ kOtherPreparedSlot] = p;
        p.generation = f.generation;
        p.offset = from;
        p.block = blockBefore;
        p.length = static_cast<std::uint16_t>(len);
        p.again = false;
        p.plan.known = false;
        r.lastPrepared = slot;
    }
}

}  // namespace

void readLineSearched(TemplateReader& r, std::string& dest) {
    r.lastPrepared = -1;
    if (!r.file || r.block == 0) {
        dest.clear();
        r.lineEndedByCrLf = false;
        return;
    }
    searchLine(r, dest, preparedSlot(r.offset));
}

std::string_view bytesAhead(const TemplateReader& r) {
    if (!r.file || r.block == 0 || !r.lookAhead) return {};
    const ReaderFile& f = *r.file;
    const std::int64_t at = r.offset - f.windowStart;
    if (at < 0 || at > static_cast<std::int64_t>(f.data.size())) return {};
    return std::string_view(f.data).substr(static_cast<std::size_t>(at));
}

void takeLines(TemplateReader& r, std::int64_t lastStart, std::int64_t to) {
    r.lastPrepared = -1;
    if (!r.file || r.block == 0) return;
    // Where every line but the last ends, the blocks stand as if those lines had been one line:
    // both ways the block is the first from the first line's on whose data reaches that far.
    if (lastStart > r.offset) {
        markLineStart(r, r.offset);
        r.offset = lastStart;
        followLine(r);
    }
    markLineStart(r, lastStart);
    r.offset = to;
    followLine(r);
    r.lineEndedByCrLf = true;
    noteBarMove(r);
}

void seek(TemplateReader& r, const ReaderMark& mark, bool /*direct*/) {
    r.lastPrepared = -1;
    if (!r.file) return;
    if (r.quickSeeks && mark.block == r.block && r.block != 0 && r.file->whole) {
        // Back to a mark in the block held (a loop's start, mostly): the byte lies in it when it
        // is no further than the block's end, and a whole file's layout never changes, so the
        // block stands as it is.
        const std::int64_t off = r.blockOffset + static_cast<std::int64_t>(mark.position) - 1;
        if (off >= 0 && off <= r.file->blockStarts[r.block]) {
            r.offset = off;
            noteBarMove(r);
            return;
        }
    }
    // Every block up to the mark has been laid out while it was read, so the block number alone
    // finds the byte; the direct form costs no more here.
    std::uint32_t b = std::max<std::uint32_t>(layOutTo(*r.file, std::max<std::uint32_t>(mark.block, 1)), 1);
    std::int64_t off = r.file->blockStarts[b - 1] + static_cast<std::int64_t>(mark.position) - 1;
    off = std::clamp<std::int64_t>(off, 0, dataSize(r));
    setBlock(r, blockHolding(r, b, off));
    r.offset = off;
    noteBarMove(r);
}

void closeReader(TemplateReader& r) {
    r.lastPrepared = -1;
    // The bar keeps what the file's last move left, to be drawn when it is due.
    if (r.barDue && r.file && r.block > 0) r.progressValue = barValue(r);
    if (r.windowed.handle != kNoHandle) {
        dosClose(r.windowed.handle);
        r.windowed.handle = kNoHandle;
        r.windowed.hostName.clear();
    }
    r.isOpen = false;
    r.file = nullptr;
    r.block = 0;
}

void stepBack(TemplateReader& r, int n) {
    r.lastPrepared = -1;
    if (!r.file || r.block == 0) return;
    const std::int64_t back = std::max(0, std::min(n, 255) - (r.lineEndedByCrLf ? 0 : 2));
    r.offset = std::max<std::int64_t>(0, r.offset - back);
    std::uint32_t b = r.block;
    while (b > 1 && r.offset < r.file->blockStarts[b - 1]) --b;
    if (b != r.block) setBlock(r, b);
    noteBarMove(r);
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

void showProgressBar(TemplateReader& r) {
    if (!r.barDue) return;
    r.barDue = false;
    if (r.file && r.block > 0) r.progressValue = barValue(r);
    const bool whole = r.barWhole || !r.shownAny || r.barLabel != r.shownLabel;
    r.barWhole = false;
    if (!whole && r.progressValue == r.shownValue) return;
    // Only the cells that change are written: in a loop the bar goes back and forth.
    int from = 0, to = kBarLength;
    if (!whole) {
        from = kLabelLength + std::min(r.progressValue, r.shownValue);
        to = kLabelLength + std::max(r.progressValue, r.shownValue);
    }
    r.shownAny = true;
    r.shownValue = r.progressValue;
    r.shownLabel = r.barLabel;
    if (!r.machine) return;
    std::uint8_t* const cells = &r.machine->charAt(kBarColumn, kScreenRows);
    if (from < kLabelLength) {
        const BarCells<kLabelLength>& label = r.barLabel == BarLabel::Included ? kIncludedLabel : kMainLabel;
        std::memcpy(cells + 2 * from, label.bytes + 2 * from, 2 * static_cast<std::size_t>(kLabelLength - from));
        from = kLabelLength;
    }
    // Bar cell j is full when j < value: it is cell kBarWidth - value + j of the full-then-empty run.
    const int j = from - kLabelLength;
    std::memcpy(cells + 2 * from, kFullThenEmpty.bytes + 2 * (kBarWidth - r.progressValue + j),
                2 * static_cast<std::size_t>(to - from));
    r.machine->changed();
}

}  // namespace vantor
