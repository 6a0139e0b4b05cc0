/*
 * Checks dosNow() both with the time fixed through VANTOR_NOW and with values it has to refuse.
 * ScopedEnv sets the variable for one loop pass and then restores it, so the cases do not affect
 * each other.
 */
#include <ctime>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/platform/files_fixture.h"

namespace vantor {
namespace {

using filetest::ScopedEnv;

// The weekday is not part of the text and must be computed, with 0 for Sunday: 2024-03-03 gives 0
// and 2026-12-22, a Tuesday, gives 2.
TEST(Clock, FixedNowWithDayOfWeek) {
    struct Case {
        const char* now;
        int year, month, day, dayOfWeek, hour, minute, second;
    } cases[] = {
        {"2026-12-22 13:36:11", 2026, 12, 22, 2, 13, 36, 11},
        {"1980-01-01 00:00:00", 1980, 1, 1, 2, 0, 0, 0},
        {"2000-02-29 23:59:59", 2000, 2, 29, 2, 23, 59, 59},
        {"2024-03-03 08:05:09", 2024, 3, 3, 0, 8, 5, 9},
        {"2099-12-31 12:00:00", 2099, 12, 31, 4, 12, 0, 0},
        {"1999-01-02 01:02:03", 1999, 1, 2, 6, 1, 2, 3},
    };
    for (const Case& k : cases) {
        ScopedEnv now("VANTOR_NOW", k.now);
        DosDateTime t = dosNow();
        EXPECT_EQ(t.year, k.year) << k.now;
        EXPECT_EQ(t.month, k.month) << k.now;
        EXPECT_EQ(t.day, k.day) << k.now;
        EXPECT_EQ(t.dayOfWeek, k.dayOfWeek) << k.now;
        EXPECT_EQ(t.hour, k.hour) << k.now;
        EXPECT_EQ(t.minute, k.minute) << k.now;
        EXPECT_EQ(t.second, k.second) << k.now;
        // The fixed text ends at whole seconds, so the hundredths must be 0.
        EXPECT_EQ(t.hundredths, 0) << k.now;
    }
}

// A malformed value is ignored and the host clock's local date is used.
TEST(Clock, MalformedFixedNowFallsBackToTheHostClock) {
    // Among the rows are a month 13, a February 29 outside a leap year, an hour 24, missing
    // seconds, a T as separator, a sign in place of a digit and a trailing blank.
    for (const char* bad : {"", "2026-13-01 00:00:00", "2023-02-29 00:00:00", "2026-12-22 24:00:00",
                            "2026-12-22 13:36", "2026-12-22T13:36:11", "+026-12-22 13:36:11",
                            "2026-12-22 13:36:11 ", "1066-1-1 1:1:1"}) {
        ScopedEnv now("VANTOR_NOW", bad);
        // The clock is read on both sides of the call because the hour or the date may change in
        // between, as from 13:59:59 to 14:00:00; matching either reading is enough.
        std::time_t before = std::time(nullptr);
        DosDateTime t = dosNow();
        std::time_t after = std::time(nullptr);
        bool matches = false;
        for (std::time_t at : {before, after}) {
            std::tm tm{};
            localtime_r(&at, &tm);
            matches = matches || (t.year == tm.tm_year + 1900 && t.month == tm.tm_mon + 1 && t.day == tm.tm_mday &&
                                  t.dayOfWeek == tm.tm_wday && t.hour == tm.tm_hour);
        }
        EXPECT_TRUE(matches) << bad;
        EXPECT_GE(t.hundredths, 0);
        EXPECT_LE(t.hundredths, 99);
    }
}

}  // namespace
}  // namespace vantor
