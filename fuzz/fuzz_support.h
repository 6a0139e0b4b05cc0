#pragma once
// What the fuzz targets share: one input split into the files of a run, a private working tree
// per process, and fuzz bytes turned into a key script.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantor::fuzz {

// Parts of one input, split at kPartSeparator; missing parts are empty.
inline constexpr std::string_view kPartSeparator = "\n@@@@\n";
std::vector<std::string> splitParts(const std::uint8_t* data, std::size_t size, std::size_t count);

// The process's working tree (created on first use, removed at exit): ROOT/work, ROOT/tpl,
// ROOT/scr, ROOT/out, emptied by enterTree for every input. A run works inside ROOT, confined to
// it (confineHostPaths), and the printer writes to ROOT/printer.txt, so nothing a run does lands
// elsewhere; the TreeVisit lifts the confinement and goes back to the directory the process
// started in, where the fuzzer keeps its corpus.
const std::string& treeRoot();
struct [[nodiscard]] TreeVisit {
    TreeVisit() = default;
    TreeVisit(const TreeVisit&) = delete;
    TreeVisit& operator=(const TreeVisit&) = delete;
    ~TreeVisit();
};
TreeVisit enterTree();
// The command interpreter for the programs' command lines: a script in the tree that ends at once
// whatever it is asked to run.
std::string treeInterpreter();
// Writes ROOT/relative (the directory must exist); "@ROOT@" in text becomes the root.
void writeTreeFile(const std::string& relative, std::string_view text, bool substituteRoot = true);

// Does the text stay inside the tree when a run takes names from it? A run may name any file it
// likes (that is its job), so the targets refuse inputs that could name one outside the tree: a
// ".." anywhere, or a separator that could begin an absolute path (one not preceded by a name
// character or by "@ROOT@").
bool staysInTree(std::string_view text);

// Fuzz bytes as a key script: a fixed table gives each byte a named key or a character, so that
// every input is a valid script and the command keys come up often. Bytes kAfterFirst to 1Fh make
// the next key wait for 0 to 5 polls (<after N>); one with no key after it, or after another such
// byte, stands for nothing.
inline constexpr std::uint8_t kAfterFirst = 0x1A;
std::string keyScriptOf(std::string_view bytes);
// The named key a byte below 20h other than an <after N> byte stands for ("Enter", "F1", ...).
const char* keyNameOfByte(std::uint8_t b);

// A failed check of a target: message on stderr, then abort (the fuzzer's crash).
[[noreturn]] void checkFailed(const char* what, const std::string& detail);

}  // namespace vantor::fuzz
