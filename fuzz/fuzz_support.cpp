/*
 * Gives the fuzz targets a private directory tree, cuts their input into parts and turns bytes
 * into key scripts. A target splits its input, rejects parts with paths that could lead outside,
 * calls enterTree, writes its files and runs a program while the TreeVisit is alive. The tree is
 * made once per process and emptied on every visit, so files must be written after enterTree. A
 * broken expectation ends the process through checkFailed.
 */
#include "fuzz/fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/cp437.h"
#include "platform/dos_files.h"

namespace vantor::fuzz {

namespace fs = std::filesystem;

// Always returns count parts: the last one keeps any further separators as plain text, and missing
// ones are empty. With count 3 and a single separator, the third part is empty.
std::vector<std::string> splitParts(const std::uint8_t* data, std::size_t size, std::size_t count) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    parts.reserve(count);
    while (parts.size() + 1 < count) {
        std::size_t at = in.find(kPartSeparator);
        if (at == std::string_view::npos) break;
        parts.emplace_back(in.substr(0, at));
        in.remove_prefix(at + kPartSeparator.size());
    }
    parts.emplace_back(in);
    parts.resize(count);
    return parts;
}

namespace {

struct Tree {
    std::string root;
    std::string home;  // the directory the process started in
    // Also changes the environment of the whole process, so settings inherited from the caller do
    // not reach the runs.
    Tree() {
        home = fs::current_path().string();
        char pattern[] = "/tmp/vantor-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("mkdtemp");
            std::abort();
        }
        root = pattern;
        // Printer output goes into the tree, and no drive letter may lead elsewhere.
        setenv("VANTOR_PRINTER", (root + "/printer.txt").c_str(), 1);
        for (char d = 'A'; d <= 'Z'; ++d) unsetenv((std::string("VANTOR_DRIVE_") + d).c_str());
        unsetenv("VANTOR_NOW");
    }
    // Leaves the tree before deleting it, as the process may still be standing in it. This runs at
    // a normal exit only; after an abort the directory stays.
    ~Tree() {
        std::error_code ec;
        if (chdir("/tmp") == 0) fs::remove_all(root, ec);
    }
};

Tree& tree() {
    static Tree t;  // one tree per fuzz process; the programs themselves keep no such state
    return t;
}

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
           c == '-' || c == '.' || c == '@';
}

}  // namespace

// The first call creates the tree, with all the side effects of its constructor.
const std::string& treeRoot() { return tree().root; }

std::string treeInterpreter() { return treeRoot() + "/true"; }

// Undoes enterTree when the caller's variable goes out of scope. A caller that drops the returned
// value would end the visit at once.
TreeVisit::~TreeVisit() {
    confineHostPaths("");
    if (chdir(tree().home.c_str()) != 0) checkFailed("chdir", tree().home);
}

TreeVisit enterTree() {
    const std::string& root = treeRoot();
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(root, ec)) fs::remove_all(e.path(), ec);
    for (const char* d : {"work", "tpl", "scr", "out"}) fs::create_directory(root + "/" + d, ec);
    // The interpreter the runs are given: inside the tree, as the confinement below wants every
    // program started, and it runs nothing.
    writeTreeFile("true", "#!/bin/true\n", false);
    chmod(treeInterpreter().c_str(), 0755);
    // Runs take relative names from the working directory.
    if (chdir(root.c_str()) != 0) checkFailed("chdir", root);
    // Whatever names the input makes up (OUTFILE /bin/sh, an empty output directory), nothing
    // outside the tree is read, written or run.
    confineHostPaths(root);
    return {};
}

// The target's directory must exist already, since opening a file creates none. The search for
// @ROOT@ goes on behind the inserted path, so inserted text is not scanned again.
void writeTreeFile(const std::string& relative, std::string_view text, bool substituteRoot) {
    std::string data(text);
    if (substituteRoot) {
        const std::string& root = treeRoot();
        for (std::size_t at = data.find("@ROOT@"); at != std::string::npos; at = data.find("@ROOT@", at + root.size()))
            data.replace(at, 6, root);
    }
    std::ofstream f(treeRoot() + "/" + relative, std::ios::binary | std::ios::trunc);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    if (!f) checkFailed("cannot write", relative);
}

// Lets a slash or backslash pass only right after a name character, which rules out absolute
// paths: "@ROOT@/out" and "a/b" pass, "/bin/sh", "C:\x" and "a//b" do not. The "@" counts as a
// name character for the sake of the placeholder.
bool staysInTree(std::string_view text) {
    if (text.find("..") != std::string_view::npos) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '/' && text[i] != '\\') continue;
        if (i == 0 || !isNameChar(text[i - 1])) return false;
    }
    return true;
}

// The assertion ties the table to kAfterFirst, so adding a name moves the bytes that mean <after
// N>. The modulo keeps other bytes inside the table.
const char* keyNameOfByte(std::uint8_t b) {
    static constexpr const char* kNamed[] = {
        "Enter", "Esc", "Tab", "S-Tab", "BS", "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn",
        "Ins",   "Del", "F1",  "F2",    "F3", "F4", "F5",   "F6",   "F7",    "F8",   "F9",  "F10",  "Space"};
    static_assert(sizeof kNamed / sizeof kNamed[0] == kAfterFirst);
    return kNamed[b % kAfterFirst];
}

// In a run of <after N> bytes only the first counts: 0x1C 0x1F 0x00 becomes "<after 2><Enter>".
// The key script target works out the same rules on its own to compare, so both must change
// together. A literal "<" is spelled <lt> because it would otherwise open a key name.
std::string keyScriptOf(std::string_view bytes) {
    std::string script;
    script.reserve(bytes.size() * 3);
    bool afterPending = false;
    for (char ch : bytes) {
        auto b = static_cast<std::uint8_t>(ch);
        if (b >= kAfterFirst && b < 0x20) {
            if (!afterPending) script += "<after " + std::to_string(b - kAfterFirst) + ">";
            afterPending = true;
            continue;
        }
        afterPending = false;
        if (b < 0x20)
            script += std::string("<") + keyNameOfByte(b) + ">";
        else if (b == 0x7F)
            script += "<Del>";
        else if (b == '<')
            script += "<lt>";
        else
            appendCp437Utf8(script, b);
    }
    // An <after N> must be followed by a key.
    if (afterPending) script.erase(script.rfind('<'));
    return script;
}

// Does not return; the abort is what makes the fuzzer record the input as failing.
void checkFailed(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz check failed: %s: %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace vantor::fuzz
