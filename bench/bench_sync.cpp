// The two-way sync of 3000 contacts with a CardDAV server (Radicale, started by
// scripts/radicale.sh: TW_DAV_URL, TW_DAV_USER, TW_DAV_PASSWORD), against
// vdirsyncer doing the same work on a collection of its own with a folder of
// cards. Each case runs once on a fresh address book (a first sync happens
// once); the counter "requests" is the server's answers. Run by hand:
//   eval "$(scripts/radicale.sh)"; build/bench/bench_sync; kill $TW_DAV_PID
#include "rules/CardSync.h"
#include "rules/ContactMerge.h"
#include "storage/ContactFiles.h"
#include "support/TestPlatform.h"
#include "sync/SyncEngine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

namespace {

using namespace tw;

constexpr int kGroups = 100;

int answers = 0;

dav::Account Account() {
    dav::Account a;
    a.server = QUrl(qEnvironmentVariable("TW_DAV_URL"));
    a.user = qEnvironmentVariable("TW_DAV_USER");
    a.password = qEnvironmentVariable("TW_DAV_PASSWORD");
    return a;
}

ContactVersion Contact(int g, int s) {
    ContactVersion v{BlankContact(), "Met at the fair.\r\nCall after six."};
    v.record.Name = MakeField(QStringLiteral("Contact %1.%2").arg(g + 1).arg(s + 1));
    v.record.Number = MakeField(QStringLiteral("+44 20 7946 %1").arg(g * 100 + s));
    v.record.Email = MakeField(QStringLiteral("c%1.%2@example.org").arg(g + 1).arg(s + 1));
    return v;
}

// Fills every slot of the first kGroups groups with a contact and its notes. A failed save is
// ignored here, and TimedSync's report is what shows a short desk.
void FillDesk(const QString& folder) {
    for (int g = 0; g < kGroups; ++g)
        for (int s = 0; s < kSlotsPerGroup; ++s) {
            const ContactVersion v = Contact(g, s);
            (void)SaveContactWithNotes(folder, g, s, v.record, &v.notes, QString());
        }
}

// Each case gets an address book of its own, named with a fresh UUID, so no case sees cards from
// another. The whole run stops if the server refuses to make one. The password stays out of the
// settings and goes to each sync separately.
SyncSettings NewBook() {
    dav::Client client(Account());
    auto made = client.createAddressBook(
        QStringLiteral("Bench %1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (!made) qFatal("no address book: %s", qPrintable(made.error().message));
    SyncSettings s;
    s.serverUrl = qEnvironmentVariable("TW_DAV_URL");
    s.userName = qEnvironmentVariable("TW_DAV_USER");
    s.bookUrl = made->url.toString();
    s.bookName = made->displayName;
    s.enabled = true;
    return s;
}

// Times one sync of the folder into the state; the answers it took.
void TimedSync(benchmark::State& state, const QString& folder, const SyncSettings& settings) {
    // The reset comes before the loop, so the "requests" counter covers only the timed sync and
    // not the untimed ones the case ran before it. With Iterations(1) the loop runs once, and r
    // keeps that run's report for the counters.
    answers = 0;
    SyncReport r;
    for (auto _ : state) {
        r = SyncDataFolder(folder, settings, qEnvironmentVariable("TW_DAV_PASSWORD"));
    }
    if (!r.ok()) state.SkipWithError(r.failureMessage.toStdString().c_str());
    state.counters["requests"] = answers;
    state.counters["sent"] = r.sent;
    state.counters["received"] = r.received;
}

// Two data folders standing for two desks that share one book. The paths end in a slash because
// file names are appended to them.
struct Desks {
    TestPlatform platform;
    QTemporaryDir a, b;
    SyncSettings settings;
    QString folderA() const { return a.path() + QLatin1Char('/'); }
    QString folderB() const { return b.path() + QLatin1Char('/'); }
};

// a holds 3000 contacts, the book none.
void BM_FirstSyncSends3000(benchmark::State& state) {
    Desks d;
    FillDesk(d.folderA());
    d.settings = NewBook();
    TimedSync(state, d.folderA(), d.settings);
}

// The book holds 3000 cards; b nothing.
void BM_FirstSyncReceives3000(benchmark::State& state) {
    // This untimed sync of a fills the book, so the timed sync of the empty b has to fetch every
    // card.
    Desks d;
    FillDesk(d.folderA());
    d.settings = NewBook();
    (void)SyncDataFolder(d.folderA(), d.settings, qEnvironmentVariable("TW_DAV_PASSWORD"));
    TimedSync(state, d.folderB(), d.settings);
}

void BM_NothingChangedAmong3000(benchmark::State& state) {
    Desks d;
    FillDesk(d.folderA());
    d.settings = NewBook();
    // The timed run is the third sync of a, after two untimed ones with nothing edited in between.
    for (int i = 0; i < 2; ++i)
        (void)SyncDataFolder(d.folderA(), d.settings, qEnvironmentVariable("TW_DAV_PASSWORD"));
    TimedSync(state, d.folderA(), d.settings);
}

// One contact changed on a, then: a sends it (arg 0), b receives it (arg 1).
void BM_OneChangeAmong3000(benchmark::State& state) {
    Desks d;
    FillDesk(d.folderA());
    d.settings = NewBook();
    const QString pw = qEnvironmentVariable("TW_DAV_PASSWORD");
    // Both desks are synced twice before the edit, so the timed sync carries only the one changed
    // contact.
    for (int i = 0; i < 2; ++i) (void)SyncDataFolder(d.folderA(), d.settings, pw);
    for (int i = 0; i < 2; ++i) (void)SyncDataFolder(d.folderB(), d.settings, pw);
    ContactVersion v = Contact(41, 7);
    v.record.Number = MakeField(QStringLiteral("0800 123 456"));
    (void)SaveContactWithNotes(d.folderA(), 41, 7, v.record, &v.notes, QString());
    // Arg 0 times a sending the change. Arg 1 first sends it untimed, then times b receiving it.
    if (state.range(0) == 0) {
        TimedSync(state, d.folderA(), d.settings);
    } else {
        (void)SyncDataFolder(d.folderA(), d.settings, pw);
        TimedSync(state, d.folderB(), d.settings);
    }
}

// vdirsyncer: a folder of the same 3000 cards synced with a fresh book
// (arg 0: the first sync; arg 1: a second one with nothing changed; arg 2:
// the first sync of an empty folder with the book those cards filled).
void BM_Vdirsyncer(benchmark::State& state) {
    QTemporaryDir dir;
    const QString root = dir.path() + QLatin1Char('/');
    QDir().mkpath(root + QStringLiteral("cards"));
    QDir().mkpath(root + QStringLiteral("status"));
    QDir().mkpath(root + QStringLiteral("empty"));
    for (int g = 0; g < kGroups; ++g)
        for (int s = 0; s < kSlotsPerGroup; ++s) {
            // The cards come from the program's own card writer, each with a new UID. A card that
            // cannot be made is written as an empty file.
            const QString uid = NewCardUid();
            const auto card = NewSlotCard(Contact(g, s), BlankGroupName(), g, s, uid, nullptr);
            QFile f(root + QStringLiteral("cards/%1.%2.vcf").arg(g).arg(s));
            f.open(QIODevice::WriteOnly);
            f.write(card.value_or(QByteArray()));
        }
    const SyncSettings book = NewBook();
    QFile config(root + QStringLiteral("config"));
    config.open(QIODevice::WriteOnly);
    // Two pairs share the one remote book: tw with the folder of cards, tw2 with the empty folder.
    // %1 is the root, %2 the book URL and %3 the user. The password is fetched by printenv at run
    // time instead of being written to the file.
    config.write(QStringLiteral("[general]\nstatus_path = \"%1status/\"\n\n"
                                "[pair tw]\na = \"tw_local\"\nb = \"tw_remote\"\n"
                                "collections = null\nconflict_resolution = \"a wins\"\n\n"
                                "[storage tw_local]\ntype = \"filesystem\"\npath = \"%1cards/\"\n"
                                "fileext = \".vcf\"\n\n"
                                "[storage tw_remote]\ntype = \"carddav\"\nurl = \"%2\"\n"
                                "username = \"%3\"\n"
                                "password.fetch = [\"command\", \"printenv\", "
                                "\"TW_DAV_PASSWORD\"]\n\n"
                                "[pair tw2]\na = \"tw_empty\"\nb = \"tw_remote\"\n"
                                "collections = null\nconflict_resolution = \"a wins\"\n\n"
                                "[storage tw_empty]\ntype = \"filesystem\"\npath = \"%1empty/\"\n"
                                "fileext = \".vcf\"\n")
                     .arg(root, book.bookUrl, book.userName)
                     .toUtf8());
    // The config is closed, and so written out, before vdirsyncer reads it.
    config.close();
    // Points vdirsyncer at this config through VDIRSYNCER_CONFIG, closes its input and waits with
    // no time limit. A nonzero exit marks the case as failed, with vdirsyncer's error output as
    // the message.
    auto run = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VDIRSYNCER_CONFIG"), config.fileName());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("vdirsyncer"), args);
        p.closeWriteChannel();
        p.waitForFinished(-1);
        if (p.exitCode() != 0) state.SkipWithError(p.readAllStandardError().constData());
    };
    run({QStringLiteral("discover"), QStringLiteral("tw")});
    // Arg 2 fills the book untimed through tw, then times tw2's first sync, which must download
    // every card into the empty folder.
    if (state.range(0) == 2) {
        run({QStringLiteral("sync"), QStringLiteral("tw")});
        run({QStringLiteral("discover"), QStringLiteral("tw2")});
        for (auto _ : state) run({QStringLiteral("sync"), QStringLiteral("tw2")});
        return;
    }
    // For arg 1, the untimed sync leaves nothing to do for the timed one.
    if (state.range(0) == 1) run({QStringLiteral("sync"), QStringLiteral("tw")});
    for (auto _ : state) run({QStringLiteral("sync"), QStringLiteral("tw")});
}

} // namespace

// One iteration each, because a case needs a fresh book. Real time is used, since the work happens
// in the server and in child processes.
BENCHMARK(BM_FirstSyncSends3000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FirstSyncReceives3000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_NothingChangedAmong3000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneChangeAmong3000)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Vdirsyncer)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Counts the server's answers for the counter "requests".
static const bool counting = [] {
    // Registered during static initialisation, before main runs any benchmark. Each answer only
    // increments the count, whatever its argument.
    dav::SetAnswerHook([](int) { ++answers; });
    return true;
}();
