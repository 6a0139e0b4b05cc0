#pragma once
// hostPath with what it learned about the file on the way, so that the file services do not ask
// the host again.
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace vantor {

enum class HostEntry {
    Unknown,
    Exists,   // the host path names an entry; st is its lstat()
    Missing,  // no entry of that name in any case, and the directory that would hold it exists
};

struct HostFacts {
    HostEntry entry = HostEntry::Unknown;
    struct stat st {};
};

// The same result as hostPath, plus the facts.
int lookUpHostPath(std::string_view path, std::string& host, HostFacts& facts);

// The host path with every component as spelled: what lookUpHostPath gives for a path that exists
// as spelled, so that a file can be opened first and looked up only when that fails. False when
// there is no such form, when paths are confined (the look-up must come first), and when the
// name is not in a listing of its directory read before (it is most likely missing, and the
// look-up tells that with fewer questions).
bool spelledHostPath(std::string_view path, std::string& host);

// This program made, removed or renamed a name through the file services, or started a program: a
// trusted listing or file (see trustHostFiles) is asked again.
void noteHostNamesMayHaveChanged();

}  // namespace vantor
