#include "storage/GroupRecords.h"

#include "storage/DataPaths.h"
#include "storage/FileIO.h"

#include <algorithm>
#include <cstring>

namespace tw {

ContactRecord RecordAt(const QByteArray& bytes, int index, const ContactRecord& fill) {
    const qsizetype at = qsizetype(index) * ContactRecord::kSize;
    if (at >= bytes.size()) return fill;
    const qsizetype n = std::min<qsizetype>(bytes.size() - at, ContactRecord::kSize);
    // A view of the record's bytes, not a copy.
    return ContactRecord::fromBytes(QByteArray::fromRawData(bytes.constData() + at, n), fill);
}

int FindNameInGroupFileOrExit(const QString& folder, int group, int from,
                              const std::function<bool(const TextField& name)>& match) {
    const int first = std::max(from, 0);
    // The records from `first` on in one read, then one by one.
    const DataFile f = OpenDataFileOrExit(GroupFilePath(folder, group));
    const QByteArray bytes = f.read(qint64(first) * ContactRecord::kSize,
                                    qint64(kSlotsPerGroup - first) * ContactRecord::kSize);
    constexpr qsizetype kNameAt = 4; // after the colour
    for (int s = first; s < kSlotsPerGroup; ++s) {
        // The name as the record reads, missing bytes blank.
        TextField name = BlankField();
        const qsizetype at = qsizetype(s - first) * ContactRecord::kSize + kNameAt;
        if (at < bytes.size())
            std::memcpy(name.data(), bytes.constData() + at,
                        size_t(std::min<qsizetype>(bytes.size() - at, kTextFieldSize)));
        if (match(name)) return s;
    }
    return -1;
}

struct GroupFilesChange::Pending {
    QString path;
    DataFile old;
    FreshFile fresh;
    Pending(const QString& p, DataFile&& o) : path(p), old(std::move(o)), fresh(p) {}
};

GroupFilesChange::GroupFilesChange(QString folder) : folder_(std::move(folder)) {}

GroupFilesChange::~GroupFilesChange() = default;

void GroupFilesChange::exitOn(const Status& status) {
    if (status) return;
    // The new files go, the old ones stay, before the program ends.
    const FileError failure = status.error();
    pending_.clear();
    ExitOnDataFileFailure(failure, "written");
}

int GroupFilesChange::change(int group, const std::function<int(GroupRecords&)>& change) {
    const QString path = GroupFilePath(folder_, group);
    DataFile old = OpenForReplacingOrExit(path);
    const QByteArray bytes = old.read(0, qint64(kSlotsPerGroup) * ContactRecord::kSize);
    const ContactRecord blank = BlankContact();
    GroupRecords records;
    for (int s = 0; s < kSlotsPerGroup; ++s) records[size_t(s)] = RecordAt(bytes, s, blank);
    StepDone("global change: group file read");

    const int count = change(records);
    if (count == 0) return 0;

    QByteArray out;
    out.reserve(qsizetype(kSlotsPerGroup) * ContactRecord::kSize);
    for (const ContactRecord& r : records) out += r.toBytes();
    auto p = std::make_unique<Pending>(path, std::move(old));
    p->fresh.takeModeOf(path);
    p->fresh.write(out.constData(), out.size());
    // Bytes after the 30th record belong to no slot: they go into the new
    // file as they were, a piece at a time.
    constexpr qint64 kPiece = qint64(1) << 20;
    for (qint64 at = out.size(); p->fresh.status();) {
        const QByteArray piece = p->old.read(at, kPiece);
        if (piece.isEmpty()) break;
        p->fresh.write(piece.constData(), piece.size());
        at += piece.size();
    }
    p->fresh.startFlush();
    const Status written = p->fresh.status();
    pending_.push_back(std::move(p));
    exitOn(written);
    return count;
}

void GroupFilesChange::commit() {
    for (const auto& p : pending_) p->fresh.flushBytes();
    for (const auto& p : pending_) exitOn(p->fresh.flush());
    while (!pending_.empty()) {
        Pending& p = *pending_.front();
        exitOn(p.fresh.commit(false));
        // The old file is let go only now: record writes that waited for it
        // go into the new one.
        pending_.erase(pending_.begin());
        StepDone("global change: group file replaced");
    }
    SyncFolder(folder_);
}

} // namespace tw
