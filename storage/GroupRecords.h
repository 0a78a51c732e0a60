// The 30 contact records of one group file as a whole: walking them one by
// one from a slot on, and changing them all and writing the file anew. A file
// that ends early reads as blank records from where it ends, as LoadBoardOrExit
// reads it; bytes after the 30th record are never read as records.
#pragma once

#include "model/Records.h"
#include "storage/FileResult.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace tw {

using GroupRecords = std::array<ContactRecord, kSlotsPerGroup>;

// Record `index` of the bytes of a file of contact records, read from the
// start of the file; bytes missing at its end come from `fill`.
ContactRecord RecordAt(const QByteArray& bytes, int index, const ContactRecord& fill);

// Opens the group file through OpenDataFileOrExit, reads its records from slot
// `from` on and hands their names one by one to `match` until it accepts
// one: that slot, or -1 when none does.
int FindNameInGroupFileOrExit(const QString& folder, int group, int from,
                              const std::function<bool(const TextField& name)>& match);

// A change of group files as a whole. Each changed file's 30 records, and
// any bytes the file holds after them as they are, are written to a new file
// beside it; once every new file is written and on the
// disk, each takes its group file's name in one step. A group file is so at
// every moment either wholly old or wholly new, and a file in which nothing
// changed is never written.
//
// From the moment a file is read until it is replaced, record writes of other
// copies of the program into it wait (OpenForReplacingOrExit) and then go into the
// new file: nothing they write is lost. A failure ends the program with its
// reason; the files not yet replaced stay as they were and no new file is
// left behind.
class GroupFilesChange {
  public:
    explicit GroupFilesChange(QString folder);
    ~GroupFilesChange();
    GroupFilesChange(const GroupFilesChange&) = delete;
    GroupFilesChange& operator=(const GroupFilesChange&) = delete;

    // Hands the 30 records of group g's existing file (a short file's
    // missing bytes as blank) to `change`, which returns how many entries it
    // changed; when that is not 0 the new records are written to a new file.
    // Returns the count.
    int change(int group, const std::function<int(GroupRecords&)>& change);
    // Gives every new file its group file's name.
    void commit();

  private:
    struct Pending;
    // Ends the program on a failure, after removing the new files.
    void exitOn(const Status& status);
    QString folder_;
    std::vector<std::unique_ptr<Pending>> pending_;
};

} // namespace tw
