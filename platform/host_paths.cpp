// Host file names: the system's paths ("\" or "/", drive letters, upper-cased names) turned into
// paths of the host file system, and the DOS error numbers of POSIX failures.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <unordered_set>
#include <vector>

#include "platform/dos_files.h"
#include "platform/host_lookup.h"
#include "platform/text.h"

namespace vantor {

int dosErrorFromErrno(int err) {
    switch (err) {
        case 0: return 0;
        case ENOENT: return doserr::FileNotFound;
        // A name too long or a loop of links can only mean the path does not lead anywhere.
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return doserr::PathNotFound;
        case EMFILE:
        case ENFILE: return doserr::TooManyOpenFiles;
        // DOS refuses directories, read-only files and busy programs alike with "access denied".
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY: return doserr::AccessDenied;
        case EBADF: return doserr::InvalidHandle;
        case ENOMEM:
        case E2BIG: return doserr::InsufficientMemory;
        case ENOEXEC: return doserr::InvalidFormat;
        case ENOSPC:
        case EDQUOT: return doserr::DiskFull;
        default: return err;
    }
}

std::size_t lastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

std::string_view lastComponent(std::string_view path) {
    std::size_t sep = lastSeparator(path);
    if (sep != std::string_view::npos) return path.substr(sep + 1);
    if (hasDrive(path)) return path.substr(2);
    return path;
}

bool nameHasDot(std::string_view path) { return lastComponent(path).find('.') != std::string_view::npos; }

std::string appendSeparator(std::string_view dir) {
    std::string r(dir);
    if (r.empty() || isPathSeparator(r.back())) return r;
    bool slashOnly = r.find('/') != std::string::npos && r.find('\\') == std::string::npos;
    r += slashOnly ? '/' : '\\';
    return r;
}

bool hasDrive(std::string_view path) {
    if (path.size() < 2 || path[1] != ':') return false;
    char c = upperChar(path[0]);
    return c >= 'A' && c <= 'Z';
}

namespace {

void appendName(std::string& path, std::string_view name) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperChar(a[i]) != upperChar(b[i])) return false;
    return true;
}

// The names of a directory, in directory order, as read while the directory had this identity.
struct DirListing {
    std::uint64_t device = 0, inode = 0;
    std::int64_t modified = 0, changed = 0;
    std::vector<std::string> names;  // without "." and "..", which no looked-up name can equal
    std::unordered_set<std::string> folded;  // the names upper-cased: is there any match at all?
    std::uint64_t lastUse = 0;
    // The path the directory was last looked up by, and whether an entry of it was looked at then
    // (the directory can be searched, not only read): a name that is not among the names of a
    // current listing is then known missing without asking for it.
    std::string path;
    bool searchable = false;
    FileTrust trust;  // when it was last found current (see trustHostFiles)
};

struct ListingCache {
    std::vector<DirListing> dirs;
    std::uint64_t uses = 0;
};

// A memo only: an entry is used while the directory's device, inode, modification and change
// times are those it was read with, so what a lookup finds never depends on what came before.
ListingCache& listingCache() {
    static ListingCache cache;
    return cache;
}

constexpr std::size_t kCachedListings = 16;

// A directory changed just before it was read could change again within the same tick and keep
// its times: such a listing is not kept.
bool settled(const struct stat& st) {
    const std::int64_t now = fileClockNow();
    return settledAt(nanoseconds(st.st_mtim), now) && settledAt(nanoseconds(st.st_ctim), now);
}

enum class Search { Found, Absent, Unreadable };

// Calls each(name) for the entries of the directory in directory order until it returns true.
// The directory is read with getdents64 straight away: opendir() would stat it once more.
template <class Each>
bool forEachEntry(const char* dir, Each each) {
    int fd;
    do {
        fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    alignas(8) char buf[32768];
    bool ok = true;
    for (;;) {
        ssize_t n = ::getdents64(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bool stop = false;
        for (ssize_t off = 0; off < n && !stop;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(buf + off);
            stop = each(static_cast<const char*>(e->d_name));
            off += e->d_reclen;
        }
        if (stop) break;
    }
    ::close(fd);
    return ok;
}

// The first entry (in directory order) whose name equals name ignoring case, straight from the
// directory; stops at the first match.
Search scanIgnoringCase(const char* dir, std::string_view name, std::string& found) {
    bool hit = false;
    bool ok = forEachEntry(dir, [&](const char* n) {
        if (!sameIgnoringCase(n, name)) return false;
        found = n;
        hit = true;
        return true;
    });
    return hit ? Search::Found : ok ? Search::Absent : Search::Unreadable;
}

bool readListing(const char* dir, std::vector<std::string>& names) {
    names.clear();
    return forEachEntry(dir, [&](const char* n) {
        if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) names.emplace_back(n);
        return false;
    });
}

// The name with its letters A to Z in lower case; empty when it has none of them (then it is the
// name as spelled, which the caller has found missing).
std::string lowerCaseSpelling(std::string_view name) {
    std::string lower(name);
    bool changed = false;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
            changed = true;
        }
    if (!changed) lower.clear();
    return lower;
}

// The system upper-cases the paths it is given, and host names are mostly lower case: among names
// that differ from a name only in case, its lower-case spelling is taken when it exists, else the
// first in directory order. A directory not yet listed is asked for the lower-case spelling with
// one lstat, and only listed when that does not exist.
bool lowerCaseExists(const std::string& dirPath, const std::string& lower) {
    if (lower.empty()) return false;
    std::string path = dirPath;
    appendName(path, lower);
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The run's count of its own changes to files while what is found on disk is trusted, and this
// program's names made, removed or renamed through the file services (and programs started),
// which a run's count may not see.
struct HostTrust {
    const std::uint64_t* ownChanges = nullptr;
    std::uint64_t nameChanges = 0;
};
HostTrust& hostTrust() {
    static HostTrust t;
    return t;
}

DirListing* listingOf(const struct stat& st) {
    for (DirListing& l : listingCache().dirs)
        if (l.device == std::uint64_t(st.st_dev) && l.inode == std::uint64_t(st.st_ino)) return &l;
    return nullptr;
}

bool isCurrent(const DirListing& l, const struct stat& st) {
    return l.device == std::uint64_t(st.st_dev) && l.inode == std::uint64_t(st.st_ino) &&
           l.modified == nanoseconds(st.st_mtim) && l.changed == nanoseconds(st.st_ctim);
}

std::string folded(std::string_view name) {
    std::string f(name);
    for (char& c : f) c = upperChar(c);
    return f;
}

// A searchable listing kept for the directory looked up by this path, which does not hold the
// name as spelled: the name is most likely missing (the stat of the directory tells for sure).
DirListing* listingWithout(const std::string& dirPath, std::string_view name) {
    for (DirListing& l : listingCache().dirs) {
        if (l.device == 0 || !l.searchable || l.path != dirPath) continue;
        if (l.folded.count(folded(name)))
            for (const std::string& n : l.names)
                if (n == name) return nullptr;
        return &l;
    }
    return nullptr;
}

// The lower-case spelling when the listing holds it, else the first name equal ignoring case.
Search findInListing(DirListing& entry, std::string_view name, const std::string& lower, std::string& found) {
    entry.lastUse = ++listingCache().uses;
    if (!entry.folded.count(folded(name))) return Search::Absent;
    if (!lower.empty())
        for (const std::string& n : entry.names)
            if (n == lower) {
                found = n;
                return Search::Found;
            }
    for (const std::string& n : entry.names) {
        if (sameIgnoringCase(n, name)) {
            found = n;
            return Search::Found;
        }
    }
    return Search::Absent;
}

// As scanIgnoringCase, for a directory whose stat is st, with the lower-case spelling first: a
// settled directory is listed once and looked up in memory until it changes.
Search findIgnoringCase(const std::string& dirPath, const struct stat& st, std::string_view name, std::string& found,
                        bool lowerAsked = false) {
    const char* dir = dirPath.empty() ? "." : dirPath.c_str();
    ListingCache& cache = listingCache();
    DirListing* entry = listingOf(st);
    const bool current = entry && isCurrent(*entry, st);
    const std::string lower = lowerCaseSpelling(name);
    if (!current) {
        if (!lowerAsked && lowerCaseExists(dirPath.empty() ? std::string(".") : dirPath, lower)) {
            found = lower;
            return Search::Found;
        }
        if (!settled(st)) {
            if (entry) entry->device = entry->inode = 0;
            return scanIgnoringCase(dir, name, found);
        }
        if (!entry) {
            if (cache.dirs.size() < kCachedListings) {
                entry = &cache.dirs.emplace_back();
            } else {
                entry = &cache.dirs.front();
                for (DirListing& l : cache.dirs)
                    if (l.lastUse < entry->lastUse) entry = &l;
            }
        }
        entry->device = entry->inode = 0;
        entry->folded.clear();
        if (!readListing(dir, entry->names)) return Search::Unreadable;
        for (const std::string& n : entry->names) entry->folded.insert(folded(n));
        entry->device = std::uint64_t(st.st_dev);
        entry->inode = std::uint64_t(st.st_ino);
        entry->modified = nanoseconds(st.st_mtim);
        entry->changed = nanoseconds(st.st_ctim);
        entry->searchable = false;
    }
    if (entry->path != dirPath) {
        entry->path = dirPath;
        entry->searchable = false;
    }
    entry->trust = hostTrustNow();
    return findInListing(*entry, name, lower, found);
}

// The same search for a directory not yet looked at. The lower-case spelling, which wins whenever
// it exists, is asked for first: the directory is then not needed at all. A directory that cannot
// be stat()ed cannot be opened either.
Search findIgnoringCase(const std::string& dirPath, std::string_view name, std::string& found) {
    const std::string lower = lowerCaseSpelling(name);
    if (lowerCaseExists(dirPath.empty() ? std::string(".") : dirPath, lower)) {
        found = lower;
        return Search::Found;
    }
    struct stat st;
    if (::stat(dirPath.empty() ? "." : dirPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Search::Unreadable;
    return findIgnoringCase(dirPath, st, name, found, true);
}

bool isDotName(std::string_view comp) { return comp == "." || comp == ".."; }

// Calls each(component) for the non-empty components of a path, either separator.
template <class Each>
void forEachComponent(std::string_view path, Each each) {
    for (std::size_t pos = 0; pos < path.size();) {
        std::size_t end = pos;
        while (end < path.size() && !isPathSeparator(path[end])) ++end;
        std::string_view comp = path.substr(pos, end - pos);
        pos = end + 1;
        if (!comp.empty()) each(comp);
    }
}

}  // namespace

namespace {

// The root of the confinement; empty when there is none.
std::string& jailRoot() {
    static std::string root;
    return root;
}

// The path made absolute and free of "." and "..", with the symbolic links of its existing part
// resolved, so that no spelling of a path leads out of the confinement.
std::string canonicalOf(const std::string& path) {
    std::string abs = path;
    if (abs.empty() || abs.front() != '/') {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return std::string();
        abs = std::string(cwd) + "/" + abs;
    }
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= abs.size()) {
        std::size_t end = abs.find('/', pos);
        if (end == std::string::npos) end = abs.size();
        std::string comp = abs.substr(pos, end - pos);
        pos = end + 1;
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(comp);
    }
    // The longest existing prefix, through realpath; the rest is appended as it stands.
    for (std::size_t keep = parts.size() + 1; keep-- > 0;) {
        std::string prefix = "/";
        for (std::size_t i = 0; i < keep; ++i) prefix += (i ? "/" : "") + parts[i];
        char* real = ::realpath(prefix.c_str(), nullptr);
        if (!real) continue;
        std::string out = real;
        std::free(real);
        for (std::size_t i = keep; i < parts.size(); ++i) out += (out.back() == '/' ? "" : "/") + parts[i];
        return out;
    }
    return std::string();
}

bool insideJail(const std::string& host) {
    const std::string& root = jailRoot();
    if (root.empty()) return true;
    std::string c = canonicalOf(host);
    return c == root || (c.size() > root.size() && c.compare(0, root.size(), root) == 0 && c[root.size()] == '/');
}

}  // namespace

void confineHostPaths(const std::string& root) {
    if (root.empty()) {
        jailRoot().clear();
        return;
    }
    char* real = ::realpath(root.c_str(), nullptr);
    jailRoot() = real ? real : root;
    std::free(real);
}

bool hostPathsConfined() { return !jailRoot().empty(); }

namespace {

// A path with every component as spelled, on the host's terms (a drive's directory in front, one
// separator between names).
struct SpelledPath {
    std::string out;
    std::string_view rest;  // the path without its drive
    std::size_t rootLen = 0, components = 0, lastBase = 0;
    std::string_view lastComp;
};

int spellOut(std::string_view path, SpelledPath& p) {
    // The host cannot name a file with a NUL in it; cutting there would name another file.
    if (path.find('\0') != std::string_view::npos) return doserr::FileNotFound;
    p.rest = path;
    if (hasDrive(p.rest)) {
        std::string var = "VANTOR_DRIVE_";
        var += upperChar(p.rest[0]);
        const char* dir = std::getenv(var.c_str());
        if (!dir || !*dir) return doserr::PathNotFound;
        // The mapped directory is both the drive's root and its current directory.
        p.out = dir;
        p.rest.remove_prefix(2);
    } else if (!p.rest.empty() && isPathSeparator(p.rest.front())) {
        p.out.assign(1, '/');
    }
    p.rootLen = p.out.size();
    p.out.reserve(p.rootLen + p.rest.size() + 2);
    forEachComponent(p.rest, [&](std::string_view comp) {
        p.lastBase = p.out.size();
        appendName(p.out, comp);
        p.lastComp = comp;
        ++p.components;
    });
    return 0;
}

void keepTrailingSeparator(std::string_view path, std::string& out) {
    if (!path.empty() && isPathSeparator(path.back()) && !out.empty() && out.back() != '/') out += '/';
}

}  // namespace

void trustHostFiles(const std::uint64_t* ownChanges) { hostTrust().ownChanges = ownChanges; }

void noteHostNamesMayHaveChanged() { ++hostTrust().nameChanges; }

FileTrust hostTrustNow() {
    const HostTrust& t = hostTrust();
    return t.ownChanges ? FileTrust{monotonicNow(), *t.ownChanges + t.nameChanges} : FileTrust{};
}

bool hostTrustHolds(const FileTrust& kept) {
    const HostTrust& t = hostTrust();
    return t.ownChanges && kept.checkedAt != 0 && stillTrusted(kept, *t.ownChanges + t.nameChanges, monotonicNow());
}

bool spelledHostPath(std::string_view path, std::string& host) {
    host.clear();
    SpelledPath p;
    if (hostPathsConfined() || spellOut(path, p) != 0 || p.components == 0) return false;
    if (!isDotName(p.lastComp) && listingWithout(p.out.substr(0, p.lastBase), p.lastComp)) return false;
    host = std::move(p.out);
    keepTrailingSeparator(path, host);
    return true;
}

int lookUpHostPath(std::string_view path, std::string& host, HostFacts& facts) {
    host.clear();
    facts = HostFacts{};
    SpelledPath p;
    if (int err = spellOut(path, p)) return err;
    // Every component spelled as given: when that path exists, each of its prefixes exists too
    // (the host resolves them on the way), so the walk below would keep every component as given.
    std::string& out = p.out;
    const std::string_view rest = p.rest, lastComp = p.lastComp;
    const std::size_t rootLen = p.rootLen, components = p.components, lastBase = p.lastBase;
    bool resolved = components == 0;
    if (!resolved) {
        std::string dir;
        struct stat dst;
        bool haveDir = false;  // dst holds the directory's stat
        auto matchLast = [&](bool known, DirListing* trusted = nullptr) {
            std::string found;
            Search r = trusted ? findInListing(*trusted, lastComp, lowerCaseSpelling(lastComp), found)
                               : findIgnoringCase(dir, dst, lastComp, found);
            if (r == Search::Found) {
                out.resize(lastBase);
                appendName(out, found);
            } else if (r == Search::Absent && known) {
                facts.entry = HostEntry::Missing;
            }
            resolved = true;
        };
        if (!isDotName(lastComp)) {
            // A name its directory's current listing does not hold is not there as spelled: the
            // directory's stat alone tells (a name looked up again and again, such as a screen's
            // list file that nobody made, costs one question instead of two).
            // A listing found current a moment ago, with no change since, is not even checked.
            dir = out.substr(0, lastBase);
            if (DirListing* kept = listingWithout(dir, lastComp); kept && hostTrustHolds(kept->trust)) {
                matchLast(true, kept);
            } else if (kept && ::stat(dir.empty() ? "." : dir.c_str(), &dst) == 0 && S_ISDIR(dst.st_mode)) {
                haveDir = true;
                const DirListing* l = listingOf(dst);
                if (l && isCurrent(*l, dst) && l->searchable && l->path == dir) matchLast(true);
            }
        }
        if (!resolved && ::lstat(out.c_str(), &facts.st) == 0) {
            facts.entry = HostEntry::Exists;
            resolved = true;
        } else if (!resolved && !isDotName(lastComp)) {
            // The directory that holds it exists as spelled: only the last name is to be matched.
            const int lstatError = errno;
            if (haveDir || (::stat(dir.empty() ? "." : dir.c_str(), &dst) == 0 && S_ISDIR(dst.st_mode))) {
                matchLast(lstatError == ENOENT);
                // The name was looked for in the directory: it can be searched.
                if (lstatError == ENOENT)
                    if (DirListing* l = listingOf(dst); l && isCurrent(*l, dst) && l->path == dir) l->searchable = true;
            }
        }
    }
    if (!resolved) {
        // Component by component: an existing one as given, else its lower-case spelling, else the
        // first case-insensitive match in directory order.
        out.resize(rootLen);
        bool lookUp = true;  // false once a component is missing: nothing below it can exist
        forEachComponent(rest, [&](std::string_view comp) {
            std::size_t baseLen = out.size();
            appendName(out, comp);
            if (lookUp && !isDotName(comp)) {
                struct stat st;
                if (::lstat(out.c_str(), &st) != 0) {
                    std::string found;
                    if (findIgnoringCase(out.substr(0, baseLen), comp, found) == Search::Found) {
                        out.resize(baseLen);
                        appendName(out, found);
                    } else {
                        lookUp = false;
                    }
                }
            }
        });
    }
    keepTrailingSeparator(path, out);
    if (!insideJail(out.empty() ? std::string(".") : out)) {
        facts = HostFacts{};
        return doserr::PathNotFound;
    }
    host = std::move(out);
    return 0;
}

int hostPath(std::string_view path, std::string& host) {
    HostFacts facts;
    return lookUpHostPath(path, host, facts);
}

}  // namespace vantor
