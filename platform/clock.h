#pragma once
// The DOS date and time. VANTOR_NOW="YYYY-MM-DD HH:MM:SS" fixes the clock (tests, golden cases).
namespace vantor {

struct DosDateTime {
    int year = 1980, month = 1, day = 1;
    int dayOfWeek = 0;  // 0 Sunday .. 6 Saturday
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

DosDateTime dosNow();

}  // namespace vantor
