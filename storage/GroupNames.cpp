/*
 * Reads and writes the fixed-size group-name records of the group-names file, with each group at
 * offset group × GroupNameRecord::kSize. Every function opens the file itself through
 * OpenDataFileOrExit. Bytes a short file lacks are filled in from the blank group name.
 */
#include "storage/GroupNames.h"

#include "storage/DataPaths.h"
#include "storage/FileIO.h"

namespace tw {

namespace {

qint64 At(int group) {
    return qint64(group) * GroupNameRecord::kSize;
}

// Any bytes missing where the file is short come from a blank name record.
GroupNameRecord ReadAt(const DataFile& f, int group) {
    return GroupNameRecord::fromBytes(f.read(At(group), GroupNameRecord::kSize), BlankGroupName());
}

} // namespace

std::vector<GroupNameRecord> PrepareGroupNamesOrExit(const QString& folder,
                                                     const std::vector<int>& groups) {
    DataFile f = OpenDataFileOrExit(GroupNamesPath(folder));
    if (f.size() < At(kGroupCount)) {
        // A missing, empty or cut-off file is filled up to 100 records: the
        // last one written as it reads, every one before it that is missing
        // as blank.
        const int last = kGroupCount - 1;
        // Writing only the last record brings the file to full length; its current content is read
        // first, so a record already there is kept.
        f.writeRecord(last, ReadAt(f, last).toBytes(), BlankGroupName().toBytes());
    }
    std::vector<GroupNameRecord> names;
    names.reserve(groups.size());
    for (int g : groups) names.push_back(ReadAt(f, g));
    return names;
}

GroupNameRecord ReadGroupNameOrExit(const QString& folder, int group) {
    DataFile f = OpenDataFileOrExit(GroupNamesPath(folder));
    return ReadAt(f, group);
}

std::vector<GroupNameRecord> ReadGroupNamesOrExit(const QString& folder) {
    DataFile f = OpenDataFileOrExit(GroupNamesPath(folder));
    // One read for all the records; a group past the end of a short file gets an empty slice, and
    // so a blank name.
    const QByteArray all = f.read(0, At(kGroupCount));
    std::vector<GroupNameRecord> names;
    names.reserve(kGroupCount);
    for (int g = 0; g < kGroupCount; ++g)
        names.push_back(GroupNameRecord::fromBytes(
            all.mid(qsizetype(At(g)), GroupNameRecord::kSize), BlankGroupName()));
    return names;
}

void WriteGroupNameOrExit(const QString& folder, int group, const GroupNameRecord& r) {
    DataFile f = OpenDataFileOrExit(GroupNamesPath(folder));
    f.writeRecord(group, r.toBytes(), BlankGroupName().toBytes());
}

} // namespace tw
