#include "platform/headless.h"

#include <cstdio>

namespace vantor {

HeadlessBackend::HeadlessBackend(KeyScript keys) : script_(std::move(keys)) {}

bool HeadlessBackend::nextTyped() const {
    if (next_ >= script_.keys.size()) return false;
    int after = script_.keys[next_].afterPolls;
    return after >= 0 && pollsSinceTaken_ > after;
}

KeyCode HeadlessBackend::take(Machine& m) {
    if (!nextTyped()) {
        // A blocking read: the screen as the user would see it while the program waits.
        ++blockingReads_;
        writeScreenFrame(log, m, "=== read " + std::to_string(blockingReads_) + " " + cursorText(m));
        if (next_ >= script_.keys.size()) {
            std::fputs("key input ended\n", stderr);
            exitProgram(3);
        }
    }
    pollsSinceTaken_ = 0;
    return script_.keys[next_++].code;
}

KeyCode HeadlessBackend::readKey(Machine& m) { return take(m); }

bool HeadlessBackend::keyWaiting(Machine&) {
    if (next_ >= script_.keys.size()) return false;
    if (nextTyped()) return true;
    ++pollsSinceTaken_;
    return nextTyped();
}

bool HeadlessBackend::pauseKey(Machine& m, KeyCode& key) {
    if (next_ >= script_.keys.size()) return false;
    key = take(m);
    return true;
}

void HeadlessBackend::discardKeys(Machine&) {
    // Only a key that has been typed (seen by polls) is in the buffer; the rest of the script is
    // typed later, when reads ask for it.
    if (nextTyped()) {
        ++next_;
        pollsSinceTaken_ = 0;
    }
}

void HeadlessBackend::finish(Machine& m, int exitCode) {
    if (finished_) return;
    finished_ = true;
    writeScreenFrame(log, m, "=== exit " + std::to_string(exitCode) + " " + cursorText(m));
}

}  // namespace vantor
