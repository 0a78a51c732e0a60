/*
 * Runs one sync of a data folder against a CardDAV address book and reports it in a SyncReport.
 * SyncDataFolder builds an Engine, whose run takes the folder's sync lock, refuses while a group
 * move is pending, loads the sync state (blank when damaged) and runs a round. A round reads every
 * local slot, lists what changed on the server, takes card data from the state or fetches it, and
 * lets PlanSync decide. It then writes local changes only where a slot still holds what the plan
 * saw, saves the state, and sends puts and then deletes in batches, saving the state after each. A
 * precondition or UID conflict in the first round asks for one more, last round; any Stop ends the
 * sync and is written into the report.
 */
#include "sync/SyncEngine.h"

#include "rules/ContactMerge.h"
#include "rules/SyncPlan.h"
#include "storage/DataPaths.h"
#include "storage/ExchangeFiles.h"
#include "storage/FileIO.h"
#include "storage/GroupFiles.h"
#include "storage/SyncState.h"

#include <QHash>
#include <QSet>

namespace tw {

namespace {

using dav::DavError;
using Kind = DavError::Kind;

// Requests confirmed between two writes of the state.
constexpr int kBatch = 48;
// Requests on their way at once: one the server works on and one waiting
// behind it, so it never idles between them. More only add threads on a
// server that writes one card at a time (Radicale, Xandikos): with 6, Radicale
// spent about 8% more of its time on the same cards.
constexpr int kInFlight = 2;
// Notes larger than this are not synced (a card is at most 1 MB).
constexpr qint64 kMaxNotesBytes = qint64(1) << 20;
// Pages of a truncated list of changes followed before giving up.
constexpr int kMaxPages = 10000;

// Shown one-based: group 0, slot 4 reads "group 1, slot 5".
QString Where(int group, int slot) {
    return QStringLiteral("group %1, slot %2").arg(group + 1).arg(slot + 1);
}

QString Quoted(const QString& s) {
    return QStringLiteral("\u201C%1\u201D").arg(ShownText(s));
}

// Two empty slots count as the same even if their other fields differ; an empty and a filled slot
// never match; otherwise the versions' own equality decides.
bool SameSlot(const ContactVersion& a, const ContactVersion& b) {
    const bool emptyA = IsEmptyContact(a.record), emptyB = IsEmptyContact(b.record);
    if (emptyA || emptyB) return emptyA == emptyB;
    return a == b;
}

// A failure that stops the sync.
struct Stop {
    // Uses the DAV error kinds so server and local failures share one report field; local failures
    // are given Refused.
    Kind kind;
    QString message;
};

// A failure with no path is only its reason; otherwise "path: reason".
QString FileFailure(const FileError& e) {
    return e.path.isEmpty() ? e.reason : QStringLiteral("%1: %2").arg(e.path, e.reason);
}

// The data files the sync writes must open (or be made) before anything is
// asked of the server.
std::optional<Stop> CheckDataFiles(const QString& folder) {
    // The group names file and every group file are checked, and the first that cannot be opened
    // stops the sync before any request.
    QStringList paths{GroupNamesPath(folder)};
    for (int g = 0; g < kGroupCount; ++g) paths << GroupFilePath(folder, g);
    for (const QString& p : paths) {
        const Status s = CanOpenDataFile(p);
        if (!s)
            return Stop{Kind::Refused,
                        QStringLiteral("The data file %1 cannot be read; nothing was synced.")
                            .arg(FileFailure(s.error()))};
    }
    return std::nullopt;
}

// The slot as its files hold it now, or why they cannot be read.
Result<ContactVersion> ReadSlot(const QString& folder, int group, int slot, bool* whole) {
    // Reads the whole group's records to get one slot, so `slot` must be inside the group. An
    // empty slot is returned without reading notes. `whole` may be null; it is only ever set to
    // false, when the notes were cut at kMaxNotesBytes.
    const auto records = ReadGroupRecords(folder, group);
    if (!records) return records.error();
    ContactVersion v;
    v.record = (*records)[size_t(slot)];
    if (IsEmptyContact(v.record)) return v;
    Result<StoredNotes> notes = ReadStoredNotes(NotesFilePath(folder, group, slot), kMaxNotesBytes);
    if (!notes) return notes.error();
    if (!notes->whole && whole) *whole = false;
    v.notes = std::move(notes->bytes);
    return v;
}

// Only the server, user and password come from the settings; timeout, read caps and extra
// certificates keep the Account defaults.
dav::Account AccountOf(const SyncSettings& settings, const QString& password) {
    dav::Account account;
    account.server = QUrl(settings.serverUrl);
    account.user = settings.userName;
    account.password = password;
    return account;
}

// Carries one sync: it holds the last saved SyncState in state_, and flags shared between rounds
// (retry_, lastRound_, stopped_) that decide whether a second round runs. settings_ and report_
// are references, so both must outlive the Engine.
class Engine {
  public:
    Engine(const QString& folder, const SyncSettings& settings, const QString& password,
           const std::function<void(const SyncProgress&)>& progress, const std::atomic<bool>* stop,
           SyncReport& report)
        : folder_(WithSlash(folder)), settings_(settings), client_(AccountOf(settings, password)),
          progress_(progress), stop_(stop), report_(report) {
        // bookPath_ gets a trailing slash so fullHref and nameOf can join and cut plain strings:
        // "/dav/anna/book" becomes "/dav/anna/book/", and "a.vcf" becomes "/dav/anna/book/a.vcf".
        book_ = QUrl(settings.bookUrl);
        bookPath_ = book_.path();
        if (!bookPath_.endsWith(QLatin1Char('/'))) bookPath_ += QLatin1Char('/');
    }

    void run() {
        // Checked before the lock is taken, so an unconfigured sync touches no files.
        if (!settings_.enabled || settings_.bookUrl.isEmpty())
            return fail(
                {Kind::Refused, QStringLiteral("Sync with an address book server is not "
                                               "set up (tarnwick-contacts --sync-setup).")});
        // The lock object lives until run returns, covering both rounds.
        SyncLock lock(folder_);
        if (!lock.status()) {
            report_.lockHeld = true;
            return fail({Kind::Refused,
                         QStringLiteral("Another copy of the program is syncing this data folder "
                                        "(%1); nothing was done.")
                             .arg(FileFailure(lock.status().error()))});
        }
        if (GroupMovePending(folder_))
            return fail({Kind::Refused, QStringLiteral("A group move in this data folder is not "
                                                       "finished; start the program to finish it, "
                                                       "then sync again.")});
        // A damaged state is not a failure: the sync goes on from a blank state and says so in the
        // problems.
        Result<SyncState> state = ReadSyncState(folder_);
        if (!state) {
            report_.problems << QStringLiteral("The sync state %1 is damaged: every card is "
                                               "compared again, by content.")
                                    .arg(FileFailure(state.error()));
            state_ = SyncState();
        } else {
            state_ = std::move(*state);
        }
        // A round sets retry_ when a put or delete met a changed ETag or a UID conflict; the
        // second round runs with lastRound_ set, so it cannot ask for a third. A stop request
        // (stopped_) suppresses the retry.
        if (auto stopped = round(); stopped) return fail(*stopped);
        if (retry_ && !stopped_) {
            retry_ = false;
            lastRound_ = true;
            if (auto stopped = round(); stopped) return fail(*stopped);
        }
        // Reported only after the last round, so they are the counts of the plan that ran last.
        report_.notFitted = notFitted_;
        report_.problems << notFittedReasons_;
    }

  private:
    // Every early return in run goes through here, so the not-fitted figures reach the report on
    // failure too.
    void fail(const Stop& s) {
        report_.failure = s.kind;
        report_.failureMessage = s.message;
        report_.problems << s.message;
        report_.notFitted = notFitted_;
        report_.problems << notFittedReasons_;
    }

    QString fullHref(const QString& name) const { return bookPath_ + name; }
    // An href outside the book path comes back unchanged, not as a name.
    QString nameOf(const QString& href) const {
        return href.startsWith(bookPath_) ? href.mid(bookPath_.size()) : href;
    }

    // The total shown is never below the done count, since the total is only a guess grown as work
    // is found.
    void tick(int n = 1) {
        progress_done_ += n;
        if (progress_)
            progress_(SyncProgress{progress_done_, std::max(progress_total_, progress_done_)});
    }

    bool stopAsked() const { return stop_ && stop_->load(); }

    static Stop FromDav(const DavError& e) { return Stop{e.kind, e.message}; }

    // Every contact and group name of the folder.
    std::optional<Stop> readLocal(LocalBook& book) {
        // Unlike ReadSlot, notes over the cap stop the whole sync here, so the plan never sees cut
        // notes.
        if (auto bad = CheckDataFiles(folder_)) return bad;
        book = LocalBook::Blank();
        auto unreadable = [](const FileError& e) {
            return Stop{Kind::Refused,
                        QStringLiteral("The data file %1 cannot be read; nothing was synced.")
                            .arg(FileFailure(e))};
        };
        auto names = ReadStoredGroupNames(folder_);
        if (!names) return unreadable(names.error());
        book.groupNames = std::move(*names);
        for (int g = 0; g < kGroupCount; ++g) {
            const auto records = ReadGroupRecords(folder_, g);
            if (!records) return unreadable(records.error());
            for (int s = 0; s < kSlotsPerGroup; ++s) {
                ContactVersion& v = book.at(g, s);
                v.record = (*records)[size_t(s)];
                if (IsEmptyContact(v.record)) continue;
                const Result<StoredNotes> notes =
                    ReadStoredNotes(NotesFilePath(folder_, g, s), kMaxNotesBytes);
                if (!notes) return unreadable(notes.error());
                if (!notes->whole)
                    return Stop{Kind::Refused,
                                QStringLiteral("The notes of %1 are larger than %2 MB; nothing "
                                               "was synced.")
                                    .arg(Where(g, s))
                                    .arg(kMaxNotesBytes >> 20)};
                v.notes = notes->bytes;
            }
        }
        return std::nullopt;
    }

    // changed maps names to ETags; complete is true when the listing covers every card in the book
    // rather than only changes.
    struct Listed {
        QHash<QString, QByteArray> changed; // name -> ETag
        QStringList removed;                // names
        bool complete = false;
        QByteArray token;
    };

    // What changed on the server since the state's token.
    std::optional<Stop> listServer(Listed& out) {
        // The stored token is used only when the state was made for the same book URL; for another
        // book the token is empty and every card is listed.
        QByteArray token =
            state_.bookUrl == settings_.bookUrl ? state_.syncToken.toUtf8() : QByteArray();
        out = Listed();
        out.complete = token.isEmpty();
        bool askedAgain = false;
        for (int page = 0; page < kMaxPages; ++page) {
            auto r = client_.changesSince(book_, token);
            tick();
            if (!r) {
                const DavError& e = r.error();
                // A refused token is dropped once: what was gathered so far is thrown away and the
                // listing starts again from an empty token. A second refusal is returned as the
                // failure.
                if (e.kind == Kind::InvalidSyncToken && !token.isEmpty() && !askedAgain) {
                    report_.problems << e.message;
                    askedAgain = true;
                    token.clear();
                    out = Listed();
                    out.complete = true;
                    continue;
                }
                // These statuses are taken as "no sync-collection here", and the listing falls
                // back to a PROPFIND of every card.
                if (e.kind == Kind::Http && (e.httpStatus == 400 || e.httpStatus == 403 ||
                                             e.httpStatus == 405 || e.httpStatus == 501))
                    return listEverything(out);
                return FromDav(e);
            }
            for (const dav::Skipped& s : r->skipped) report_.problems << s.message;
            // Pages are merged in order, so a later page wins: a card listed as changed after
            // being removed leaves `removed`, and the reverse drops it from `changed`.
            for (const dav::CardRef& c : r->changed) {
                out.changed.insert(c.href, c.etag);
                out.removed.removeAll(c.href);
            }
            for (const QString& name : r->removed) {
                out.changed.remove(name);
                if (!out.removed.contains(name)) out.removed << name;
            }
            // A truncated page that does not move the token would repeat forever, so paging stops
            // there and keeps that token.
            const bool moved = r->token != token;
            token = r->token;
            if (!r->truncated || !moved) {
                out.token = token;
                return std::nullopt;
            }
        }
        // Reached only after kMaxPages truncated pages, each with a new token.
        return Stop{Kind::BadAnswer, QStringLiteral("The server's list of changes did not end.")};
    }

    // A book without sync-collection: every card's ETag.
    std::optional<Stop> listEverything(Listed& out) {
        auto r = client_.listCards(book_);
        tick();
        if (!r) return FromDav(r.error());
        out = Listed();
        out.complete = true;
        for (const dav::Skipped& s : r->skipped) report_.problems << s.message;
        // No token comes from a PROPFIND, so out.token stays empty and the next sync lists by
        // token from the start.
        for (const dav::CardRef& c : r->cards) out.changed.insert(c.href, c.etag);
        return std::nullopt;
    }

    // The cards behind a listing: the state's own where the ETag is the one
    // it knows, the others fetched.
    std::optional<Stop> cardsOf(const Listed& listed, ServerChanges& server, QStringList& unread) {
        // Pointers into state_.entries; state_ is not changed until fetchListed returns, so they
        // stay valid.
        QHash<QString, const SyncEntry*> byHref;
        for (const SyncEntry& e : state_.entries)
            if (!e.href.isEmpty()) byHref.insert(e.href, &e);
        QStringList fetch;
        for (auto it = listed.changed.begin(); it != listed.changed.end(); ++it) {
            const QString href = fullHref(it.key());
            const SyncEntry* e = byHref.value(href, nullptr);
            // The state's copy of the card is reused only when it has a card body and its stored
            // ETag equals the listed one byte for byte; anything else is fetched.
            if (e && !e->etag.isEmpty() && e->etag.toUtf8() == it.value() && !e->card.isEmpty())
                server.changed << ServerCardData{href, e->etag, e->card};
            else
                fetch << it.key();
        }
        // Cards left waiting by an earlier sync (unreadable, or taken over after a UID conflict)
        // are fetched when the listing is only changes and does not already cover them; a complete
        // listing already names every card.
        for (const QString& href : state_.waiting) {
            const QString name = nameOf(href);
            if (listed.complete || listed.changed.contains(name) || listed.removed.contains(name) ||
                fetch.contains(name))
                continue;
            fetch << name;
        }
        for (const QString& name : listed.removed) server.removed << fullHref(name);
        server.complete = listed.complete;
        if (fetch.isEmpty()) return std::nullopt;
        return fetchListed(fetch, listed, byHref, server, unread);
    }

    // The listed cards the state does not hold, fetched into `server`.
    std::optional<Stop> fetchListed(QStringList fetch, const Listed& listed,
                                    const QHash<QString, const SyncEntry*>& byHref,
                                    ServerChanges& server, QStringList& unread) {
        // Sorted so the batches go out in a fixed order.
        fetch.sort();
        // One progress step per 100 names or part of them: 250 names count as 3 steps.
        progress_total_ += int(fetch.size() / 100) + 1;
        auto r = client_.fetchCards(book_, fetch);
        tick(int(fetch.size() / 100) + 1);
        if (!r) return FromDav(r.error());
        for (const dav::Card& c : r->cards)
            server.changed << ServerCardData{fullHref(c.href), QString::fromUtf8(c.etag), c.data};
        // A missing card counts as removed only for a change listing and only when the state knew
        // it; in a complete listing its absence already says so.
        for (const QString& name : r->missing)
            if (!listed.complete && byHref.contains(fullHref(name)))
                server.removed << fullHref(name);
        // A skipped href outside the book is reported but dropped. One inside is noted as unread
        // so it waits for the next sync.
        for (const dav::Skipped& s : r->skipped) {
            report_.problems << s.message;
            const auto name = dav::Client::MemberName(book_, s.href);
            if (!name) continue;
            unread << fullHref(*name);
            // A card that could not be read is no change and no removal: the
            // slot keeps what it holds.
            if (const SyncEntry* e = byHref.value(fullHref(*name), nullptr);
                e && !e->card.isEmpty())
                server.changed << ServerCardData{e->href, e->etag, e->card};
        }
        return std::nullopt;
    }

    // Puts the old entry of the slot back into `state` after its local change
    // was not made, so that the next sync merges again.
    void restoreSlot(SyncState& state, const BookSlot& slot) {
        // Removes from the new state every entry at the slot, and any entry sharing a UID with
        // them, then copies back the same set from state_ (the last saved state). An entry that
        // moved elsewhere by UID is pulled back with the slot.
        auto at = [&](const SyncEntry& e) { return e.group == slot.group && e.slot == slot.slot; };
        QSet<QString> uids;
        for (const SyncEntry& e : state.entries)
            if (at(e) && !e.uid.isEmpty()) uids.insert(e.uid);
        state.entries.removeIf([&](const SyncEntry& e) {
            return at(e) || (!e.uid.isEmpty() && uids.contains(e.uid));
        });
        for (const SyncEntry& old : state_.entries)
            if (at(old) || (!old.uid.isEmpty() && uids.contains(old.uid))) state.entries << old;
    }

    // The local writes and empties, each only where the slot still holds
    // what the plan saw. False (with the failure) when a write failed.
    std::optional<Stop> writeLocal(const SyncPlan& plan, const LocalBook& local, SyncState& state,
                                   bool& held, QHash<int, QString>& names) {
        // What each slot should hold as this pass goes, keyed by group * kSlotsPerGroup + slot, so
        // a slot emptied and then written is compared against the blank and not against the old
        // local copy.
        QHash<int, ContactVersion> expected;
        auto planned = [&](const BookSlot& s) {
            const int i = s.group * kSlotsPerGroup + s.slot;
            return expected.contains(i) ? expected.value(i) : local.at(s.group, s.slot);
        };
        auto unchanged = [&](const BookSlot& s) {
            // Notes cut at the cap count as a change, so a slot is never overwritten on the
            // strength of partial notes.
            bool whole = true;
            const Result<ContactVersion> now = ReadSlot(folder_, s.group, s.slot, &whole);
            if (now && whole && SameSlot(*now, planned(s))) return true;
            if (now)
                report_.problems << QStringLiteral("%1 changed while it was synced; the server's "
                                                   "change to it waits for the next sync.")
                                        .arg(Where(s.group, s.slot));
            else
                report_.problems << QStringLiteral("%1 cannot be read (%2); the server's change "
                                                   "to it waits for the next sync.")
                                        .arg(Where(s.group, s.slot), FileFailure(now.error()));
            // The slot keeps its old state entry and `held` keeps the new token from being saved,
            // so the server's change is listed again next time.
            restoreSlot(state, s);
            held = true;
            return false;
        };
        const QByteArray noNotes;
        // Empties go before writes, so a slot emptied and refilled in one plan ends up with the
        // new contact.
        for (const BookSlot& s : plan.empties) {
            if (!unchanged(s)) continue;
            const ContactVersion before = planned(s);
            const Status done =
                SaveContactWithNotes(folder_, s.group, s.slot, BlankContact(), &noNotes, QString());
            if (!done)
                return Stop{Kind::Refused,
                            QStringLiteral("%1 could not be emptied: %2")
                                .arg(Where(s.group, s.slot), FileFailure(done.error()))};
            // The expected notes are empty, matching the empty notes just written.
            expected.insert(s.group * kSlotsPerGroup + s.slot, ContactVersion{BlankContact(), {}});
            ++report_.removed;
            report_.lines << QStringLiteral("Removed %1 from %2: removed on the server.")
                                 .arg(Quoted(FieldText(before.record.Name)),
                                      Where(s.group, s.slot));
        }
        for (const LocalWrite& w : plan.writes) {
            if (!unchanged(w.slot)) continue;
            const Status done = SaveContactWithNotes(folder_, w.slot.group, w.slot.slot,
                                                     w.version.record, &w.version.notes, QString());
            if (!done)
                return Stop{Kind::Refused,
                            QStringLiteral("%1 could not be written: %2")
                                .arg(Where(w.slot.group, w.slot.slot), FileFailure(done.error()))};
            const int i = w.slot.group * kSlotsPerGroup + w.slot.slot;
            expected.insert(i, w.version);
            // The names map is updated so a later put for this slot is reported under the name it
            // now has.
            names.insert(i, FieldText(w.version.record.Name));
            ++report_.received;
            report_.lines << QStringLiteral("Received %1 into %2.")
                                 .arg(Quoted(FieldText(w.version.record.Name)),
                                      Where(w.slot.group, w.slot.slot));
        }
        return std::nullopt;
    }

    std::optional<Stop> saveState(const SyncState& state) {
        const Status s = WriteSyncState(folder_, state);
        if (!s)
            return Stop{Kind::Refused, QStringLiteral("The sync state could not be written (%1); "
                                                      "the rest waits for the next sync.")
                                           .arg(FileFailure(s.error()))};
        return std::nullopt;
    }

    // A linear search over the entries.
    SyncEntry* entryOf(SyncState& state, const QString& href) {
        for (SyncEntry& e : state.entries)
            if (e.href == href) return &e;
        return nullptr;
    }

    // A failure that ends the sending: the server cannot be asked any more.
    static bool Fatal(Kind k) {
        // Only connection, time, TLS and login failures end the sending; a failure of one card's
        // request lets the others go on.
        return k == Kind::Network || k == Kind::Timeout || k == Kind::Tls || k == Kind::Auth;
    }

    // "<name> (<where>)" of the slot a put is for, for the report.
    static QString PutWho(const ServerPut& p, const QHash<int, QString>& names) {
        return QStringLiteral("%1 (%2)").arg(
            Quoted(names.value(p.entry.group * kSlotsPerGroup + p.entry.slot)),
            Where(p.entry.group, p.entry.slot));
    }

    // A put the server took: the entry with the ETag it answered.
    void putTaken(const ServerPut& p, const QByteArray& etag, const QString& who, SyncState& state,
                  QStringList& withoutEtag) {
        // The plan's entry replaces the state's entry with this href, or is added when there is
        // none, carrying the ETag the server answered.
        SyncEntry* e = entryOf(state, p.href);
        SyncEntry next = p.entry;
        next.etag = QString::fromUtf8(etag);
        if (e)
            *e = next;
        else
            state.entries << next;
        // An empty ETag means the server gave none; these cards are fetched after the batch to
        // learn it.
        if (etag.isEmpty()) withoutEtag << nameOf(p.href);
        ++report_.sent;
        report_.lines << QStringLiteral("Sent %1.").arg(who);
    }

    // A put the server refused: another pass, a problem, or (set in `fatal`
    // when it is the first) a failure that ends the sending.
    void putRefused(const ServerPut& p, const DavError& err, const QString& who, SyncState& state,
                    std::optional<Stop>& fatal) {
        // In the first round a changed ETag only asks for another round, which lists and merges
        // the server's version; in the last round it becomes a problem.
        if (err.kind == Kind::PreconditionFailed && !lastRound_) {
            retry_ = true;
        } else if (err.kind == Kind::UidConflict && !err.existingHref.isEmpty() && !lastRound_) {
            // The book has the card already (a sync cut off, another
            // client): this slot becomes that card, merged next pass.
            if (SyncEntry* e = entryOf(state, p.href)) {
                // The entry takes the existing card's href, loses its ETag and card so nothing is
                // reused, and is marked dirty and waiting, so the next round fetches that card and
                // merges with it.
                e->href = fullHref(err.existingHref);
                e->etag.clear();
                e->card.clear();
                e->dirty = true;
                if (!state.waiting.contains(e->href)) state.waiting << e->href;
            }
            retry_ = true;
        } else if (err.kind == Kind::PreconditionFailed) {
            report_.problems << QStringLiteral("%1 changed on the server again while it "
                                               "was sent; it waits for the next sync.")
                                    .arg(who);
        } else {
            report_.problems << QStringLiteral("%1 was not sent: %2").arg(who, err.message);
            // Only the first fatal failure is kept; the rest of the batch is still reported one by
            // one.
            if (Fatal(err.kind) && !fatal) fatal = FromDav(err);
        }
    }

    // The server gave no ETag for these: the card as it keeps it, and its
    // ETag; an entry still without one is sent again next time.
    void fetchSentWithoutEtag(const QStringList& withoutEtag, SyncState& state,
                              std::optional<Stop>& fatal) {
        // A non-fatal failure of this fetch is ignored: the entries simply stay without an ETag.
        auto got = client_.fetchCards(book_, withoutEtag);
        if (got) {
            for (const dav::Card& c : got->cards)
                if (SyncEntry* e = entryOf(state, fullHref(c.href))) {
                    e->etag = QString::fromUtf8(c.etag);
                    e->card = c.data;
                }
        } else if (Fatal(got.error().kind) && !fatal) {
            fatal = FromDav(got.error());
        }
        // Entries still without an ETag are marked dirty, so they are sent again next time.
        for (SyncEntry& e : state.entries)
            if (e.etag.isEmpty() && withoutEtag.contains(nameOf(e.href))) e.dirty = true;
    }

    // One batch of puts, the state saved after it.
    std::optional<Stop> sendPutBatch(const QList<ServerPut>& batch, SyncState& state,
                                     const QHash<int, QString>& names) {
        QList<dav::Client::Put> requests;
        for (const ServerPut& p : batch)
            requests << dav::Client::Put{nameOf(p.href), p.card, p.ifMatch.toUtf8()};
        // The results come back in the order of `requests`, which is the order of `batch`, so
        // index k pairs them.
        const auto results = client_.putCards(book_, requests, kInFlight);
        tick(int(batch.size()));
        std::optional<Stop> fatal;
        QStringList withoutEtag;
        for (qsizetype k = 0; k < batch.size(); ++k) {
            const ServerPut& p = batch[k];
            const auto& r = results[k];
            const QString who = PutWho(p, names);
            if (r)
                putTaken(p, *r, who, state, withoutEtag);
            else
                putRefused(p, r.error(), who, state, fatal);
        }
        if (!withoutEtag.isEmpty()) fetchSentWithoutEtag(withoutEtag, state, fatal);
        // The state is saved even when a fatal failure came up, so puts the server took are
        // recorded before the sending ends.
        if (auto bad = saveState(state)) return bad;
        return fatal;
    }

    std::optional<Stop> sendPuts(const QList<ServerPut>& puts, SyncState& state,
                                 const QHash<int, QString>& names) {
        // A stop is checked only between batches: 100 puts go as 48, 48 and 4, and a stop asked
        // during the first still lets those 48 finish.
        for (qsizetype from = 0; from < puts.size(); from += kBatch) {
            if (stopAsked()) return stopped();
            if (auto bad = sendPutBatch(puts.mid(from, kBatch), state, names)) return bad;
        }
        return std::nullopt;
    }

    // Deletes go the same way as puts: batches of kBatch, the state saved after each, and a stop
    // checked between them.
    std::optional<Stop> sendDeletes(const QList<ServerDelete>& deletes, SyncState& state) {
        for (qsizetype from = 0; from < deletes.size(); from += kBatch) {
            if (stopAsked()) return stopped();
            const QList<ServerDelete> batch = deletes.mid(from, kBatch);
            QList<dav::Client::Delete> requests;
            for (const ServerDelete& d : batch)
                requests << dav::Client::Delete{nameOf(d.href), d.ifMatch.toUtf8()};
            const auto results = client_.deleteCards(book_, requests, kInFlight);
            tick(int(batch.size()));
            std::optional<Stop> fatal;
            for (qsizetype k = 0; k < batch.size(); ++k) {
                const auto& r = results[k];
                const QString href = batch[k].href;
                // A card already gone (NotFound) is treated as removed, so its entry leaves the
                // state as well.
                if (r || r.error().kind == Kind::NotFound) {
                    state.entries.removeIf([&](const SyncEntry& e) { return e.href == href; });
                    ++report_.removed;
                    report_.lines << QStringLiteral("Removed %1 from the server.")
                                         .arg(ShownText(nameOf(href)));
                    continue;
                }
                const DavError& err = r.error();
                // As with puts, a changed ETag only asks for another round unless this is the
                // last.
                if (err.kind == Kind::PreconditionFailed && !lastRound_) {
                    retry_ = true;
                } else {
                    report_.problems << QStringLiteral("The card %1 was not removed from the "
                                                       "server: %2")
                                            .arg(ShownText(nameOf(href)), err.message);
                    if (Fatal(err.kind) && !fatal) fatal = FromDav(err);
                }
            }
            // Saved before a fatal failure is returned, so the removals already done are kept.
            if (auto bad = saveState(state)) return bad;
            if (fatal) return fatal;
        }
        return std::nullopt;
    }

    Stop stopped() {
        stopped_ = true;
        return Stop{Kind::Refused, QStringLiteral("The sync was stopped; the rest goes with the "
                                                  "next sync.")};
    }

    // One pass: list, plan, carry out.
    std::optional<Stop> round() {
        // The total starts at one step for the listing to come; fetches, puts and deletes add to
        // it as they are known.
        progress_total_ = progress_done_ + 1;
        LocalBook local;
        if (auto bad = readLocal(local)) return bad;
        Listed listed;
        if (auto bad = listServer(listed)) return bad;
        SyncInput input;
        input.state = state_;
        input.local = std::move(local);
        input.bookUrl = settings_.bookUrl;
        // The settings count groups from 1, the plan from 0.
        input.incomingGroup = settings_.incomingGroup - 1;
        QStringList unread;
        if (auto bad = cardsOf(listed, input.server, unread)) return bad;
        // Checked after the reads and fetches and before anything is written.
        if (stopAsked()) return stopped();

        const SyncPlan plan = PlanSync(input);
        progress_total_ += int(plan.puts.size() + plan.deletes.size());
        report_.conflicts += int(plan.conflicts.size());
        // Conflicts are counted and also reported as problems, with the plan's messages.
        report_.problems << plan.conflicts << plan.messages;
        notFitted_ = plan.notFitted;
        notFittedReasons_ = plan.notFittedReasons;

        // Names are taken from the local book before the writes; writeLocal updates those it
        // changes.
        QHash<int, QString> names;
        for (int i = 0; i < kGroupCount * kSlotsPerGroup; ++i)
            if (!IsEmptyContact(input.local.contacts[size_t(i)].record))
                names.insert(i, FieldText(input.local.contacts[size_t(i)].record.Name));
        SyncState state = plan.state;
        bool held = false;
        if (auto bad = writeLocal(plan, input.local, state, held, names)) return bad;
        // The new token once every change it covers is here; a change that
        // could not be made is asked for again.
        if (!held) state.syncToken = QString::fromUtf8(listed.token);
        // Unread cards are added to `waiting`, so they are fetched next time even if the listing
        // no longer names them.
        for (const QString& href : unread)
            if (!state.waiting.contains(href)) state.waiting << href;
        // The state with the local writes is saved before the server is asked for anything.
        if (auto bad = saveState(state)) return bad;
        // state_ follows each phase, so restoreSlot and the next round see what has been saved.
        state_ = state;
        auto sent = sendPuts(plan.puts, state, names);
        state_ = state;
        if (sent) return sent;
        // Deletes go only after every put batch has succeeded.
        auto removed = sendDeletes(plan.deletes, state);
        state_ = state;
        if (removed) return removed;
        return std::nullopt;
    }

    QString folder_;
    const SyncSettings& settings_;
    dav::Client client_;
    QUrl book_;
    QString bookPath_;
    std::function<void(const SyncProgress&)> progress_;
    const std::atomic<bool>* stop_;
    SyncReport& report_;
    SyncState state_;
    bool retry_ = false;
    bool lastRound_ = false;
    bool stopped_ = false;
    int notFitted_ = 0;
    QStringList notFittedReasons_;
    int progress_done_ = 0;
    int progress_total_ = 0;
};

} // namespace

// A failure replaces the counts; zero counts are left out, and with none left the summary says
// nothing changed.
QString SyncReport::summary() const {
    if (failure) return QStringLiteral("Sync failed: %1").arg(failureMessage);
    QStringList parts;
    if (sent) parts << QStringLiteral("%1 sent").arg(sent);
    if (received) parts << QStringLiteral("%1 received").arg(received);
    if (removed) parts << QStringLiteral("%1 removed").arg(removed);
    if (conflicts)
        parts << (conflicts == 1 ? QStringLiteral("1 conflict kept")
                                 : QStringLiteral("%1 conflicts kept").arg(conflicts));
    if (notFitted) parts << QStringLiteral("%1 did not fit").arg(notFitted);
    if (parts.isEmpty()) return QStringLiteral("Synced: nothing changed");
    return QStringLiteral("Synced: ") + parts.join(QStringLiteral(", "));
}

// The report always comes back: every failure is in it, none is thrown.
SyncReport SyncDataFolder(const QString& dataFolder, const SyncSettings& settings,
                          const QString& password,
                          const std::function<void(const SyncProgress&)>& progress,
                          const std::atomic<bool>* stop) {
    SyncReport report;
    // The Engine is a temporary that lives only for run.
    Engine(dataFolder, settings, password, progress, stop, report).run();
    return report;
}

} // namespace tw
