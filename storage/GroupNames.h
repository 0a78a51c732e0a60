// "Groupnames.dat": one 68-byte record per group, 100 in all. Every read and
// write of a group's name, style and colour goes through here.
#pragma once

#include "model/Records.h"

#include <QString>
#include <vector>

namespace tw {

// Creates the file with 100 unnamed groups when it is missing or empty, and
// reads the records of `groups` while it has the file open.
std::vector<GroupNameRecord> PrepareGroupNamesOrExit(const QString& folder,
                                                     const std::vector<int>& groups = {});
// The record of group g; an unnamed group where the file holds none.
GroupNameRecord ReadGroupNameOrExit(const QString& folder, int group);
// All 100 records, in group order.
std::vector<GroupNameRecord> ReadGroupNamesOrExit(const QString& folder);
void WriteGroupNameOrExit(const QString& folder, int group, const GroupNameRecord& r);

} // namespace tw
