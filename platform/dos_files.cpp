// DOS file handles over POSIX file descriptors, and the current directory.
#include "platform/dos_files.h"

#include "platform/host_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantor {

namespace {

// DOS tells a missing file (2) from a missing directory on the way to it (3); POSIX says ENOENT
// for both.
int openError(const std::string& host, int err) {
    if (err != ENOENT || host.empty()) return dosErrorFromErrno(err);
    std::string dir = host;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::size_t sep = dir.rfind('/');
    if (sep == std::string::npos)
        dir.assign(1, '.');
    else
        dir.resize(sep == 0 ? 1 : sep);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return doserr::PathNotFound;
    return doserr::FileNotFound;
}

void fillStat(const struct stat& st, DosFileStat& out) {
    out.regular = S_ISREG(st.st_mode);
    out.device = std::uint64_t(st.st_dev);
    out.inode = std::uint64_t(st.st_ino);
    out.size = std::int64_t(st.st_size);
    out.modified = nanoseconds(st.st_mtim);
    out.changed = nanoseconds(st.st_ctim);
}

// Fills the whole request unless the file ends: callers take a short count as the end. From the
// handle's position when at is negative, else from at without moving the position.
int readFully(DosHandle h, void* buf, std::size_t n, std::size_t& got, std::int64_t at) {
    got = 0;
    while (got < n) {
        char* into = static_cast<char*>(buf) + got;
        ssize_t r = at < 0 ? ::read(h, into, n - got) : ::pread(h, into, n - got, static_cast<off_t>(at) + off_t(got));
        if (r < 0) {
            if (errno == EINTR) continue;
            return dosErrorFromErrno(errno);
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
    }
    return 0;
}

// st: the open file's fstat (zeroed when that failed).
int openAs(const std::string& host, int flags) {
    int fd;
    do {
        // Not blocking: a FIFO named as a template or screen file would wait for a writer for ever.
        fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openHost(std::string_view path, int flags, DosHandle& h, struct stat& st) {
    h = kNoHandle;
    st = {};
    std::string host;
    // A file that opens as spelled is the one the look-up would find (it keeps every component
    // that exists as spelled), so the look-up is only needed when that open fails. Not so for a
    // file to be made: an existing case variant of its name is the one to open.
    int fd = -1;
    if (!(flags & O_CREAT) && spelledHostPath(path, host)) fd = openAs(host, flags);
    if (fd < 0) {
        HostFacts facts;
        if (int err = lookUpHostPath(path, host, facts)) return err;
        // Known not to be there: the open would fail and the error be looked up.
        if (facts.entry == HostEntry::Missing && !(flags & O_CREAT)) return doserr::FileNotFound;
        // A file made anew is a new name in its directory.
        if ((flags & O_CREAT) && facts.entry != HostEntry::Exists) noteHostNamesMayHaveChanged();
        fd = openAs(host, flags);
    }
    if (fd < 0) return openError(host, errno);
    // POSIX opens directories, FIFOs and sockets too; DOS files are none of these.
    if (fstat(fd, &st) != 0) st = {};
    if (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        ::close(fd);
        st = {};
        return doserr::AccessDenied;
    }
    // Not blocking means nothing for a normal file; a device is read as it comes.
    if (!S_ISREG(st.st_mode)) {
        int fl = fcntl(fd, F_GETFL);
        if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    }
    h = fd;
    return 0;
}

int openHost(std::string_view path, int flags, DosHandle& h) {
    struct stat st;
    return openHost(path, flags, h, st);
}

// The stat of a looked-up host path, links followed: what the look-up saw when that is the same
// thing, else asked afresh. False (errno set) when there is none.
bool statLookedUp(const std::string& host, const HostFacts& facts, struct stat& st) {
    if (host.empty() || facts.entry == HostEntry::Missing) {
        errno = ENOENT;
        return false;
    }
    if (facts.entry == HostEntry::Exists && !S_ISLNK(facts.st.st_mode) && host.back() != '/') {
        st = facts.st;
        return true;
    }
    return ::stat(host.c_str(), &st) == 0;
}

bool statHost(std::string_view path, struct stat& st) {
    std::string host;
    HostFacts facts;
    return lookUpHostPath(path, host, facts) == 0 && statLookedUp(host, facts, st);
}

}  // namespace

std::int64_t nanoseconds(const struct timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

std::int64_t fileClockNow() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

std::int64_t monotonicNow() {
    struct timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return nanoseconds(t);
}

bool settledAt(std::int64_t changed, std::int64_t readAt) {
    constexpr std::int64_t kTick = 100'000'000;
    return readAt - changed > kTick;
}

int dosOpenRead(std::string_view path, DosHandle& h) { return openHost(path, O_RDONLY, h); }

int dosOpenReadWrite(std::string_view path, DosHandle& h) { return openHost(path, O_RDWR, h); }

namespace {

int openStat(std::string_view path, int flags, DosHandle& h, DosFileStat& st) {
    st = DosFileStat{};
    struct stat hs;
    int err = openHost(path, flags, h, hs);
    if (err == 0) fillStat(hs, st);
    return err;
}

}  // namespace

int dosOpenReadStat(std::string_view path, DosHandle& h, DosFileStat& st) { return openStat(path, O_RDONLY, h, st); }

int dosOpenReadWriteStat(std::string_view path, DosHandle& h, DosFileStat& st) { return openStat(path, O_RDWR, h, st); }

int dosHandleStat(DosHandle h, DosFileStat& st) {
    st = DosFileStat{};
    struct stat hs;
    if (::fstat(h, &hs) != 0) return dosErrorFromErrno(errno);
    fillStat(hs, st);
    return 0;
}

int dosFileStat(std::string_view path, DosFileStat& st) {
    st = DosFileStat{};
    std::string host;
    HostFacts facts;
    if (int err = lookUpHostPath(path, host, facts)) return err;
    if (facts.entry == HostEntry::Missing) return doserr::FileNotFound;
    struct stat hs;
    if (!statLookedUp(host, facts, hs)) return openError(host, errno);
    if (!S_ISREG(hs.st_mode)) return doserr::AccessDenied;
    fillStat(hs, st);
    return 0;
}

int dosCreate(std::string_view path, DosHandle& h) { return openHost(path, O_RDWR | O_CREAT | O_TRUNC, h); }

int dosRead(DosHandle h, void* buf, std::size_t n, std::size_t& got) { return readFully(h, buf, n, got, -1); }

int dosWrite(DosHandle h, const void* buf, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::write(h, static_cast<const char*>(buf) + done, n - done);
        if (r < 0) {
            if (errno == EINTR) continue;
            return dosErrorFromErrno(errno);
        }
        if (r == 0) return doserr::DiskFull;
        done += static_cast<std::size_t>(r);
    }
    return 0;
}

int dosReadAt(DosHandle h, std::int64_t offset, void* buf, std::size_t n, std::size_t& got) {
    got = 0;
    if (offset < 0) return doserr::InvalidFunction;
    return readFully(h, buf, n, got, offset);
}

int dosSeek(DosHandle h, std::int64_t offset, int whence, std::int64_t& newPos) {
    static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    newPos = 0;
    if (whence < 0 || whence > 2) return doserr::InvalidFunction;
    off_t r = ::lseek(h, static_cast<off_t>(offset), kWhence[whence]);
    if (r < 0) return dosErrorFromErrno(errno);
    newPos = r;
    return 0;
}

int dosClose(DosHandle h) {
    if (h < 0) return doserr::InvalidHandle;
    // Linux frees the descriptor even when close reports EINTR, so it is never retried.
    if (::close(h) != 0 && errno != EINTR) return dosErrorFromErrno(errno);
    return 0;
}

int dosDelete(std::string_view path) {
    std::string host;
    if (int err = hostPath(path, host)) return err;
    noteHostNamesMayHaveChanged();
    if (::unlink(host.c_str()) != 0) return openError(host, errno);
    return 0;
}

bool dosFileExists(std::string_view path) {
    struct stat st;
    return statHost(path, st) && !S_ISDIR(st.st_mode);
}

bool dosDirExists(std::string_view path) {
    struct stat st;
    return statHost(path, st) && S_ISDIR(st.st_mode);
}

int readWholeFile(std::string_view path, std::string& data) {
    data.clear();
    DosHandle h;
    if (int err = dosOpenRead(path, h)) return err;
    char buf[65536];
    std::size_t got = 0;
    int err;
    // dosRead fills the buffer unless the file ends, so a short count is the end.
    while ((err = dosRead(h, buf, sizeof buf, got)) == 0) {
        data.append(buf, got);
        if (got < sizeof buf) break;
    }
    dosClose(h);
    return err;
}

int writeWholeFile(std::string_view path, std::string_view data) {
    DosHandle h;
    if (int err = dosCreate(path, h)) return err;
    int err = dosWrite(h, data.data(), data.size());
    int closeErr = dosClose(h);
    return err ? err : closeErr;
}

int rewriteWholeFile(std::string_view path, std::string_view data) {
    DosHandle h;
    struct stat st;
    if (int err = openHost(path, O_RDWR | O_CREAT, h, st)) return err;
    int err = dosWrite(h, data.data(), data.size());
    // The file ends where the writing stopped, as an emptied and written file would. A whole
    // write over a file no longer than the data leaves nothing to cut (and has set the file's
    // times as the cut would).
    int cutErr = 0;
    if (err != 0 || data.empty() || !S_ISREG(st.st_mode) || st.st_size > off_t(data.size())) {
        const off_t end = err == 0 ? off_t(data.size()) : ::lseek(h, 0, SEEK_CUR);
        cutErr = end < 0 || ::ftruncate(h, end) != 0 ? dosErrorFromErrno(errno) : 0;
    }
    int closeErr = dosClose(h);
    return err ? err : cutErr ? cutErr : closeErr;
}

int dosGetCwd(std::string& dir) {
    dir.clear();
    std::string buf(256, '\0');
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) return dosErrorFromErrno(errno);
        buf.resize(buf.size() * 2);
    }
    dir.assign(buf.c_str());
    return 0;
}

int dosChdir(std::string_view dir) {
    std::string host;
    if (int err = hostPath(dir, host)) return err;
    if (::chdir(host.c_str()) != 0) {
        // DOS has one answer for a directory that is not there.
        if (errno == ENOENT) return doserr::PathNotFound;
        return dosErrorFromErrno(errno);
    }
    return 0;
}

}  // namespace vantor
