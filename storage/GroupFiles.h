// The files of a whole group: its contact file "Group<g>.dat" and its notes
// files "Group<g>.<slot>", all matched by the pattern "Group<g>.*".
#pragma once

#include <QStringList>
#include <optional>

namespace tw {

// Names (not paths) of the files of group g in folder.
QStringList GroupFileNames(const QString& folder, int group);
// Deletes every file of group g in folder.
void DeleteGroupFiles(const QString& folder, int group);
// True when group g keeps anything worth keeping: a contact that is not
// blank, or a notes file that is not empty.
bool GroupHoldsDataOrExit(const QString& folder, int group);

enum class GroupMoveResult { Moved, TargetHoldsData, Failed };

// Renames every file of group `from` to the same name under group `to`, after
// deleting the empty files `to` may have. Refuses when `to` holds contacts or
// notes. When a rename fails, the files already renamed are put back, so
// every contact stays reachable under `from`.
GroupMoveResult MoveGroupFiles(const QString& folder, int from, int to);

// Moves group `from` to the unused number `to`: its files and its name. A
// small record of the move ("Groupmove.dat") is kept while it runs, and the
// steps are ordered so that a crash at any point leaves every contact, note
// and the name reachable under one of the two numbers; FinishGroupMoveOrExit
// completes the move at the next start.
GroupMoveResult MoveGroupOrExit(const QString& folder, int from, int to);

struct GroupMove {
    int from = 0;
    int to = 0;
};
// True when the folder holds the record of a group move that has not been
// completed yet.
bool GroupMovePending(const QString& folder);
// Completes a move that a crash interrupted, when the folder holds a record
// of one; returns it once it is complete.
std::optional<GroupMove> FinishGroupMoveOrExit(const QString& folder);

} // namespace tw
