#pragma once
// The screen data as the run uses it: the screen table from the interface file, making a screen
// current (with the load warning), and the current field's record.
#include <cstdint>

namespace vantor {

struct GenRun;

// Start-up: the screen table takes the screen names and count of the interface file.
void startScreenTables(GenRun& run);

// Makes screen index (1 to the screen count) current: its index and name, the field table
// emptied and loaded from the screen's files ("  Load Error on Screen File" after a read error),
// VNTRC.LST rebuilt. The field cursor and the current field number are the caller's.
void makeScreenCurrent(GenRun& run, int index);

// Reads the compiled record of field number `field` of the current screen (screen 1 when none
// is current) into the current field record. False when the file holds no such record.
bool readCurrentFieldRecord(GenRun& run, int field);

}  // namespace vantor
