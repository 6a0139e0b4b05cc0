// Host file names: the system's paths ("\" or "/", drive letters, upper-cased names) turned into
// paths of the host file system, and the DOS error numbers of POSIX failures.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/dos_files.h"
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

// The first entry of dir (in directory order) whose name equals name ignoring case.
bool findIgnoringCase(const std::string& dir, std::string_view name, std::string& found) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    bool ok = false;
    while (dirent* e = readdir(d)) {
        if (sameIgnoringCase(e->d_name, name)) {
            found = e->d_name;
            ok = true;
            break;
        }
    }
    closedir(d);
    return ok;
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

int hostPath(std::string_view path, std::string& host) {
    host.clear();
    // The host cannot name a file with a NUL in it; cutting there would name another file.
    if (path.find('\0') != std::string_view::npos) return doserr::FileNotFound;
    std::string out;
    std::string_view rest = path;
    if (hasDrive(rest)) {
        std::string var = "VANTOR_DRIVE_";
        var += upperChar(rest[0]);
        const char* dir = std::getenv(var.c_str());
        if (!dir || !*dir) return doserr::PathNotFound;
        // The mapped directory is both the drive's root and its current directory.
        out = dir;
        rest.remove_prefix(2);
    } else if (!rest.empty() && isPathSeparator(rest.front())) {
        out.assign(1, '/');
    }
    bool lookUp = true;  // false once a component is missing: nothing below it can exist
    std::size_t pos = 0;
    while (pos < rest.size()) {
        std::size_t end = rest.find_first_of("\\/", pos);
        if (end == std::string_view::npos) end = rest.size();
        std::string_view comp = rest.substr(pos, end - pos);
        pos = end + 1;
        if (comp.empty()) continue;
        std::size_t baseLen = out.size();
        appendName(out, comp);
        if (lookUp && comp != "." && comp != "..") {
            struct stat st;
            if (lstat(out.c_str(), &st) != 0) {
                std::string found;
                if (findIgnoringCase(out.substr(0, baseLen), comp, found)) {
                    out.resize(baseLen);
                    appendName(out, found);
                } else {
                    lookUp = false;
                }
            }
        }
    }
    if (!path.empty() && isPathSeparator(path.back()) && !out.empty() && out.back() != '/') out += '/';
    if (!insideJail(out.empty() ? std::string(".") : out)) return doserr::PathNotFound;
    host = std::move(out);
    return 0;
}

}  // namespace vantor
