/*
 * Fills the run's screen table from the interface file, then uses it to load a screen and to find
 * field records. startScreenTables has to run first: while the count is 0, makeScreenCurrent
 * accepts no index.
 */
#include "generator/screendata/screen_run.h"

#include <algorithm>

#include "generator/core/gen_run.h"
#include "generator/flow/messages.h"
#include "platform/text.h"

namespace vantor {

void startScreenTables(GenRun& run) {
    ScreenTable& t = run.screens.table;
    t.count = std::clamp(run.gif.screenCount, 0, std::min(kScreenSlots, kGifScreenSlots));
    // The source list counts from 0 and the table from 1: screens[0] becomes entry[1].
    for (int i = 1; i <= t.count; ++i) t.entry[std::size_t(i)].name = cutText(run.gif.screens[std::size_t(i - 1)], kScreenNameMax);
}

void makeScreenCurrent(GenRun& run, int index) {
    ScreenData& sd = run.screens;
    if (index < 1 || index > sd.table.count) return;
    sd.current.index = index;
    sd.current.name = sd.table.entry[std::size_t(index)].name;
    freeScreenTables(sd.fields);
    if (!loadScreen(sd, run.gif.screenDir, run.workDir, sd.current.name)) reportWarning(run, kLoadErrorMessage);
}

bool readCurrentFieldRecord(GenRun& run, int field) {
    ScreenData& sd = run.screens;
    return readFieldRecord(sd, fieldRecordNumber(sd, std::max(sd.current.index, 1), field));
}

}  // namespace vantor
