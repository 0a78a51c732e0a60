// The start of the program.
#pragma once

#include <memory>

namespace tw {

class MainWindow;

// Refuses to run as a second copy; sets InitialCaption.
void CheckSingleInstance();

// True when another copy's main window is there (the check of
// CheckSingleInstance, without ending anything).
bool OtherCopyRuns();

// The start-up sequence. Returns the main window, shown centred on a first
// run and otherwise waiting minimised; ends the program (through the
// Lifecycle service) where it must not go on.
std::unique_ptr<MainWindow> Main();

} // namespace tw
