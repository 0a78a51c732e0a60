// The name search apart from its panel: which contacts match, where the next
// Enter resumes, one step of the search over the files, and where the pointer
// goes to show a match. The state is board().FindState.
#pragma once

#include "model/Board.h"
#include "storage/FileResult.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <optional>

namespace tw {

// The text searched for: the typed text in lower case, spaces kept; nothing
// when it is empty or only spaces.
std::optional<QString> SearchKey(const QString& typed);
// True when key (from SearchKey) occurs in the whole 60-character name field
// in lower case, its padding spaces included.
bool NameMatches(const TextField& name, const QString& key);

// Where the next Enter resumes after a match in slot `slot` of column 1 to 3.
void ContinueAfterMatch(FindStateRecord& f, int column, int slot);
// The same after a match in slot `slot` of group `group`, shown in column 3
// while the other groups are searched.
void ContinueAfterGroupMatch(FindStateRecord& f, int group, int slot);
// True when the search of the other groups passes over group k: the groups
// of columns 1 and 2 and the group column 3 showed when the panel opened.
bool PassedOverInGroupSearch(int group, const FindStateRecord& f, const SettingsRecord& s);

// The panel opens: the search starts at column 1, slot 0.
void OpenSearch();

// What one Enter found.
struct SearchStep {
    enum Outcome { Nothing, Found, Complete, Skipped } outcome = Nothing;
    int column = 0;
    int slot = 0;
    // Skipped: the group whose file could not be opened, the file and why.
    int group = -1;
    FileError failure{};
};
// One step of the search for `typed`: the three shown groups first, then
// every other existing group brought into column 3 in turn (saved in the
// settings and loaded onto the board), up to the next contact whose name
// matches. Found: the board shows it at (column, slot). Complete: nothing
// more matched; EndSearchRound starts the next round. Skipped: the file of
// the next group to search cannot be opened; the search has passed over it,
// column 3 and the settings unchanged, and the next step goes on after it.
SearchStep SearchNames(const QString& typed);
// The message for a group the search passed over.
QString SkippedGroupText(const SearchStep& step);
// After "Search complete !": the next Enter starts at column 1, slot 0, and
// column 3 shows its own group again.
void EndSearchRound();
// The panel closes by Cancel or Esc: column 3 shows its own group again.
void CancelSearch();

// The pointer's place on screen, in pixels, that shows slot `slot` of a
// column: 1200 twips into the slot and 50 below its top. clientTwips is the
// top-left of the main window's inside on screen, frame and slot the places
// of the column's frame and of the slot within it, all in twips.
QPoint SearchPointerPixels(const QPointF& clientTwips, const QRect& frame, const QRect& slot,
                           double twipsPerPixelX, double twipsPerPixelY);

} // namespace tw
