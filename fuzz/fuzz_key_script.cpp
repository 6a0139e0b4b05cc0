// The key-script parser and the headless keyboard behind it. The input is parsed as a script
// (any bytes); then its bytes, through the targets' own key table, must parse back to exactly the
// keys the table stands for; then the parsed script drives a headless keyboard by reads, polls and
// pauses (chosen by the input's bytes), which must hand out the script's keys in order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/bios.h"
#include "platform/key_script.h"
#include "platform/keys.h"
#include "platform/machine.h"

namespace {

using namespace vantor;

// The key each byte stands for in keyScriptOf (0 for an <after N> byte).
KeyCode keyOfByte(std::uint8_t b) {
    KeyCode code = 0;
    if (b >= fuzz::kAfterFirst && b < 0x20)
        return 0;
    if (b < 0x20)
        keyForName(fuzz::keyNameOfByte(b), code);
    else if (b == 0x7F)
        keyForName("Del", code);
    else
        code = keyForChar(b);
    return code;
}

void checkRoundTrip(const std::string& bytes) {
    // What the table promises: each key byte a key, and the first of a run of <after N> bytes
    // before a key makes that key wait N polls.
    std::vector<ScriptKey> want;
    int after = -1;
    for (char ch : bytes) {
        auto b = static_cast<std::uint8_t>(ch);
        if (KeyCode k = keyOfByte(b); k != 0) {
            want.push_back(ScriptKey{k, after});
            after = -1;
        } else if (after < 0) {
            after = b - fuzz::kAfterFirst;
        }
    }
    KeyScript s = parseKeyScript(fuzz::keyScriptOf(bytes));
    if (!s.error.empty()) fuzz::checkFailed("table script refused", s.error);
    if (s.keys.size() != want.size()) fuzz::checkFailed("table script key count", std::to_string(s.keys.size()));
    for (std::size_t i = 0; i < want.size(); ++i)
        if (s.keys[i].code != want[i].code || s.keys[i].afterPolls != want[i].afterPolls)
            fuzz::checkFailed("table script key", std::to_string(i) + ": " + std::to_string(s.keys[i].code) +
                                                      " want " + std::to_string(want[i].code));
}

void driveKeyboard(const std::string& text, const KeyScript& parsed, const std::string& ops) {
    std::unique_ptr<Machine> m = openHeadlessMachine(text);
    std::size_t taken = 0;
    const auto expect = [&](KeyCode k) {
        if (taken >= parsed.keys.size()) fuzz::checkFailed("key handed out past the script", std::to_string(k));
        if (parsed.keys[taken].code != k)
            fuzz::checkFailed("key out of order", std::to_string(taken) + ": " + std::to_string(k));
        ++taken;
    };
    int code = runProgram(*m, [&](Machine& mm) {
        for (char op : ops) {
            switch (static_cast<std::uint8_t>(op) % 4) {
            case 0:
                expect(biosReadKey(mm));
                break;
            case 1: {
                KeyCode k = 0;
                bool got = waitAnyKey(mm, &k);
                if (got) expect(k);
                else if (taken < parsed.keys.size()) fuzz::checkFailed("pause saw no key", std::to_string(taken));
                break;
            }
            default:
                (void)biosKeyWaiting(mm);
                break;
            }
        }
        return 0;
    });
    // Exit 3 only when a read came after the last key.
    if (code == 3 && taken != parsed.keys.size()) fuzz::checkFailed("keys ended early", std::to_string(taken));
    if (code != 0 && code != 3) fuzz::checkFailed("keyboard exit code", std::to_string(code));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    KeyScript parsed = parseKeyScript(text);
    if (parsed.error.empty()) {
        if (parsed.keys.size() > text.size()) fuzz::checkFailed("more keys than bytes", text);
        for (const ScriptKey& k : parsed.keys)
            if (k.afterPolls < -1) fuzz::checkFailed("negative poll count", text);
        driveKeyboard(text, parsed, text);
    } else if (!parsed.keys.empty()) {
        fuzz::checkFailed("keys kept after an error", parsed.error);
    }
    checkRoundTrip(text);
    return 0;
}
