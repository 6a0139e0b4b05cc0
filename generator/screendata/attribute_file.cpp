#include "generator/screendata/attribute_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <ctime>

#include "platform/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantor {

namespace {

// Back to the start state without copying a fresh record's buffer in.
void resetTextLines(TextLines& t) {
    t.handle = kNoHandle;
    t.memory = {};
    t.memoryTaken = false;
    t.data = nullptr;
    t.pos = t.len = 0;
    t.ended = false;
    t.error = 0;
    t.sizeLeft = 0;
}

}  // namespace

void textLinesOf(TextLines& t, std::string_view text) {
    resetTextLines(t);
    t.memory = text;
}

int openTextLines(TextLines& t, std::string_view path) {
    resetTextLines(t);
    int err = dosOpenRead(path, t.handle);
    if (err != 0) t.handle = kNoHandle;
    return err;
}

void closeTextLines(TextLines& t) {
    if (t.handle != kNoHandle) dosClose(t.handle);
    t.handle = kNoHandle;
}

std::size_t readUpTo(DosHandle h, void* buf, std::size_t n) {
    std::size_t total = 0;
    while (total < n) {
        std::size_t got = 0;
        if (dosRead(h, static_cast<char*>(buf) + total, n - total, got) != 0 || got == 0) break;
        total += got;
    }
    return total;
}

namespace {

// Makes at least one character available; false at the end of the text. A Ctrl-Z cuts the data
// where it stands, so that the line scan only looks for line ends.
bool fill(TextLines& t) {
    if (t.pos < t.len) return true;
    if (t.ended) return false;
    t.pos = 0;
    t.len = 0;
    if (t.handle == kNoHandle) {
        if (!t.memoryTaken) {
            t.memoryTaken = true;
            t.data = t.memory.data();
            t.len = t.memory.size();
        }
    } else {
        t.data = t.buf;
        std::size_t got = 0;
        const std::size_t ask = t.sizeLeft > 0 && t.sizeLeft < sizeof t.buf ? t.sizeLeft : sizeof t.buf;
        t.error = dosRead(t.handle, t.buf, ask, got);
        t.len = t.error == 0 ? got : 0;
        t.sizeLeft = t.sizeLeft > got ? t.sizeLeft - got : 0;
    }
    if (const void* z = t.len ? std::memchr(t.data, kCtrlZ, t.len) : nullptr) {
        t.len = std::size_t(static_cast<const char*>(z) - t.data);
        t.ended = true;  // nothing after this load
    }
    if (t.len == 0) t.ended = true;
    return t.len > 0;
}

}  // namespace

namespace {

// The usual case: the whole line and its CR LF lie in the buffer. Gives the line uncut and moves
// past it; false (nothing moved) otherwise.
bool wholeLineInBuffer(TextLines& t, std::string_view& line) {
    const char* from = t.data + t.pos;
    std::size_t avail = t.len - t.pos;
    const char* cr = static_cast<const char*>(std::memchr(from, '\r', avail));
    if (!cr || std::size_t(cr - from) + 1 >= avail || cr[1] != '\n') return false;
    line = std::string_view(from, std::size_t(cr - from));
    t.pos += line.size() + 2;
    return true;
}

// The next line as readTextLine gives it, seen in the buffer when it lies whole there (no copy),
// else read into spill.
[[gnu::noinline]] bool readLineViewOrSpill(TextLines& t, std::string& spill, std::size_t max, std::string_view& line) {
    if (fill(t) && wholeLineInBuffer(t, line)) {
        line = cutView(line, max);
        return true;
    }
    bool ok = readTextLine(t, spill, max);
    line = spill;
    return ok;
}

// The same, with the usual case first: the lines of an attribute file are short, and a plain scan
// finds their ends sooner than a call would.
inline bool readLineView(TextLines& t, std::string& spill, std::size_t max, std::string_view& line) {
    if (t.pos < t.len) {
        const char* from = t.data + t.pos;
        const char* end = t.data + t.len;
        const char* p = from;
        while (p < end && *p != '\r') ++p;
        if (end - p >= 2 && p[1] == '\n') {
            line = std::string_view(from, std::size_t(p - from));
            if (line.size() > max) line = cutView(line, max);
            t.pos = std::size_t(p + 2 - t.data);
            return true;
        }
    }
    return readLineViewOrSpill(t, spill, max, line);
}

}  // namespace

bool readTextLine(TextLines& t, std::string& line, std::size_t max) {
    line.clear();
    if (!fill(t)) return false;
    if (std::string_view whole; wholeLineInBuffer(t, whole)) {
        line.assign(whole.data(), std::min(whole.size(), max + 1));
        cutTo(line, max);
        return true;
    }
    // Whole runs of the buffer up to the next CR at a time.
    auto keep = [&](const char* from, std::size_t n) {
        if (line.size() <= max) line.append(from, std::min(n, max + 1 - line.size()));
    };
    for (;;) {
        const char* from = t.data + t.pos;
        std::size_t avail = t.len - t.pos;
        const char* cr = static_cast<const char*>(std::memchr(from, '\r', avail));
        std::size_t n = cr ? std::size_t(cr - from) : avail;
        keep(from, n);
        t.pos += n;
        if (!cr) {
            if (!fill(t)) break;
            continue;
        }
        ++t.pos;  // the CR: a line end only when LF follows
        if (fill(t) && t.data[t.pos] == '\n') {
            ++t.pos;
            cutTo(line, max);
            return true;
        }
        keep("\r", 1);
        if (!fill(t)) break;
    }
    cutTo(line, max);
    return t.error == 0;
}

bool parseByteLine(std::string_view line, std::uint8_t& value) {
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end && isBlank(*p)) ++p;
    const char* digits = p;
    unsigned v = 0;
    for (; p < end && unsigned(*p - '0') < 10; ++p)
        if (v <= 255) v = v * 10 + unsigned(*p - '0');
    if (p == digits) return false;
    while (p < end && isBlank(*p)) ++p;
    if (p != end || v > 255) return false;
    value = std::uint8_t(v);
    return true;
}

bool isValidAtrTag(std::string_view line) { return line == "<<VN01.00>>" || line == "<<QDV2.00>>"; }

namespace {

// A number line of any form (blanks, more digits, a line across buffer loads).
[[gnu::noinline]] bool readAnyNumber(TextLines& t, std::string& scratch, std::uint8_t& value) {
    std::string_view line;
    if (!readLineView(t, scratch, 255, line)) return false;
    return parseByteLine(line, value);
}

// A number line; past the end of the text there is no number to read.
inline bool readNumber(TextLines& t, std::string& scratch, std::uint8_t& value) {
    // The usual line, up to three digits and its CR LF in the buffer, read where it stands.
    const char* from = t.data + t.pos;
    const char* end = t.data + t.len;
    const char* digitsEnd = end - from > 3 ? from + 3 : end;
    const char* p = from;
    unsigned v = 0;
    for (; p < digitsEnd && unsigned(*p - '0') < 10; ++p) v = v * 10 + unsigned(*p - '0');
    if (p > from && end - p >= 2 && p[0] == '\r' && p[1] == '\n' && v <= 255) {
        value = std::uint8_t(v);
        t.pos = std::size_t(p + 2 - t.data);
        return true;
    }
    return readAnyNumber(t, scratch, value);
}

// A mark: the first character of the line; an empty line gives a carriage return.
char readMark(TextLines& t, std::string& scratch) {
    std::string_view line;
    readLineView(t, scratch, 255, line);
    return line.empty() ? '\r' : line[0];
}

}  // namespace

AtrReadStatus readAttributeHeader(TextLines& t, AtrForm form, AttributeHeader& header) {
    readTextLine(t, header.tag, 80);
    if (t.error != 0) return AtrReadStatus::FileError;
    if (form == AtrForm::Preparation && !isValidAtrTag(header.tag)) return AtrReadStatus::BadTag;
    std::string scratch;
    for (int i = 1; i <= 8; ++i)
        if (!readNumber(t, scratch, header.values[i])) return AtrReadStatus::FileError;
    if (!readNumber(t, scratch, header.declaredCount)) return AtrReadStatus::FileError;
    return AtrReadStatus::Ok;
}

AtrMarker skipToFieldSection(TextLines& t, AtrForm form) {
    std::size_t max = form == AtrForm::Preparation ? 80 : 255;
    std::string spill;
    std::string_view line;
    while (readLineView(t, spill, max, line)) {
        if (line == "<<FIELD>>") return AtrMarker::Field;
        if (line == "<<END>>") return AtrMarker::End;
    }
    return t.error != 0 ? AtrMarker::Error : AtrMarker::End;
}

namespace {

// The lines of a field section in file order, into either form of record: numbers and marks into
// its members, texts through store(which, max) (true when read without error). Each reader counts
// its line when it was read without error.
template <class Record, class StoreText>
AtrReadStatus readFieldLines(TextLines& t, std::size_t boundMax, Record& f, int& linesRead, StoreText&& store) {
    std::string s;
    linesRead = 0;
    auto number = [&](std::uint8_t& v) __attribute__((always_inline)) { return readNumber(t, s, v) && ++linesRead; };
    auto text = [&](AtrText which, std::size_t max) __attribute__((always_inline)) { return store(which, max) && ++linesRead; };
    auto mark = [&](char& v) __attribute__((always_inline)) {
        v = readMark(t, s);
        return t.error == 0 && ++linesRead;
    };
    using enum AtrText;
    bool ok = number(f.row) && number(f.column) && number(f.length) && text(Name, kFieldNameMax) &&
              mark(f.displayOnly) && mark(f.type) && number(f.decimals) && text(Picture, 80) &&
              text(Initial, 80) && number(f.colours) && mark(f.required) && text(AssocHelp, 10) &&
              text(DbfName, 8) && text(PictureFunction, 4) && number(f.validation);
    if (ok && f.validation == 2) ok = text(LowBound, boundMax) && text(HighBound, boundMax);
    if (ok && (f.validation == 3 || f.validation == 4)) ok = text(ListOrFile, 10);
    ok = ok && text(Formula, 80) && text(User1, 10) && text(User2, 10) && text(User3, 10);
    return ok ? AtrReadStatus::Ok : AtrReadStatus::FileError;
}

std::string& fieldText(AttributeField& f, AtrText which) {
    switch (which) {
        case AtrText::Name: return f.name;
        case AtrText::Picture: return f.picture;
        case AtrText::Initial: return f.initial;
        case AtrText::AssocHelp: return f.assocHelp;
        case AtrText::DbfName: return f.dbfName;
        case AtrText::PictureFunction: return f.pictureFunction;
        case AtrText::LowBound: return f.lowBound;
        case AtrText::HighBound: return f.highBound;
        case AtrText::ListOrFile: return f.listOrFile;
        case AtrText::Formula: return f.formula;
        case AtrText::User1: return f.user1;
        case AtrText::User2: return f.user2;
        case AtrText::User3: break;
    }
    return f.user3;
}

}  // namespace

AtrReadStatus readAttributeField(TextLines& t, AtrForm form, AttributeField& f, int& linesRead) {
    std::size_t boundMax = form == AtrForm::Preparation ? 15 : 25;
    return readFieldLines(t, boundMax, f, linesRead, [&](AtrText which, std::size_t max) {
        readTextLine(t, fieldText(f, which), max);
        return t.error == 0;
    });
}

namespace {

// The texts of the sections while they are read: the pool grows in steps that hold a whole
// section, so that a text goes in without a check of its own. Short texts are copied as one
// block of 16 bytes, so the room has that much to spare.
struct TextPool {
    std::string& texts;
    std::size_t used = 0;
    static constexpr std::size_t kSectionRoom = kAtrTexts * 80 + 16;  // no text is longer than 80
    void makeRoomForSection() {
        if (texts.size() - used < kSectionRoom) texts.resize(std::max(2 * texts.size(), used + kSectionRoom));
    }
    [[gnu::always_inline]] void add(std::string_view text) {
        if (!text.empty()) std::memcpy(texts.data() + used, text.data(), text.size());
        used += text.size();
    }
    void finish() {
        texts.resize(used);
        // A kept reading holds only what it read, not the room its growth made.
        texts.shrink_to_fit();
    }
};

// The CR of the CR LF that ends the line from q on, when the whole line lies before end and no
// lone CR comes first; null otherwise (the line readers then take the line). Sixteen bytes at a
// time: the lines are short.
[[gnu::always_inline]] inline const char* lineEndFrom(const char* q, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    for (; end - q > 16; q += 16) {  // a CR among the 16 has its next byte in the buffer
        const unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)), cr)));
        if (m != 0) {
            const char* at = q + std::countr_zero(m);
            return at[1] == '\n' ? at : nullptr;
        }
    }
#endif
    for (; q < end; ++q)
        if (*q == '\r') return end - q >= 2 && q[1] == '\n' ? q : nullptr;
    return nullptr;
}

// The usual section: all its lines whole in the buffer, each number one to three digits. Reads
// it as readFieldLines does, straight from the buffer; false (nothing taken, the fresh section
// left as it was) for anything else, which the line readers then take line by line.
[[gnu::always_inline]] inline bool readSectionInBuffer(TextLines& t, TextPool& pool, AttributeSection& s) {
    // The reading state in locals, so that the text copies (which may alias anything) leave it
    // in registers.
    const char* q = t.data + t.pos;
    const char* const end = t.data + t.len;
    char* const texts = pool.texts.data();
    std::size_t used = pool.used;
    auto number = [&](std::uint8_t& v) __attribute__((always_inline)) {
        // One to three digits and CR LF, the usual number line, looked at where it stands.
        if (end - q < 5) return false;
        const unsigned d0 = unsigned(q[0] - '0'), d1 = unsigned(q[1] - '0');
        if (d0 >= 10) return false;
        if (q[1] == '\r') {
            if (q[2] != '\n') return false;
            v = std::uint8_t(d0);
            q += 3;
            return true;
        }
        if (d1 >= 10) return false;
        if (q[2] == '\r') {
            if (q[3] != '\n') return false;
            v = std::uint8_t(d0 * 10 + d1);
            q += 4;
            return true;
        }
        const unsigned d2 = unsigned(q[2] - '0'), n = d0 * 100 + d1 * 10 + d2;
        if (d2 >= 10 || q[3] != '\r' || q[4] != '\n' || n > 255) return false;
        v = std::uint8_t(n);
        q += 5;
        return true;
    };
    // CR LF as the two bytes at p, in one look.
    auto crlfAt = [](const char* p) __attribute__((always_inline)) {
        std::uint16_t w;
        std::memcpy(&w, p, 2);
        return w == std::uint16_t('\r' | '\n' << 8);
    };
    auto mark = [&](char& v) __attribute__((always_inline)) {
        if (end - q >= 3 && q[0] != '\r' && crlfAt(q + 1)) {
            v = q[0];
            q += 3;
            return true;
        }
        const char* cr = lineEndFrom(q, end);
        if (!cr) return false;
        v = cr == q ? '\r' : q[0];
        q = cr + 2;
        return true;
    };
    auto text = [&](AtrText which, std::size_t max) __attribute__((always_inline)) {
        if (end - q >= 2 && crlfAt(q)) {  // most texts are empty (a fresh section has length 0)
            q += 2;
            return true;
        }
        const char* cr = lineEndFrom(q, end);
        if (!cr) return false;
        const std::size_t n = std::min(std::size_t(cr - q), max);
        // A short text as one block: the bytes after it are overwritten by the next text or
        // cut off at the end.
        if (n <= 16 && end - q >= 16) std::memcpy(texts + used, q, 16);
        else std::memcpy(texts + used, q, n);
        used += n;
        s.textLength[std::size_t(which)] = std::uint8_t(n);
        q = cr + 2;
        return true;
    };
    using enum AtrText;
    bool ok = number(s.row) && number(s.column) && number(s.length) && text(Name, kFieldNameMax) &&
              mark(s.displayOnly) && mark(s.type) && number(s.decimals) && text(Picture, 80) &&
              text(Initial, 80) && number(s.colours) && mark(s.required) && text(AssocHelp, 10) &&
              text(DbfName, 8) && text(PictureFunction, 4) && number(s.validation);
    int lines = 15 + 4;  // the fixed lines, then formula and user texts
    if (ok && s.validation == 2) {
        ok = text(LowBound, 25) && text(HighBound, 25);
        lines += 2;
    } else if (ok && (s.validation == 3 || s.validation == 4)) {
        ok = text(ListOrFile, 10);
        lines += 1;
    }
    ok = ok && text(Formula, 80) && text(User1, 10) && text(User2, 10) && text(User3, 10);
    if (!ok) {
        const std::uint32_t start = s.textStart;
        s = AttributeSection{};
        s.textStart = start;
        return false;
    }
    s.linesRead = std::uint8_t(lines);
    s.status = AtrReadStatus::Ok;
    pool.used = used;
    t.pos = std::size_t(q - t.data);
    return true;
}

// The marker after a section, most often the next line.
AtrMarker markerAfterSection(TextLines& t) {
    const char* q = t.data + t.pos;
    const std::size_t left = t.len - t.pos;
    auto word = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    if (left >= 11 && word(q) == word("<<FIELD>") && q[8] == '>' && q[9] == '\r' && q[10] == '\n') {
        t.pos += 11;
        return AtrMarker::Field;
    }
    if (left >= 9 && word(q) == word("<<END>>\r") && q[8] == '\n') {
        t.pos += 9;
        return AtrMarker::End;
    }
    return skipToFieldSection(t, AtrForm::Loader);
}

// The reading of parseAttributeFile; byLines takes every section through the line readers.
void parseAttributeText(TextLines& t, ParsedAttributeFile& out, bool byLines) {
    out.sections.clear();
    out.texts.clear();
    out.header = AttributeHeader{};
    out.tagError = false;
    out.valuesRead = 0;
    out.headerStatus = AtrReadStatus::FileError;
    out.first = AtrMarker::End;
    AttributeHeader& h = out.header;
    readTextLine(t, h.tag, 80);
    if (t.error != 0) {
        out.tagError = true;
        return;
    }
    std::string scratch;
    for (int i = 1; i <= 9; ++i) {
        if (!readNumber(t, scratch, i <= 8 ? h.values[i] : h.declaredCount)) return;
        out.valuesRead = i;
    }
    out.headerStatus = AtrReadStatus::Ok;
    constexpr std::size_t kLoaderFields = 128;  // the loader's field pool
    const std::size_t limit = std::max<std::size_t>(h.declaredCount, kLoaderFields);
    out.sections.reserve(std::min<std::size_t>(h.declaredCount, limit));
    AtrMarker marker = out.first = skipToFieldSection(t, AtrForm::Loader);
    TextPool pool{out.texts};
    while (marker == AtrMarker::Field && out.sections.size() < limit) {
        AttributeSection& s = out.sections.emplace_back();
        pool.makeRoomForSection();
        s.textStart = std::uint32_t(pool.used);
        if (!byLines && t.pos < t.len && readSectionInBuffer(t, pool, s)) {
            marker = s.after = markerAfterSection(t);
            continue;
        }
        int linesRead = 0;
        s.status = readFieldLines(t, 25, s, linesRead, [&](AtrText which, std::size_t max) __attribute__((always_inline)) {
            std::string_view line;
            readLineView(t, scratch, max, line);
            pool.add(line);
            s.textLength[std::size_t(which)] = std::uint8_t(line.size());
            return t.error == 0;
        });
        s.linesRead = std::uint8_t(linesRead);
        if (s.status != AtrReadStatus::Ok) break;
        marker = s.after = skipToFieldSection(t, AtrForm::Loader);
    }
    pool.finish();
}

}  // namespace

void parseAttributeFile(TextLines& t, ParsedAttributeFile& out) { parseAttributeText(t, out, false); }
void parseAttributeFileByLines(TextLines& t, ParsedAttributeFile& out) { parseAttributeText(t, out, true); }


namespace {


bool identityOf(const DosFileStat& st, FileIdentity& id) {
    if (!st.regular) return false;
    id = fileIdentity(st);
    return true;
}

// A reading of a file changed just before it was read is not kept (see settledAt).
bool settledBefore(const FileIdentity& id) { return settledAt(id.modified, fileClockNow()); }

constexpr std::size_t kCachedAttributeFiles = 80;  // both readers' names of 36 screens, and some

}  // namespace

FileIdentity fileIdentity(const DosFileStat& st) {
    FileIdentity id;
    id.device = st.device;
    id.inode = st.inode;
    id.size = st.size;
    id.modified = st.modified;
    id.changed = st.changed;
    return id;
}

const ParsedAttributeFile* readAttributeFile(AttributeCache& cache, std::string_view path, int& openError) {
    CachedAttributeFile* slot = nullptr;
    CachedAttributeFile* unused = nullptr;
    for (CachedAttributeFile& f : cache.files) {
        if (f.path == path) slot = &f;
        else if (f.path.empty() && !unused) unused = &f;
    }
    // A kept reading is checked against the file's identity without opening it, unless it was
    // found so a moment ago and this program has changed no file since.
    const FileTrust trust = hostTrustNow();
    if (slot && hostTrustHolds(slot->trust)) {
        openError = 0;
        return &slot->parsed;
    }
    FileIdentity id;
    DosFileStat st;
    if (slot && dosFileStat(path, st) == 0 && identityOf(st, id) && slot->identity == id) {
        openError = 0;
        slot->trust = trust;
        return &slot->parsed;
    }
    TextLines t;
    resetTextLines(t);
    openError = dosOpenReadStat(path, t.handle, st);
    if (openError != 0) {
        t.handle = kNoHandle;
        return nullptr;
    }
    const bool known = identityOf(st, id);
    if (known && st.size > 0) t.sizeLeft = std::size_t(st.size);
    ParsedAttributeFile* into = &cache.uncached;
    if (known && settledBefore(id)) {
        if (!slot) slot = unused;
        if (!slot && cache.files.size() < kCachedAttributeFiles) {
            cache.files.reserve(kCachedAttributeFiles);  // entries stay where they are
            slot = &cache.files.emplace_back();
        }
    } else if (slot) {
        slot->path.clear();
        slot = nullptr;
    }
    if (slot) {
        slot->path = std::string(path);
        slot->identity = id;
        slot->trust = trust;
        into = &slot->parsed;
    }
    ++cache.parses;
    parseAttributeFile(t, *into);
    // A reading broken by a read error is not taken again.
    if (t.error != 0 && slot) slot->path.clear();
    closeTextLines(t);
    return into;
}

namespace {

// Letters, digits and "!$&*.?@_", by character code.
constexpr auto kNameChars = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[std::size_t(c)] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            std::string_view("!$&*.?@_").find(char(c)) != std::string_view::npos;
    return t;
}();
bool isNameChar(char c) { return kNameChars[static_cast<unsigned char>(c)]; }
bool isSubscriptOpen(char c) { return c == '(' || c == '<' || c == '['; }
bool isSubscriptClose(char c) { return c == ')' || c == '>' || c == ']'; }

}  // namespace

namespace {

// The name an empty field name is given: "S" + screen position + "F" + field position, in room.
[[gnu::noinline]] std::string_view madeFieldName(char* room, int screenPos, int fieldPos) {
    char made[2 * 12];
    std::size_t length = 0;
    auto add = [&](std::string_view piece) {
        const std::size_t k = std::min(piece.size(), sizeof made - length);
        std::memcpy(made + length, piece.data(), k);
        length += k;
    };
    auto addNumber = [&](int v) {
        char digits[12];
        add(std::string_view(digits, std::size_t(std::to_chars(digits, digits + sizeof digits, v).ptr - digits)));
    };
    add("S");
    addNumber(screenPos);
    add("F");
    addNumber(fieldPos);
    const std::string_view cut = cutView(std::string_view(made, length), kFieldNameMax);
    std::memcpy(room, cut.data(), cut.size());
    return std::string_view(room, cut.size());
}

}  // namespace

FieldNameCheck checkFieldNameView(std::string_view& name, char* room, int screenPos, int fieldPos) {
    const char* from = name.data();
    const char* const end = from + name.size();
    while (from < end && isBlank(*from)) ++from;
    name = from == end ? madeFieldName(room, screenPos, fieldPos)
                       : std::string_view(from, std::min<std::size_t>(std::size_t(end - from), kFieldNameMax));

    FieldNameCheck r;
    r.baseLength = name.size();
    if (!isNameChar(name[0]) || (name[0] >= '0' && name[0] <= '9')) return r;
    std::size_t i = 1;
    while (i < name.size() && isNameChar(name[i])) ++i;
    if (i < name.size()) {
        if (!isSubscriptOpen(name[i])) return r;
        r.baseLength = i;
        std::size_t lastPos = name.size() - 1;
        if (i == lastPos || !isSubscriptClose(name[lastPos]) || isSubscriptOpen(name[lastPos - 1])) return r;
    }
    r.valid = true;
    return r;
}

FieldNameCheck checkFieldName(std::string& name, int screenPos, int fieldPos) {
    char room[kFieldNameMax];
    std::string_view kept = name;
    const FieldNameCheck r = checkFieldNameView(kept, room, screenPos, fieldPos);
    name = std::string(kept);
    return r;
}

}  // namespace vantor
