// The settings record and its file "Dial.ini" in the private data folder.
#pragma once

#include "model/Records.h"

namespace tw {

// Reads (or creates) "Dial.ini" into app().Settings and makes every field
// valid. Raises app().DialogValue to 1 when the file was new.
void LoadSettings();
// Writes the whole record at the start of "Dial.ini"; a longer file keeps its tail.
void SaveSettings();

// The range repairs, in their order; a repaired value stays in memory only.
void RepairSettings(SettingsRecord& s);

} // namespace tw
