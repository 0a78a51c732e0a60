/*
 * Persists one data folder's sync state as a single compact JSON object in
 * <dataFolder>Sync/state.json, and guards that folder with a lock file beside it. WriteSyncState
 * creates Sync/ with the data folder's mode, turns each SyncEntry into an object (card as base64,
 * hash as hex) and replaces the file. ReadSyncState reverses this and refuses the whole file as
 * damaged on a wrong format number, a missing part or the first bad entry. SyncLock creates the
 * same folder and holds sync.lock through a QLockFile for its lifetime.
 */
#include "storage/SyncState.h"

#include "model/Records.h"
#include "storage/FileIO.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <cerrno>
#include <sys/stat.h>

namespace tw {

namespace {

// Written into every state and required on read: a file whose format is not 1, or has none, is
// refused as damaged.
constexpr int kFormat = 1;
// A state larger than this is refused as damaged (3000 cards with photos fit
// many times over).
constexpr qint64 kMaxStateBytes = qint64(1) << 30;

QString StatePath(const QString& dataFolder) {
    return SyncFolderPath(dataFolder) + QStringLiteral("state.json");
}

FileError Damaged(const QString& path, const QString& why) {
    return FileError::Because(path, QStringLiteral("the sync state is damaged (%1)").arg(why));
}

QJsonObject ToJson(const SyncEntry& e) {
    QJsonObject o;
    o[QStringLiteral("group")] = e.group;
    o[QStringLiteral("slot")] = e.slot;
    o[QStringLiteral("uid")] = e.uid;
    o[QStringLiteral("href")] = e.href;
    o[QStringLiteral("etag")] = e.etag;
    o[QStringLiteral("card")] = QString::fromLatin1(e.card.toBase64());
    o[QStringLiteral("category")] = e.category;
    o[QStringLiteral("localHash")] = QString::fromLatin1(e.localHash.toHex());
    o[QStringLiteral("dirty")] = e.dirty;
    return o;
}

bool IsString(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).isString();
}

// The entry of o, or the reason it is not one.
std::optional<SyncEntry> FromJson(const QJsonValue& v, QString& why) {
    if (!v.isObject()) {
        why = QStringLiteral("an entry is not an object");
        return std::nullopt;
    }
    const QJsonObject o = v.toObject();
    for (const char* key : {"uid", "href", "etag", "card", "localHash"})
        if (!IsString(o, key)) {
            why = QStringLiteral("an entry has no %1").arg(QLatin1String(key));
            return std::nullopt;
        }
    SyncEntry e;
    const QJsonValue g = o.value(QStringLiteral("group")), s = o.value(QStringLiteral("slot"));
    // A missing or non-numeric group or slot becomes -2. That matches neither a placed slot nor
    // the -1/-1 pair of a pending removal, so the entry is refused.
    e.group = g.isDouble() ? g.toInt(-2) : -2;
    e.slot = s.isDouble() ? s.toInt(-2) : -2;
    // For example, group 3 with slot 10 is placed only when 3 < kGroupCount and 10 <
    // kSlotsPerGroup. The pair -1/-1 is the only unplaced pair accepted; group -1 with slot 5 is
    // refused.
    const bool placed =
        e.group >= 0 && e.group < kGroupCount && e.slot >= 0 && e.slot < kSlotsPerGroup;
    if (!placed && !(e.group == -1 && e.slot == -1)) {
        why = QStringLiteral("an entry has no slot");
        return std::nullopt;
    }
    e.uid = o.value(QStringLiteral("uid")).toString();
    e.href = o.value(QStringLiteral("href")).toString();
    e.etag = o.value(QStringLiteral("etag")).toString();
    // uid and etag may be empty strings; only href must hold text.
    if (e.href.isEmpty()) {
        why = QStringLiteral("an entry has no address");
        return std::nullopt;
    }
    // AbortOnBase64DecodingErrors makes any stray character fail the whole decode rather than
    // being skipped, so a damaged card refuses the state.
    const auto card =
        QByteArray::fromBase64Encoding(o.value(QStringLiteral("card")).toString().toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    if (!card) {
        why = QStringLiteral("a card is not base64");
        return std::nullopt;
    }
    e.card = *card;
    e.category = o.value(QStringLiteral("category")).toString();
    // fromHex skips characters that are not hex digits; the hash is taken as decoded, with no
    // check like the card's.
    e.localHash = QByteArray::fromHex(o.value(QStringLiteral("localHash")).toString().toLatin1());
    // A missing or non-boolean dirty reads as false.
    e.dirty = o.value(QStringLiteral("dirty")).toBool(false);
    return e;
}

// Creates "Sync/" with the data folder's permissions, so that every user of
// a shared folder may sync it.
Status MakeSyncFolder(const QString& dataFolder) {
    const QString folder = SyncFolderPath(dataFolder);
    struct stat st {};
    const QByteArray data = QFile::encodeName(WithSlash(dataFolder));
    // Copies every permission bit of the data folder, including setuid, setgid and sticky; if stat
    // fails, 0755 is used.
    const mode_t mode = ::stat(data.constData(), &st) == 0 ? (st.st_mode & 07777) : 0755;
    const QByteArray sync = QFile::encodeName(folder);
    // mkdir's mode is reduced by the umask, so chmod sets the full bits afterwards. A folder that
    // already exists keeps the mode it has.
    if (::mkdir(sync.constData(), mode) == 0)
        (void)::chmod(sync.constData(), mode);
    else if (errno != EEXIST)
        return FileError::FromErrno(folder, errno);
    return {};
}

} // namespace

// The record's bytes are hashed before the notes, with nothing between them; the result is the
// 32-byte SHA-256 digest.
QByteArray SyncContactHash(const ContactVersion& v) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(v.record.toBytes());
    h.addData(v.notes);
    return h.result();
}

QString SyncFolderPath(const QString& dataFolder) {
    return WithSlash(dataFolder) + QStringLiteral("Sync/");
}

Result<SyncState> ReadSyncState(const QString& dataFolder) {
    const QString path = StatePath(dataFolder);
    QFile file(path);
    // No file means an empty state, not an error; a file that exists but cannot be opened is a
    // failure.
    if (!file.exists()) return SyncState{};
    if (!file.open(QIODevice::ReadOnly)) return FileError::Because(path, file.errorString());
    if (file.size() > kMaxStateBytes) return Damaged(path, QStringLiteral("too large"));
    const QByteArray bytes = file.readAll();
    file.close();
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    // A parse failure gives a null document, and QJsonParseError's text goes into the damaged
    // message.
    if (doc.isNull()) return Damaged(path, err.errorString());
    if (!doc.isObject()) return Damaged(path, QStringLiteral("not an object"));
    const QJsonObject o = doc.object();
    // toInt gives 0 for a missing or non-numeric format, which never equals kFormat.
    if (o.value(QStringLiteral("format")).toInt() != kFormat)
        return Damaged(path, QStringLiteral("a format this program does not know"));
    if (!IsString(o, "bookUrl") || !IsString(o, "syncToken") ||
        !o.value(QStringLiteral("entries")).isArray())
        return Damaged(path, QStringLiteral("a part is missing"));
    SyncState state;
    state.bookUrl = o.value(QStringLiteral("bookUrl")).toString();
    state.syncToken = o.value(QStringLiteral("syncToken")).toString();
    for (const QJsonValue& v : o.value(QStringLiteral("entries")).toArray()) {
        QString why;
        const std::optional<SyncEntry> e = FromJson(v, why);
        // One bad entry refuses the whole file; no partial state is returned.
        if (!e) return Damaged(path, why);
        state.entries << *e;
    }
    // waiting is optional: when it is absent, toArray gives an empty list, and items that are not
    // strings are dropped.
    for (const QJsonValue& v : o.value(QStringLiteral("waiting")).toArray())
        if (v.isString()) state.waiting << v.toString();
    return state;
}

Status WriteSyncState(const QString& dataFolder, const SyncState& state) {
    // The folder is made before the write, so the first state of a fresh data folder has somewhere
    // to go.
    if (Status made = MakeSyncFolder(dataFolder); !made) return made;
    QJsonObject o;
    o[QStringLiteral("format")] = kFormat;
    o[QStringLiteral("bookUrl")] = state.bookUrl;
    o[QStringLiteral("syncToken")] = state.syncToken;
    QJsonArray entries;
    for (const SyncEntry& e : state.entries) entries.append(ToJson(e));
    o[QStringLiteral("entries")] = entries;
    o[QStringLiteral("waiting")] = QJsonArray::fromStringList(state.waiting);
    return ReplaceFile(StatePath(dataFolder), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

SyncLock::SyncLock(const QString& dataFolder) {
    const QString folder = SyncFolderPath(dataFolder);
    if (Status made = MakeSyncFolder(dataFolder); !made) {
        status_ = made;
        return;
    }
    lock_ = std::make_unique<QLockFile>(folder + QStringLiteral("sync.lock"));
    // A sync may take long: a lock is stale only when the copy that holds it
    // is gone, never for its age.
    lock_->setStaleLockTime(0);
    // tryLock(0) returns at once instead of waiting, so a lock held elsewhere fails construction
    // immediately.
    if (lock_->tryLock(0)) return;
    // LockFailedError means another process holds the lock; any other error means the lock file
    // itself could not be created.
    if (lock_->error() == QLockFile::LockFailedError)
        status_ = FileError::Because(folder, QStringLiteral("another copy is syncing"));
    else
        status_ = FileError::Because(folder + QStringLiteral("sync.lock"),
                                     QStringLiteral("the sync lock cannot be made"));
    // On failure the QLockFile is dropped, so lock_ is non-null only while the lock is held; on
    // success status_ keeps its default.
    lock_.reset();
}

// Destroying lock_ lets QLockFile release a lock it holds.
SyncLock::~SyncLock() = default;

} // namespace tw
