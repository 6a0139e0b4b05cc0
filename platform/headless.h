#pragma once
// The headless console: video memory in memory only, keys from a key script, frames to the
// screen log.
#include <memory>
#include <string>

#include "platform/key_script.h"
#include "platform/machine.h"
#include "platform/screen_log.h"

namespace vantor {

class HeadlessBackend : public Backend {
public:
    // keys already parsed; the log is opened by the caller (or left closed).
    explicit HeadlessBackend(KeyScript keys);

    KeyCode readKey(Machine& m) override;
    bool keyWaiting(Machine& m) override;
    bool pauseKey(Machine& m, KeyCode& key) override;
    void discardKeys(Machine& m) override;
    void finish(Machine& m, int exitCode) override;

    ScreenLog log;

private:
    // Takes the next key; a key a poll has already seen is typed ahead and needs no frame.
    KeyCode take(Machine& m);
    // Has the next key been typed, i.e. have enough polls passed since the previous key?
    bool nextTyped() const;

    KeyScript script_;
    std::size_t next_ = 0;
    int pollsSinceTaken_ = 0;
    int blockingReads_ = 0;
    bool finished_ = false;
};

}  // namespace vantor
