/*
 * Plans a two-way sync between the local book (kGroupCount groups of kSlotsPerGroup slots) and a
 * server address book, using the remembered state that links each card to a slot, a content hash,
 * an ETag and the last card sent or fetched. Planner copies the state entries into items. plan()
 * first finds where each item's contact sits now (findLocal) and which changed server card it
 * matches (findServer). It then decides each item, places unknown server cards, and sends
 * unclaimed local contacts as new cards. All steps share the per-slot filled_, hash_ and claimed_
 * vectors and the growing plan_.writes, so a slot taken by an earlier step is never reused by a
 * later one. The result lists local writes and empties, server puts and deletes, messages, and the
 * next state.
 */
#include "rules/SyncPlan.h"

#include "rules/ContactMerge.h"

#include <QHash>
#include <QSet>
#include <QUrl>
#include <optional>

namespace tw {

namespace {

// Appended by ServerCopyName to the name of the server's side of a conflict. Its length is
// reserved out of kTextFieldSize.
const QString kServerSuffix = QStringLiteral(" (server)");

// Row-major flat index: slot s of group g is g * kSlotsPerGroup + s. Every inverse in this file is
// i / kSlotsPerGroup for the group and i % kSlotsPerGroup for the slot.
int Index(int group, int slot) {
    return group * kSlotsPerGroup + slot;
}

// Converts to 1-based numbers for messages, e.g. group 0, slot 4 reads "group 1, slot 5".
QString Where(int group, int slot) {
    return QStringLiteral("group %1, slot %2").arg(group + 1).arg(slot + 1);
}

QString Quoted(const QString& s) {
    return QStringLiteral("\u201C%1\u201D").arg(ShownText(s));
}

// Local: Same means in the remembered slot with the remembered hash and not dirty, Changed means
// claimed in any other way, and Gone means no slot was found. Server: Changed means the listing
// holds different card bytes, and Removed means a confirmed card is known deleted.
enum class Local { Same, Changed, Gone };
enum class Server { Same, Changed, Removed };

// The working copy of one state entry. card and read are set only when a changed server card was
// linked to it.
struct Item {
    SyncEntry entry;
    Local local = Local::Gone;
    int place = -1; // the slot the contact is in now; -1 when gone
    Server server = Server::Same;
    ServerCardData card;
    ServerCard read;
    bool keep = true; // false: the entry leaves the state
};

class Planner {
  public:
    // When no UID generator is given, NewCardUid is used. The book path gets a trailing slash so
    // new hrefs are built as path plus file name.
    explicit Planner(const SyncInput& in) : in_(in) {
        newUid_ = in.newUid ? in.newUid : NewCardUid;
        bookPath_ = QUrl(in.bookUrl).path();
        if (!bookPath_.endsWith(QLatin1Char('/'))) bookPath_ += QLatin1Char('/');
        // An empty remembered URL (no sync yet) is not a relink. Only a different non-empty URL
        // is.
        relink_ = !in.state.bookUrl.isEmpty() && in.state.bookUrl != in.bookUrl;
        const int n = kGroupCount * kSlotsPerGroup;
        // Hashes are computed only for filled slots. Empty slots keep an empty QByteArray, and
        // every hash comparison checks filled_ first.
        hash_.resize(size_t(n));
        filled_.resize(size_t(n));
        claimed_.assign(size_t(n), false);
        for (int i = 0; i < n; ++i) {
            const ContactVersion& v = in.local.contacts[size_t(i)];
            filled_[size_t(i)] = !IsEmptyContact(v.record);
            if (filled_[size_t(i)]) hash_[size_t(i)] = SyncContactHash(v);
        }
        for (const SyncEntry& e : in.state.entries) {
            Item item;
            item.entry = e;
            if (relink_) {
                // Another book: the entries only help to know its cards by
                // UID; what they do not find there is sent as new.
                item.entry.href.clear();
                item.entry.etag.clear();
            }
            items_ << item;
        }
    }

    // The order matters. Local and server matching must set place and server before decide. decide
    // claims and frees slots before new server cards look for room. Local contacts are sent as new
    // only after every other claim.
    SyncPlan plan() {
        findLocal();
        findServer();
        for (Item& item : items_) decide(item);
        placeNewServerCards();
        sendNewLocal();
        for (const Item& item : items_)
            if (item.keep) plan_.state.entries << item.entry;
        plan_.state.bookUrl = in_.bookUrl;
        // The sync token is carried over unchanged, and waiting_ lists hrefs to fetch again next
        // time.
        plan_.state.syncToken = in_.state.syncToken;
        plan_.state.waiting = waiting_;
        return plan_;
    }

  private:
    // Returns the input contact and ignores writes planned in this run. currentAt includes those
    // writes.
    const ContactVersion& localAt(int i) const { return in_.local.contacts[size_t(i)]; }

    // Where each remembered card is here now.
    void findLocal() {
        // The passes run from strictest to loosest. An exact match in place is therefore never
        // taken by a moved contact with the same hash. Each pass looks only at unplaced items and
        // unclaimed slots.
        claimUnchanged();
        claimMoved();
        claimChangedInPlace();
        claimMovedAndEdited();
        // A dirty entry has a change that the server has not confirmed. It counts as changed even
        // when the hash matches, so that change is sent again.
        for (Item& item : items_)
            if (item.local == Local::Same && item.entry.dirty) item.local = Local::Changed;
    }

    void claim(Item& item, int i, Local local) {
        item.local = local;
        item.place = i;
        claimed_[size_t(i)] = true;
    }

    // In its place, unchanged.
    void claimUnchanged() {
        for (Item& item : items_) {
            const SyncEntry& e = item.entry;
            // Entries with group below zero are not in any slot (a pending delete or a contact
            // kept off the book), so they are skipped by every pass.
            if (e.group < 0) continue;
            const int i = Index(e.group, e.slot);
            if (filled_[size_t(i)] && !claimed_[size_t(i)] && hash_[size_t(i)] == e.localHash)
                claim(item, i, Local::Same);
        }
    }

    // Moved: the same content in a slot no remembered card holds.
    void claimMoved() {
        for (Item& item : items_) {
            // Takes the first unclaimed slot, in slot order, with the remembered hash. It is
            // marked Changed because the card must carry the new group and slot.
            if (item.place >= 0 || item.entry.group < 0) continue;
            for (int i = 0; i < int(hash_.size()); ++i)
                if (filled_[size_t(i)] && !claimed_[size_t(i)] &&
                    hash_[size_t(i)] == item.entry.localHash) {
                    claim(item, i, Local::Changed);
                    break;
                }
        }
    }

    // Changed in its place.
    void claimChangedInPlace() {
        for (Item& item : items_) {
            const SyncEntry& e = item.entry;
            if (item.place >= 0 || e.group < 0) continue;
            const int i = Index(e.group, e.slot);
            // Any filled slot at the remembered place counts, whatever its content now.
            if (filled_[size_t(i)] && !claimed_[size_t(i)]) claim(item, i, Local::Changed);
        }
    }

    // Moved and edited before a sync: the slot it left is empty and one slot
    // no remembered card holds has its name or its number, and nothing else
    // left over does. Where that is not one to one, the contact goes as a
    // removal and a new card, which loses nothing either.
    void claimMovedAndEdited() {
        // left holds items whose old slot is now empty and that have a base card to compare with.
        // arrived holds filled slots still unclaimed.
        QList<int> left, arrived;
        for (int k = 0; k < items_.size(); ++k) {
            const SyncEntry& e = items_[k].entry;
            if (items_[k].place < 0 && e.group >= 0 && !e.card.isEmpty() &&
                !filled_[size_t(Index(e.group, e.slot))])
                left << k;
        }
        if (left.isEmpty()) return;
        for (int i = 0; i < int(filled_.size()); ++i)
            if (filled_[size_t(i)] && !claimed_[size_t(i)]) arrived << i;
        // Two contacts match when their trimmed names, or their trimmed numbers, are equal and not
        // empty.
        auto same = [&](const ContactVersion& was, int i) {
            const ContactRecord& now = localAt(i).record;
            const QString name = FieldTextTrimmed(was.record.Name);
            const QString number = FieldTextTrimmed(was.record.Number);
            return (!name.isEmpty() && name == FieldTextTrimmed(now.Name)) ||
                   (!number.isEmpty() && number == FieldTextTrimmed(now.Number));
        };
        QHash<int, int> matchesOfSlot;
        QHash<int, int> slotOfItem;
        for (int k : left) {
            // The earlier contact is read from the base card, because the state keeps only its
            // hash.
            const ContactVersion was = ReadServerCard(items_[k].entry.card).version();
            int found = -1, count = 0;
            for (int i : arrived)
                if (same(was, i)) {
                    found = i;
                    ++count;
                }
            // An item matching no slot or several slots is left Gone.
            if (count != 1) continue;
            slotOfItem.insert(k, found);
            ++matchesOfSlot[found];
        }
        // A slot matched by two items is claimed by neither. For example, if items A and B each
        // match only slot 7, matchesOfSlot[7] is 2 and both stay Gone.
        for (auto it = slotOfItem.cbegin(); it != slotOfItem.cend(); ++it)
            if (matchesOfSlot.value(it.value()) == 1)
                claim(items_[it.key()], it.value(), Local::Changed);
    }

    // Only the server's changed listing is examined. An item it does not match is handled by
    // notOnServer. A card that matches no item, or an item already matched, goes to fresh_ as
    // unknown.
    void findServer() {
        QHash<QString, int> byHref, byUid;
        for (int k = 0; k < items_.size(); ++k) {
            if (!items_[k].entry.href.isEmpty()) byHref.insert(items_[k].entry.href, k);
            if (!items_[k].entry.uid.isEmpty()) byUid.insert(items_[k].entry.uid, k);
        }
        QSet<QString> hrefs, uids;
        QSet<int> matched;
        for (const ServerCardData& c : in_.server.changed) {
            const std::optional<ServerCard> read = readOnce(c, hrefs, uids);
            if (!read) continue;
            int k = itemOf(c, *read, byHref, byUid);
            if (k >= 0 && matched.contains(k)) k = -1;
            if (k < 0) {
                fresh_ << std::make_pair(c, *read);
                continue;
            }
            matched.insert(k);
            linkServerCard(items_[k], c, *read);
        }
        for (int k = 0; k < items_.size(); ++k)
            if (!matched.contains(k)) notOnServer(items_[k]);
    }

    // The card read, unless the server named it before or another card has
    // its UID (then passed over, with a message).
    std::optional<ServerCard> readOnce(const ServerCardData& c, QSet<QString>& hrefs,
                                       QSet<QString>& uids) {
        // A repeated href is dropped entirely: it is neither linked nor placed as a fresh card.
        // Cards without a UID skip the UID check.
        if (hrefs.contains(c.href)) {
            plan_.messages << QStringLiteral("The server named the card %1 twice: passed over "
                                             "the second time.")
                                  .arg(ShownText(c.href));
            return std::nullopt;
        }
        hrefs.insert(c.href);
        ServerCard read = ReadServerCard(c.card);
        if (!read.uid.isEmpty()) {
            if (uids.contains(read.uid)) {
                plan_.messages << QStringLiteral("The card %1 has the UID of another card "
                                                 "(%2): left on the server as it is.")
                                      .arg(ShownText(c.href), ShownText(read.uid));
                return std::nullopt;
            }
            uids.insert(read.uid);
        }
        return read;
    }

    // The item a server card is: by its address, else by its UID; -1 when none.
    int itemOf(const ServerCardData& c, const ServerCard& read, const QHash<QString, int>& byHref,
               const QHash<QString, int>& byUid) const {
        // The href match comes first. The UID fallback is refused while the item still has its own
        // confirmed href, one that is not reported removed and not cleared by a relink. In that
        // case the card is treated as unknown.
        int k = byHref.value(c.href, -1);
        if (k < 0 && !read.uid.isEmpty()) {
            k = byUid.value(read.uid, -1);
            // A card of ours under another address: the same card when
            // its own address is gone or was never confirmed.
            if (k >= 0 && !items_[k].entry.href.isEmpty() && !relink_ &&
                !in_.server.removed.contains(items_[k].entry.href) &&
                !items_[k].entry.etag.isEmpty())
                k = -1;
        }
        return k;
    }

    // Byte-identical content means the server holds what we have, so only the new ETag is taken.
    // Otherwise the ETag stays as before until linked() or sendChange sets it.
    static void linkServerCard(Item& item, const ServerCardData& c, const ServerCard& read) {
        item.card = c;
        item.read = read;
        item.entry.href = c.href;
        if (c.card == item.entry.card) {
            item.server = Server::Same;
            item.entry.etag = c.etag;
        } else {
            item.server = Server::Changed;
        }
    }

    // An item no card of the server's listing matched.
    void notOnServer(Item& item) const {
        // Without an ETag, or on a relink, the item is reset to be sent as a new card. Clearing
        // the UID when there is no href lets sendNew make a fresh one.
        const bool confirmed = !item.entry.etag.isEmpty();
        if (relink_ || !confirmed) {
            // Not on this book (or never confirmed): ours is sent anew.
            item.entry.etag.clear();
            item.entry.card.clear();
            if (relink_ && item.entry.href.isEmpty()) item.entry.uid.clear();
            return;
        }
        // A confirmed card missing from an incremental listing is unchanged. It counts as removed
        // only when reported removed or when the listing is complete.
        if (in_.server.removed.contains(item.entry.href) || in_.server.complete)
            item.server = Server::Removed;
    }

    bool freeSlot(int i) const { return !filled_[size_t(i)] && !claimed_[size_t(i)]; }

    // The first free slot of group g; -1 when it is full.
    int firstFree(int g) const {
        for (int s = 0; s < kSlotsPerGroup; ++s)
            if (freeSlot(Index(g, s))) return Index(g, s);
        return -1;
    }

    void take(int i) { claimed_[size_t(i)] = true; }

    // Writing an empty contact leaves the slot unfilled but claimed, so no later step places
    // anything there in this plan.
    void write(int i, const ContactVersion& v) {
        plan_.writes << LocalWrite{{i / kSlotsPerGroup, i % kSlotsPerGroup}, v};
        filled_[size_t(i)] = !IsEmptyContact(v.record);
        claimed_[size_t(i)] = true;
    }

    // Clears both flags, so the slot becomes free for later placements in this same plan.
    void empty(int i) {
        plan_.empties << BookSlot{i / kSlotsPerGroup, i % kSlotsPerGroup};
        filled_[size_t(i)] = false;
        claimed_[size_t(i)] = false;
    }

    // When the card has no name, its href stands in for it. Each href is added to waiting_ once,
    // however many times it fails.
    void notFitted(const ServerCardData& c, const QString& name, const QString& why) {
        ++plan_.notFitted;
        plan_.notFittedReasons << QStringLiteral("%1 (%2): %3")
                                      .arg(Quoted(name.isEmpty() ? c.href : name),
                                           ShownText(c.href), why);
        if (!waiting_.contains(c.href)) waiting_ << c.href;
    }

    // Links item to the server's card c at slot i, holding version v.
    void linked(SyncEntry& e, const ServerCardData& c, const ServerCard& read, int i,
                const ContactVersion& v) {
        e.href = c.href;
        e.etag = c.etag;
        e.card = c.card;
        if (!read.uid.isEmpty()) e.uid = read.uid;
        e.group = i / kSlotsPerGroup;
        e.slot = i % kSlotsPerGroup;
        e.localHash = SyncContactHash(v);
        e.dirty = false;
    }

    // oldGroupName is the category last sent for this card, while groupName is the slot's current
    // group name, so the merge can see a renamed or changed group.
    CardEdit editOf(const ContactVersion& before, const ContactVersion& after, int i,
                    const SyncEntry& e) const {
        CardEdit edit;
        edit.before = before;
        edit.after = after;
        edit.oldGroupName = e.category;
        edit.groupName = in_.local.groupNames[size_t(i / kSlotsPerGroup)];
        edit.group = i / kSlotsPerGroup;
        edit.slot = i % kSlotsPerGroup;
        edit.uid = e.uid;
        return edit;
    }

    QString categoryOf(int i) const {
        return FieldTextTrimmed(in_.local.groupNames[size_t(i / kSlotsPerGroup)].Name);
    }

    // Sends the slot's contact over the entry's card (its base, or the
    // server's card just fetched) as a change of `before`.
    void sendChange(Item& item, const QByteArray& over, const ContactVersion& before,
                    const QString& ifMatch) {
        const int i = item.place;
        const ContactVersion& now = in_.local.contacts[size_t(i)];
        ContactVersion after = now;
        for (const LocalWrite& w : plan_.writes)
            if (Index(w.slot.group, w.slot.slot) == i) after = w.version;
        QStringList warnings;
        ServerPut put;
        put.href = item.entry.href;
        put.card = MergedCard(over, editOf(before, after, i, item.entry), &warnings);
        put.ifMatch = ifMatch;
        put.entry = item.entry;
        put.entry.group = i / kSlotsPerGroup;
        put.entry.slot = i % kSlotsPerGroup;
        put.entry.card = put.card;
        put.entry.etag.clear();
        put.entry.category = categoryOf(i);
        put.entry.localHash = SyncContactHash(after);
        put.entry.dirty = false;
        plan_.puts << put;
        for (const QString& w : warnings)
            plan_.messages << QStringLiteral("%1: %2").arg(Where(put.entry.group, put.entry.slot),
                                                           w);
        // Until the server confirms it, the state remembers the card as it
        // was, the slot as it is now, and that a change waits.
        item.entry.group = put.entry.group;
        // If the put fails, the entry still holds the old card and If-Match ETag, with dirty true,
        // so the next sync retries the change.
        item.entry.slot = put.entry.slot;
        item.entry.localHash = put.entry.localHash;
        item.entry.etag = ifMatch;
        item.entry.card = over;
        item.entry.dirty = true;
    }

    // A new card for the contact of slot i (uid and href given or made).
    void sendNew(int i, SyncEntry e) {
        const ContactVersion& v = currentAt(i);
        if (e.uid.isEmpty()) e.uid = newUid_();
        if (e.href.isEmpty()) e.href = bookPath_ + HrefName(e.uid);
        QStringList warnings;
        const std::optional<QByteArray> card =
            NewSlotCard(v, in_.local.groupNames[size_t(i / kSlotsPerGroup)], i / kSlotsPerGroup,
                        i % kSlotsPerGroup, e.uid, &warnings);
        for (const QString& w : warnings)
            plan_.messages << QStringLiteral("%1: %2").arg(
                Where(i / kSlotsPerGroup, i % kSlotsPerGroup), w);
        if (!card) return;
        e.group = i / kSlotsPerGroup;
        e.slot = i % kSlotsPerGroup;
        e.etag.clear();
        e.card.clear();
        e.category = categoryOf(i);
        e.localHash = SyncContactHash(v);
        e.dirty = true;
        // The If-Match is empty. The state entry has no card and is dirty until confirmed, while
        // the put's entry carries the card as the confirmed state.
        ServerPut put{e.href, *card, {}, e};
        put.entry.card = *card;
        put.entry.dirty = false;
        plan_.puts << put;
        plan_.state.entries << e;
    }

    // A card sent again in place of one removed on the server: the base's
    // other properties kept, a new UID and address.
    void sendAgain(Item& item) {
        const int i = item.place;
        SyncEntry e;
        e.uid = newUid_();
        e.href = bookPath_ + HrefName(e.uid);
        CardEdit edit =
            editOf(ReadServerCard(item.entry.card).version(), currentAt(i), i, item.entry);
        edit.uid = e.uid;
        edit.newUid = true;
        QStringList warnings;
        const QByteArray card = MergedCard(item.entry.card, edit, &warnings);
        e.group = i / kSlotsPerGroup;
        e.slot = i % kSlotsPerGroup;
        e.category = categoryOf(i);
        e.localHash = SyncContactHash(currentAt(i));
        e.dirty = true;
        ServerPut put{e.href, card, {}, e};
        put.entry.card = card;
        put.entry.dirty = false;
        plan_.puts << put;
        plan_.state.entries << e;
        item.keep = false;
        plan_.messages << QStringLiteral("%1 (%2) was removed on the server but changed here: "
                                         "sent again as a new card.")
                              .arg(Quoted(FieldText(currentAt(i).record.Name)),
                                   Where(e.group, e.slot));
    }

    // For example, "urn:uuid:AB/c d" becomes "AB_c_d.vcf". The 9-character prefix is removed, and
    // any character that is not an ASCII letter, a digit or '-' becomes '_'.
    static QString HrefName(const QString& uid) {
        QString name = uid;
        if (name.startsWith(QLatin1String("urn:uuid:"))) name = name.mid(9);
        QString safe;
        for (const QChar c : name)
            safe += (c.isLetterOrNumber() && c.unicode() < 128) || c == QLatin1Char('-')
                        ? c
                        : QLatin1Char('_');
        return safe + QStringLiteral(".vcf");
    }

    // Scans backwards, so the latest write planned for slot i wins.
    const ContactVersion& currentAt(int i) const {
        for (qsizetype k = plan_.writes.size() - 1; k >= 0; --k)
            if (Index(plan_.writes[k].slot.group, plan_.writes[k].slot.slot) == i)
                return plan_.writes[k].version;
        return in_.local.contacts[size_t(i)];
    }

    void decide(Item& item) {
        SyncEntry& e = item.entry;
        // A card that does not fit this book is left alone. If the contact is gone here, the entry
        // is unplaced so no slot is claimed for it.
        if (item.server == Server::Changed && !item.read.fits) {
            // Stays on the server as it is; ours waits (the card is fetched
            // again at each sync, and a change here would hit its new ETag).
            notFitted(item.card, item.read.contact.name,
                      item.read.reasons.join(QStringLiteral("; ")));
            if (item.local == Local::Gone) e.group = e.slot = -1;
            return;
        }
        // When never confirmed and the place was not found, the entry is dropped and nothing is
        // sent.
        if (e.etag.isEmpty() && item.server == Server::Same) {
            // Never confirmed by the server (or not on this book): new.
            item.keep = false;
            if (item.place >= 0) sendNew(item.place, e);
            return;
        }
        switch (item.server) {
        case Server::Same:
            if (item.local == Local::Same) return;
            if (item.local == Local::Gone) {
                // The delete carries the remembered ETag as a precondition. The entry stays,
                // unplaced and dirty, until the server confirms it.
                plan_.deletes << ServerDelete{e.href, e.etag};
                e.group = e.slot = -1;
                e.dirty = true;
                return;
            }
            sendChange(item, e.card, ReadServerCard(e.card).version(), e.etag);
            return;
        // Removed and changed here: sent again as a new card. Removed and unchanged: the slot is
        // emptied. Removed and gone here: nothing is left to do. In every case the old entry is
        // dropped.
        case Server::Removed:
            if (item.local == Local::Changed) {
                sendAgain(item);
                return;
            }
            if (item.local == Local::Same) empty(item.place);
            item.keep = false;
            return;
        case Server::Changed:
            serverChanged(item);
            return;
        }
    }

    void serverChanged(Item& item) {
        const ContactVersion theirs = item.read.version();
        if (item.local == Local::Gone)
            changedThereGoneHere(item, theirs);
        else if (item.local == Local::Same)
            changedThereOnly(item, theirs);
        else
            changedOnBoth(item, theirs);
    }

    // Emptied here, changed on the server: back in its slot, or another free one.
    void changedThereGoneHere(Item& item, const ContactVersion& theirs) {
        // Tries the remembered slot first, then the first free slot of that group, then the first
        // free slot of the incoming group.
        SyncEntry& e = item.entry;
        int i = e.group >= 0 ? Index(e.group, e.slot) : -1;
        if (i < 0 || !freeSlot(i)) i = e.group >= 0 ? firstFree(e.group) : -1;
        if (i < 0) i = firstFree(in_.incomingGroup);
        if (i < 0) {
            notFitted(item.card, item.read.contact.name,
                      QStringLiteral("emptied here but changed on the server; no room to "
                                     "bring it back"));
            e.group = e.slot = -1;
            return;
        }
        write(i, theirs);
        linked(e, item.card, item.read, i, theirs);
        plan_.messages << QStringLiteral("%1 was emptied here but changed on the server: "
                                         "it is back in %2.")
                              .arg(Quoted(item.read.contact.name), Where(e.group, e.slot));
    }

    // Changed on the server only: the server's version here.
    void changedThereOnly(Item& item, const ContactVersion& theirs) {
        int i = item.place;
        const CardContact& c = item.read.contact;
        // The card's own group and slot win when they differ from the current place and are free.
        // The old slot is emptied so it can be reused.
        if (c.group >= 0 && Index(c.group, c.slot) != i && freeSlot(Index(c.group, c.slot))) {
            // Moved on another desk.
            empty(i);
            i = Index(c.group, c.slot);
            item.place = i;
        }
        write(i, theirs);
        linked(item.entry, item.card, item.read, i, theirs);
    }

    void changedOnBoth(Item& item, const ContactVersion& theirs) {
        SyncEntry& e = item.entry;
        const ContactVersion base = ReadServerCard(e.card).version();
        // A three-way merge of the base card, the local contact and the server's version.
        const ContactMerge m = MergeContact(base, localAt(item.place), theirs);
        // When a conflict copy is needed but there is no room, nothing is written or sent and the
        // entry stays as it was.
        if (m.otherCopy && !keepServerCopy(item, m)) return;
        if (!(m.merged == localAt(item.place))) write(item.place, m.merged);
        // When the merge result equals the server's version and the contact has not moved, it only
        // needs linking. Otherwise the merged contact is sent over the server's card, using its
        // ETag.
        if (m.merged == theirs && item.place == e.group * kSlotsPerGroup + e.slot) {
            linked(e, item.card, item.read, item.place, m.merged);
            return;
        }
        sendChange(item, item.card.card, theirs, item.card.etag);
    }

    // The server's side of a conflict as a copy in a free slot; false (the
    // card waits for the next sync) when there is none.
    bool keepServerCopy(const Item& item, const ContactMerge& m) {
        const SyncEntry& e = item.entry;
        // Uses the first free slot of the contact's own group, else the incoming group. Copies are
        // recorded in copies_ and sent as new cards by sendNewLocal.
        int i = firstFree(item.place / kSlotsPerGroup);
        if (i < 0) i = firstFree(in_.incomingGroup);
        if (i < 0) {
            plan_.conflicts << QStringLiteral("%1 (%2) was changed here and on the server "
                                              "(%3); there is no room for the server's "
                                              "version, so nothing was sent: it waits for "
                                              "a free slot.")
                                   .arg(Quoted(FieldText(localAt(item.place).record.Name)),
                                        Where(e.group, e.slot),
                                        m.conflicts.join(QStringLiteral(", ")));
            // Fetched again next time.
            if (!waiting_.contains(e.href)) waiting_ << e.href;
            return false;
        }
        ContactVersion copy = *m.otherCopy;
        const QString copyName = ServerCopyName(FieldText(copy.record.Name));
        copy.record.Name = MakeField(copyName);
        write(i, copy);
        plan_.conflicts << QStringLiteral("%1 (%2) was changed here and on the server (%3): "
                                          "the server's version is kept as %4 in %5.")
                               .arg(Quoted(FieldText(localAt(item.place).record.Name)),
                                    Where(item.place / kSlotsPerGroup, item.place % kSlotsPerGroup),
                                    m.conflicts.join(QStringLiteral(", ")), Quoted(copyName),
                                    Where(i / kSlotsPerGroup, i % kSlotsPerGroup));
        copies_ << i;
        return true;
    }

    // Cards the state does not know: linked to a slot that holds the same
    // contact, else put into a free slot.
    void placeNewServerCards() {
        // Looks for an unclaimed slot with the same hash, first at the card's own slot and then
        // anywhere. A match is linked without writing anything.
        for (const auto& [c, read] : fresh_) {
            if (!read.fits) {
                notFitted(c, read.contact.name, read.reasons.join(QStringLiteral("; ")));
                continue;
            }
            const ContactVersion v = read.version();
            const QByteArray h = SyncContactHash(v);
            int i = -1;
            const CardContact& cc = read.contact;
            if (cc.group >= 0) {
                const int at = Index(cc.group, cc.slot);
                if (filled_[size_t(at)] && !claimed_[size_t(at)] && hash_[size_t(at)] == h) i = at;
            }
            for (int k = 0; i < 0 && k < int(hash_.size()); ++k)
                if (filled_[size_t(k)] && !claimed_[size_t(k)] && hash_[size_t(k)] == h) i = k;
            SyncEntry e;
            if (i >= 0) {
                // The same contact on both sides (a lost state, a re-linked
                // book): linked, nothing written.
                take(i);
                linked(e, c, read, i, v);
                e.category = categoryOf(i);
                plan_.state.entries << e;
                continue;
            }
            // With no match, the card's own slot is used if free, else the first free slot of the
            // incoming group.
            if (cc.group >= 0 && freeSlot(Index(cc.group, cc.slot))) i = Index(cc.group, cc.slot);
            if (i < 0) i = firstFree(in_.incomingGroup);
            if (i < 0) {
                notFitted(c, read.contact.name,
                          QStringLiteral("group %1 is full").arg(in_.incomingGroup + 1));
                continue;
            }
            write(i, v);
            linked(e, c, read, i, v);
            plan_.state.entries << e;
        }
    }

    // Filled contacts no card is known for: new cards.
    void sendNewLocal() {
        // Runs after every other claim, so only contacts that no card accounts for remain.
        // Conflict copies were claimed by write(), so the second loop is the only one that sends
        // them.
        for (int i = 0; i < int(hash_.size()); ++i)
            if (filled_[size_t(i)] && !claimed_[size_t(i)]) {
                take(i);
                sendNew(i, {});
            }
        for (const int i : copies_) sendNew(i, {});
    }

    // Held by reference, so a Planner must not outlive its input. PlanSync uses it only within one
    // call.
    const SyncInput& in_;
    SyncPlan plan_;
    QList<Item> items_;
    std::function<QString()> newUid_;
    QString bookPath_;
    bool relink_ = false;
    std::vector<QByteArray> hash_;
    std::vector<bool> filled_;
    // Slots a card is placed in (or stays in) by this plan.
    std::vector<bool> claimed_;
    QList<std::pair<ServerCardData, ServerCard>> fresh_;
    QList<int> copies_;
    QStringList waiting_;
};

} // namespace

// Fills every slot with a blank contact (second member default-constructed) and every group with a
// blank name.
LocalBook LocalBook::Blank() {
    LocalBook b;
    b.contacts.assign(size_t(kGroupCount) * kSlotsPerGroup, ContactVersion{BlankContact(), {}});
    b.groupNames.assign(size_t(kGroupCount), BlankGroupName());
    return b;
}

// Keeps the result within kTextFieldSize. A name too long for that is cut to kTextFieldSize minus
// the suffix length, trailing spaces are trimmed again, and then the 9-character suffix is added.
QString ServerCopyName(const QString& name) {
    QString base = TrimRightSpaces(name);
    const qsizetype room = kTextFieldSize - kServerSuffix.size();
    if (base.size() > room) base = TrimRightSpaces(base.left(room));
    return base + kServerSuffix;
}

// Builds a fresh Planner for each call, so no state carries over between plans.
SyncPlan PlanSync(const SyncInput& input) {
    return Planner(input).plan();
}

} // namespace tw
