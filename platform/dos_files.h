#pragma once
// DOS file services over POSIX. Every call returns 0 or a DOS error number, because the programs
// act on those numbers. Paths are given in the system's form (either separator, an optional drive
// "X:" mapped through VANTOR_DRIVE_X) and resolved by hostPath.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

namespace doserr {
constexpr int InvalidFunction = 1;
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int InvalidHandle = 6;
constexpr int InsufficientMemory = 8;
constexpr int InvalidFormat = 11;
constexpr int InvalidDrive = 15;
constexpr int NoMoreFiles = 18;
constexpr int WriteFault = 29;
constexpr int ReadFault = 30;
constexpr int DiskFull = 39;  // a write that could not write everything
}  // namespace doserr

// The DOS error number for a POSIX errno (ENOENT 2, ENOTDIR 3, EMFILE 4, EACCES 5, ENOMEM and
// E2BIG 8, ENOEXEC 11, ENOSPC 39, any other the errno value). Close relatives map alike:
// ENAMETOOLONG and ELOOP 3, ENFILE 4, EPERM, EISDIR, EROFS and ETXTBSY 5, EBADF 6, EDQUOT 39.
int dosErrorFromErrno(int err);

// --- host file names ---

inline bool isPathSeparator(char c) { return c == '\\' || c == '/'; }
// Does the path begin with a drive "X:" (any letter, either case)?
bool hasDrive(std::string_view path);
// Index of the last separator ("\" or "/"), or npos.
std::size_t lastSeparator(std::string_view path);
// The last component of a path (after the last separator and any drive).
std::string_view lastComponent(std::string_view path);
// Does the file name (its last component only) hold a "."?
bool nameHasDot(std::string_view path);
// Appends the directory separator the path uses: "\" normally; "/" for a path that holds "/" and
// no "\"; nothing when it already ends in a separator. An empty path stays empty.
std::string appendSeparator(std::string_view dir);
// The host path for a system path: separators become "/", a drive maps through VANTOR_DRIVE_X
// (unmapped: error PathNotFound), each existing component is matched exactly, else
// case-insensitively (the name in lower case when it exists, else the first match in directory
// order); components that do not exist are kept as given (a new file gets its name as given); "."
// and ".." pass through; a trailing separator stays. Returns 0 or a DOS error (FileNotFound for a path holding a NUL byte).
int hostPath(std::string_view path, std::string& host);

// A confinement for running the programs on untrusted input (the fuzz targets): once set, every
// path that resolves outside root is refused (PathNotFound) and no program is started. Unset
// (empty root) by default; the programs never set it.
void confineHostPaths(const std::string& root);
bool hostPathsConfined();

// --- handles ---

using DosHandle = int;
constexpr DosHandle kNoHandle = -1;

// Handles are close-on-exec: started programs do not inherit them. A directory opened as a file
// is AccessDenied; a missing directory on the way PathNotFound, a missing file FileNotFound.
int dosOpenRead(std::string_view path, DosHandle& h);
int dosOpenReadWrite(std::string_view path, DosHandle& h);

// What a cache needs to know that a file is still the one it read: the same device, inode, size,
// modification and change times (in nanoseconds) mean the same bytes.
struct DosFileStat {
    bool regular = false;  // a normal file (links followed)
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, modified = 0, changed = 0;
};
// A file time in nanoseconds, and the wall clock on the same scale.
std::int64_t nanoseconds(const struct timespec& t);
std::int64_t fileClockNow();
// A file changed just before it was read could change again within the same tick of the file
// system's clock and keep its times: what was read from it is kept only when the change lies more
// than a tick (100 ms, well above any file-time granularity) before the reading.
bool settledAt(std::int64_t changed, std::int64_t readAt);

// A file found unchanged is taken again for a moment without asking the disk: another program's
// change within it is no different from one made a moment later. This program's own changes end
// the trust at once: the caller counts them, and a trust holds while the count is the one it was
// given with.
struct FileTrust {
    std::int64_t checkedAt = 0;  // monotonicNow() of the check
    std::uint64_t changes = 0;   // the count of own changes then
};
constexpr std::int64_t kFileTrustedFor = 50'000'000;  // 50 ms
std::int64_t monotonicNow();
inline bool stillTrusted(const FileTrust& t, std::uint64_t changes, std::int64_t now) {
    return t.changes == changes && now - t.checkedAt < kFileTrustedFor;
}
// While a run counts its own changes to files, what it finds current on disk (a directory's
// listing, a file's reading kept by the caller) is trusted for a moment: taken again without
// asking, while neither that count nor this program's names made, removed or renamed since have
// moved. Null ends it (the count's owner does so before the count goes).
void trustHostFiles(const std::uint64_t* ownChanges);
// The trust to keep with what has just been found current (checkedAt 0 when no run trusts), and
// whether one kept still holds.
FileTrust hostTrustNow();
bool hostTrustHolds(const FileTrust& t);

// dosOpenRead that also gives the open file's stat (taken once, on the open handle).
int dosOpenReadStat(std::string_view path, DosHandle& h, DosFileStat& st);
// The same for reading and writing (dosOpenReadWrite).
int dosOpenReadWriteStat(std::string_view path, DosHandle& h, DosFileStat& st);
// The stat of an open file: 0 or the DOS error.
int dosHandleStat(DosHandle h, DosFileStat& st);
// The stat of the normal file at the path without opening it, usually one system call: 0, the
// errors of dosOpenRead for a path that is not there, AccessDenied for a directory or any other
// kind of file. A cache that holds a file with this stat need not open it again.
int dosFileStat(std::string_view path, DosFileStat& st);
// Creates the file afresh (truncated when it exists), open for reading and writing.
int dosCreate(std::string_view path, DosHandle& h);
// Reads until n bytes are in or the file ends: got < n means the end of the file.
int dosRead(DosHandle h, void* buf, std::size_t n, std::size_t& got);
// Reads n bytes from the offset (or until the file ends) without moving the handle's position:
// one call where a seek and a read take two.
int dosReadAt(DosHandle h, std::int64_t offset, void* buf, std::size_t n, std::size_t& got);
// A short write (disk full) is error DiskFull.
int dosWrite(DosHandle h, const void* buf, std::size_t n);
// whence: 0 from start, 1 from the current position, 2 from the end.
int dosSeek(DosHandle h, std::int64_t offset, int whence, std::int64_t& newPos);
int dosClose(DosHandle h);
int dosDelete(std::string_view path);
// Does a normal file (not a directory) exist at the path?
bool dosFileExists(std::string_view path);
bool dosDirExists(std::string_view path);

// Whole-file helpers on top of the handles.
int readWholeFile(std::string_view path, std::string& data);
int writeWholeFile(std::string_view path, std::string_view data);
// The same bytes and the same file afterwards, but an existing file is written over in place and
// then cut to length instead of being emptied first: a file emptied and written again is pushed to
// disk at close by the file system (ext4), and the next program to empty it waits for that write.
// For the work files every run writes again.
int rewriteWholeFile(std::string_view path, std::string_view data);

// --- find first / find next ---

// The program-owned search record. Normal files only (no directories, no hidden files), in
// directory order; the pattern's last component may hold * and ? (DOS rules over name and
// extension, matched case-insensitively).
struct DosFindRecord {
    std::string name;       // the file name as found on disk
    std::uint32_t size = 0;
    std::uint16_t date = 0, time = 0;  // DOS packed date and time
    // search state
    std::vector<std::string> pending;
    std::vector<std::uint32_t> pendingSize;
    std::vector<std::uint32_t> pendingStamp;
    std::size_t next = 0;
};
// 0 with the first match in rec, or NoMoreFiles / PathNotFound. Names starting with "." are the
// hidden files. A pattern without directory part searches the current directory, "X:" alone the
// drive's directory.
int dosFindFirst(std::string_view pattern, DosFindRecord& rec);
int dosFindNext(DosFindRecord& rec);
// DOS wildcard match of one file name against one pattern component, case-insensitively. Name
// and extension (after the last ".") are matched apart: "*" takes the rest of its part, "?" one
// character or nothing at the part's end. So "*.*" matches every name, "*" and "*." only names
// without extension, "*.TPL" every name with extension TPL. Parts have no 8.3 length limit.
bool dosWildcardMatch(std::string_view pattern, std::string_view name);

// --- current directory ---

// The current directory in host form (e.g. "/home/ann/work").
int dosGetCwd(std::string& dir);
int dosChdir(std::string_view dir);

}  // namespace vantor
