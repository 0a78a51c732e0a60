// Loading the board: the three displayed groups from the active data folder.
#pragma once

#include "model/Board.h"

#include <array>

namespace tw {

// The data folder the settings choose: the common folder for the shared data
// (DataLocation 1), the private folder otherwise.
QString ChosenDataFolder();
// Sets DataFolder from the data-location setting, clears the highlight and
// loads the board.
void SelectDataFolder();
// Fills the three heads and the 90 slots from the files of DataFolder for the
// groups of the three columns, creating missing files with blank records.
void LoadBoard();

// What the files say the board should show for the three displayed groups,
// read without creating or changing any file.
struct ShownFiles {
    std::array<HeadLabel, kColumns> heads;
    std::array<std::array<SlotLabel, kSlotsPerGroup>, kColumns> slotLabels;
};
ShownFiles ReadShownFiles();

} // namespace tw
