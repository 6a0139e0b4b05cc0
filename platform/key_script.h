#pragma once
// The headless console's key script: characters stand for themselves (UTF-8 mapped to code page
// 437), line breaks are ignored, named keys are written <Enter> <Esc> <Tab> <S-Tab> <BS> <Up>
// <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del> <F1>..<F10> <Space> <lt>, and
// <after N> makes the next key wait for N polls.
#include <string>
#include <vector>

#include "platform/keys.h"

namespace vantor {

struct ScriptKey {
    KeyCode code = 0;
    int afterPolls = -1;  // -1: typed only when a read asks for it
};

struct KeyScript {
    std::vector<ScriptKey> keys;
    std::string error;  // empty when the script parsed
};

KeyScript parseKeyScript(const std::string& text);

}  // namespace vantor
