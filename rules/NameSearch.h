// The name search apart from its panel: which contacts match, where the next
// Enter resumes, one step of the search over the files, and where the pointer
// goes to show a match. The state belongs to the NameSearch that runs it.
#pragma once

#include "model/Board.h"
#include "storage/FileResult.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <optional>

namespace tw {

// Where the name search stands: whether its panel is open and where the
// next Enter resumes. Phases 1 to 3 search the group of column 1 to 3; phase
// 4 brings every other group into column 3 in turn.
struct FindStateRecord {
    int16_t Active = 0;
    int16_t Phase = 0;
    int16_t NextSlot = 0;
    int16_t NextGroup = 0;
    // 1: the next Enter key-up is the one that closed "Search complete !".
    int16_t SkipEnter = 0;
    // The group column 3 showed when the panel was opened.
    int16_t SavedGroup = 0;
};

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

// What one Enter found.
struct SearchStep {
    enum Outcome { Nothing, Found, Complete, Skipped } outcome = Nothing;
    int column = 0;
    int slot = 0;
    // Skipped: the group whose file could not be opened, the file and why.
    int group = -1;
    FileError failure{};
};
// The message for a group the search passed over.
QString SkippedGroupText(const SearchStep& step);

// One search of the names, from the panel's opening to its closing.
class NameSearch {
  public:
    // The panel opens: the search starts at column 1, slot 0.
    void OpenSearch();
    // One step of the search for `typed`: the three shown groups first, then
    // every other existing group brought into column 3 in turn (saved in the
    // settings and loaded onto the board), up to the next contact whose name
    // matches. Found: the board shows it at (column, slot). Complete: nothing
    // more matched; EndSearchRound starts the next round. Skipped: the file of
    // the next group to search cannot be opened; the search has passed over
    // it, column 3 and the settings unchanged, and the next step goes on
    // after it.
    SearchStep SearchNames(const QString& typed);
    // After "Search complete !": the next Enter starts at column 1, slot 0,
    // and column 3 shows its own group again.
    void EndSearchRound();
    // The panel closes by Cancel or Esc: column 3 shows its own group again.
    void CancelSearch();
    // The panel goes away under a drag: the search stops where it stands.
    void Close() { state_.Active = 0; }

    bool active() const { return state_.Active == 1; }
    const FindStateRecord& state() const { return state_; }
    // Whether the next Enter key-up is the one that closed "Search complete !".
    bool skipsEnter() const { return state_.SkipEnter == 1; }
    void setSkipEnter(bool skip) { state_.SkipEnter = skip ? 1 : 0; }

  private:
    void showSavedGroup();

    FindStateRecord state_;
};

// The pointer's place on screen, in pixels, that shows slot `slot` of a
// column: 1200 twips into the slot and 50 below its top. clientTwips is the
// top-left of the main window's inside on screen, frame and slot the places
// of the column's frame and of the slot within it, all in twips.
QPoint SearchPointerPixels(const QPointF& clientTwips, const QRect& frame, const QRect& slot,
                           double twipsPerPixelX, double twipsPerPixelY);

} // namespace tw
