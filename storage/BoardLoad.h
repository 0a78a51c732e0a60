// Loading the board: the three displayed groups from the active data folder.
#pragma once

#include "model/Board.h"
#include "storage/FileResult.h"

#include <array>

namespace tw {

// The data folder the settings choose: the common folder for the shared data
// (DataLocation 1), the private folder otherwise.
QString ChosenDataFolder();
// Sets DataFolder from the data-location setting, clears the highlight and
// loads the board.
void SelectDataFolderOrExit();
// A column whose group file exists but cannot be opened would end the
// program each time the board loads, at every start: the column is put on
// another group (its first-start group, else the first that opens), saved,
// and the user told which file failed.
void MoveColumnsOffUnopenableGroupsOrExit();
// The message for such a column.
QString UnopenableColumnText(int column, int group, const FileError& failure, int instead);
// Fills the three heads and the 90 slots from the files of DataFolder for the
// groups of the three columns, creating missing files with blank records.
void LoadBoardOrExit();

// What the files say the board should show for the three displayed groups,
// read without creating or changing any file.
struct ShownFiles {
    std::array<HeadLabel, kColumns> heads;
    std::array<std::array<SlotLabel, kSlotsPerGroup>, kColumns> slotLabels;
};
ShownFiles ReadShownFilesOrExit();

} // namespace tw
