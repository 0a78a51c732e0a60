// The settings record and its file "Dial.ini" in the private data folder.
#pragma once

#include "model/Records.h"

namespace tw {

// What LoadSettingsOrExit found besides the record itself.
struct LoadedSettings {
    // "Dial.ini" was new: the program's first start.
    bool firstStart = false;
};

// Reads (or creates) "Dial.ini" into app().Settings and makes every field
// valid.
LoadedSettings LoadSettingsOrExit();
// The settings as LoadSettingsOrExit makes them before it looks at the screen, read
// without creating or changing "Dial.ini": the defaults of a first start when
// the file is missing or empty, every field repaired.
SettingsRecord PeekSettingsOrExit();
// Writes the whole record at the start of "Dial.ini"; a longer file keeps its tail.
void SaveSettingsOrExit();

// The range repairs, in their order; a repaired value stays in memory only.
void RepairSettings(SettingsRecord& s);

} // namespace tw
