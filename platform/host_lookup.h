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

}  // namespace vantor
