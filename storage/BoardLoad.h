// Loading the board: the three displayed groups from the active data folder.
#pragma once

namespace tw {

// Sets DataFolder from the data-location setting, clears the highlight and
// loads the board.
void SelectDataFolder();
// Fills the three heads and the 90 slots from the files of DataFolder for the
// groups of the three columns, creating missing files with blank records.
void LoadBoard();

} // namespace tw
