// The DOS date and time from the host clock, or fixed by VANTOR_NOW for repeatable runs.
#include "platform/clock.h"

#include <cstdlib>
#include <ctime>
#include <string_view>

namespace vantor {

namespace {

bool isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// 0 Sunday .. 6 Saturday for a Gregorian date.
int dayOfWeek(int y, int m, int d) {
    static constexpr int kMonthOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) --y;
    return (y + y / 4 - y / 100 + y / 400 + kMonthOffset[m - 1] + d) % 7;
}

// "YYYY-MM-DD HH:MM:SS" exactly, with a real date and time.
bool parseFixedNow(std::string_view text, DosDateTime& t) {
    static constexpr std::string_view kForm = "dddd-dd-dd dd:dd:dd";
    if (text.size() != kForm.size()) return false;
    for (std::size_t i = 0; i < kForm.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return false;
    }
    auto num = [&](std::size_t at, std::size_t len) {
        int v = 0;
        for (std::size_t i = at; i < at + len; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    int y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2), s = num(17, 2);
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo)) return false;
    if (h > 23 || mi > 59 || s > 59) return false;
    t = DosDateTime{y, mo, d, dayOfWeek(y, mo, d), h, mi, s, 0};
    return true;
}

}  // namespace

DosDateTime dosNow() {
    DosDateTime t;
    // A malformed VANTOR_NOW is ignored: the host clock is the only sensible fallback.
    if (const char* fixed = std::getenv("VANTOR_NOW"); fixed && parseFixedNow(fixed, t)) return t;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    if (!localtime_r(&ts.tv_sec, &tm)) return t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.dayOfWeek = tm.tm_wday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    t.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    return t;
}

}  // namespace vantor
