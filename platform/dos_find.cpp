// Find first / find next: the normal files of a directory whose names match a DOS wildcard.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "platform/dos_files.h"
#include "platform/text.h"

namespace vantor {

namespace {

struct NameParts {
    std::string_view base, ext;
};

// The extension is what follows the last "."; a name without one has an empty extension.
NameParts splitName(std::string_view s) {
    std::size_t dot = s.rfind('.');
    if (dot == std::string_view::npos) return {s, {}};
    return {s.substr(0, dot), s.substr(dot + 1)};
}

// One part (name or extension): "*" takes the rest of the part, "?" one character or nothing at
// the part's end. Parts have no length limit, so long names match as they are written.
bool matchPart(std::string_view pat, std::string_view part) {
    std::size_t i = 0;
    for (char p : pat) {
        if (p == '*') return true;
        if (p == '?') {
            if (i < part.size()) ++i;
            continue;
        }
        if (i >= part.size() || upperChar(p) != upperChar(part[i])) return false;
        ++i;
    }
    return i == part.size();
}

std::uint32_t dosStamp(std::time_t t) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return (1u << 5 | 1u) << 16;
    int year = tm.tm_year + 1900;
    // The packed date holds the years 1980 to 2107 only.
    if (year < 1980) return (1u << 5 | 1u) << 16;
    if (year > 2107) {
        year = 2107;
        tm.tm_mon = 11;
        tm.tm_mday = 31;
        tm.tm_hour = 23;
        tm.tm_min = 59;
        tm.tm_sec = 59;
    }
    std::uint32_t date = static_cast<std::uint32_t>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    std::uint32_t time = static_cast<std::uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
    return date << 16 | time;
}

}  // namespace

bool dosWildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern.empty() || name.empty()) return false;
    NameParts p = splitName(pattern), n = splitName(name);
    return matchPart(p.base, n.base) && matchPart(p.ext, n.ext);
}

int dosFindFirst(std::string_view pattern, DosFindRecord& rec) {
    rec = DosFindRecord{};
    std::string_view dirPart, namePart = pattern;
    std::size_t sep = lastSeparator(pattern);
    if (sep != std::string_view::npos) {
        dirPart = pattern.substr(0, sep + 1);
        namePart = pattern.substr(sep + 1);
    } else if (hasDrive(pattern)) {
        dirPart = pattern.substr(0, 2);
        namePart = pattern.substr(2);
    }
    if (namePart.find('\0') != std::string_view::npos) return doserr::FileNotFound;
    std::string dir;
    if (int err = hostPath(dirPart, dir)) return err;
    if (dir.empty()) dir.assign(1, '.');
    DIR* d = opendir(dir.c_str());
    if (!d) return (errno == ENOENT || errno == ENOTDIR) ? doserr::PathNotFound : dosErrorFromErrno(errno);
    int fd = dirfd(d);
    while (dirent* e = readdir(d)) {
        std::string_view name = e->d_name;
        // Names starting with "." are the hidden files here.
        if (name.empty() || name[0] == '.' || !dosWildcardMatch(namePart, name)) continue;
        struct stat st;
        if (fstatat(fd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
        rec.pending.emplace_back(name);
        rec.pendingSize.push_back(st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(st.st_size));
        rec.pendingStamp.push_back(dosStamp(st.st_mtime));
    }
    closedir(d);
    return dosFindNext(rec);
}

int dosFindNext(DosFindRecord& rec) {
    std::size_t i = rec.next;
    if (i >= rec.pending.size() || i >= rec.pendingSize.size() || i >= rec.pendingStamp.size())
        return doserr::NoMoreFiles;
    rec.name = rec.pending[i];
    rec.size = rec.pendingSize[i];
    rec.date = static_cast<std::uint16_t>(rec.pendingStamp[i] >> 16);
    rec.time = static_cast<std::uint16_t>(rec.pendingStamp[i] & 0xFFFF);
    rec.next = i + 1;
    return 0;
}

}  // namespace vantor
