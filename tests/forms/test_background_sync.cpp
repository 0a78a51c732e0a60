// The sync in the background: when it runs, one at a time on a worker
// thread; what the tray shows of it; the board after what it wrote; quitting
// while it runs. The sync is a stand-in that records its calls and answers
// what the test says.
#include "BoardFixture.h"
#include "app/SyncInBackground.h"
#include "forms/editor/ContactEditor.h"
#include "forms/main/Activation.h"
#include "forms/main/BackgroundSync.h"
#include "forms/main/FolderWatch.h"
#include "rules/Exchange.h"
#include "storage/ExchangeFiles.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <mutex>

using namespace tw;
using namespace tw::test;

namespace {

// Answers each sync with the next outcome given (success when none is
// left). While held, a sync waits until it is let go or asked to stop.
class FakeSync {
  public:
    std::function<void(const QString& folder)> work;

    SyncOutcome operator()(const QString& folder, const std::atomic<bool>* stop) {
        std::unique_lock lock(m_);
        ++calls_;
        folders_ << folder;
        ++inside_;
        cv_.notify_all();
        while (held_ && !(honourStop_ && stop->load()))
            cv_.wait_for(lock, std::chrono::milliseconds(5));
        sawStop_ = sawStop_ || stop->load();
        --inside_;
        SyncOutcome o;
        o.ok = true;
        o.summary = QStringLiteral("nothing to do");
        if (!outcomes_.empty()) {
            o = outcomes_.front();
            outcomes_.pop_front();
        }
        lock.unlock();
        if (work) work(folder);
        return o;
    }

    void answer(const SyncOutcome& o) {
        std::lock_guard lock(m_);
        outcomes_.push_back(o);
    }
    void hold(bool on) {
        std::lock_guard lock(m_);
        held_ = on;
        cv_.notify_all();
    }
    void ignoreStop() {
        std::lock_guard lock(m_);
        honourStop_ = false;
    }
    int calls() {
        std::lock_guard lock(m_);
        return calls_;
    }
    bool inside() {
        std::lock_guard lock(m_);
        return inside_ > 0;
    }
    bool sawStop() {
        std::lock_guard lock(m_);
        return sawStop_;
    }
    QStringList folders() {
        std::lock_guard lock(m_);
        return folders_;
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<SyncOutcome> outcomes_;
    QStringList folders_;
    int calls_ = 0;
    int inside_ = 0;
    bool held_ = false;
    bool honourStop_ = true;
    bool sawStop_ = false;
};

SyncOutcome Failed(const char* why, bool unreachable = true) {
    SyncOutcome o;
    o.unreachable = unreachable;
    o.failureMessage = QLatin1String(why);
    return o;
}

SyncOutcome Refused() {
    SyncOutcome o;
    o.authRefused = true;
    o.failureMessage = QStringLiteral("The server refused the user name or the password.");
    return o;
}

SyncOutcome Done(const char* summary) {
    SyncOutcome o;
    o.ok = true;
    o.summary = QLatin1String(summary);
    return o;
}

constexpr int kLong = 60 * 60 * 1000;

class BackgroundSyncTest : public BoardTest {
  protected:
    void TearDown() override {
        fake->hold(false);
        sync = nullptr;
        window.reset();
        BoardTest::TearDown();
    }
    // The window with a background sync: by default nothing runs on a timer
    // before the test starts it, and a change waits 50 ms.
    void openWithSync(SyncTimings t = {kLong, kLong, 50, kLong, 3000},
                      std::function<QByteArray()> stamp = {}) {
        open();
        platform.tray.add(QIcon(), window->trayTip());
        std::shared_ptr<FakeSync> f = fake;
        sync = new BackgroundSync(
            window.get(),
            [f](const QString& folder, const std::atomic<bool>* stop) {
                return (*f)(folder, stop);
            },
            t, std::move(stamp));
        window->setBackgroundSync(sync);
    }
    bool waitCalls(int n, int ms = 5000) {
        return QTest::qWaitFor([&] { return fake->calls() >= n && !sync->running(); }, ms);
    }
    QTimer* timer(const char* name) const { return sync->findChild<QTimer*>(QLatin1String(name)); }

    std::shared_ptr<FakeSync> fake = std::make_shared<FakeSync>();
    BackgroundSync* sync = nullptr;
};

} // namespace

TEST_F(BackgroundSyncTest, SyncsAtStartThenEveryPeriod) {
    openWithSync({0, 150, 50, kLong, 3000});
    sync->start();
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(fake->folders().value(0), app().DataFolder);
    EXPECT_TRUE(timer("syncTimer")->isActive());
    EXPECT_EQ(timer("syncTimer")->interval(), 150);
    EXPECT_TRUE(waitCalls(3));
}

TEST_F(BackgroundSyncTest, ChangesSyncOnceAfterTheDelay) {
    openWithSync({kLong, kLong, 200, kLong, 3000});
    sync->start();
    DataWritten();
    QTest::qWait(50);
    DataWritten();
    DataWritten();
    EXPECT_EQ(fake->calls(), 0); // not before the delay
    ASSERT_TRUE(waitCalls(1));
    QTest::qWait(400);
    EXPECT_EQ(fake->calls(), 1);
}

TEST_F(BackgroundSyncTest, TheBoardsWritesAskForASync) {
    put(0, 0, SampleContact("To the trash", "1", ""));
    put(0, 1, SampleContact("Dragged", "2", ""));
    openWithSync();
    QTimer* change = timer("syncAfterChangeTimer");
    ASSERT_NE(change, nullptr);

    dragTo(BoardSlot(*window, 1, 1), BoardSlot(*window, 1, 5));
    ASSERT_EQ(board().slot(1, 5).caption, "Dragged");
    EXPECT_TRUE(change->isActive());
    ASSERT_TRUE(waitCalls(1));

    dragTo(BoardSlot(*window, 1, 0), Named(*window, "Trash"));
    ASSERT_EQ(board().slot(1, 0).caption, "");
    EXPECT_TRUE(change->isActive());
    ASSERT_TRUE(waitCalls(2));

    // Looking at a contact and closing it unchanged writes nothing to send.
    platform.dialogs.scripts.push_back([](QDialog&) { return 0; });
    QTest::mouseClick(BoardSlot(*window, 1, 5), Qt::LeftButton);
    EXPECT_FALSE(change->isActive());
    // A contact saved with a change is sent.
    platform.dialogs.scripts.push_back([](QDialog& form) {
        auto& e = static_cast<ContactEditor&>(form);
        e.visibleNotesBox()->setPlainText("new notes");
        EXPECT_TRUE(e.closeEditor());
        return 0;
    });
    QTest::mouseClick(BoardSlot(*window, 1, 5), Qt::LeftButton);
    EXPECT_TRUE(change->isActive());
}

TEST_F(BackgroundSyncTest, AChangeDuringASyncGivesExactlyOneMore) {
    openWithSync();
    fake->hold(true);
    sync->syncNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->inside(); }, 5000));
    EXPECT_TRUE(sync->running());
    DataWritten();
    DataWritten();
    sync->syncNow(); // one at a time: it waits for the one running
    EXPECT_EQ(fake->calls(), 1);
    fake->hold(false);
    ASSERT_TRUE(waitCalls(2));
    QTest::qWait(300);
    EXPECT_EQ(fake->calls(), 2);
}

TEST_F(BackgroundSyncTest, TheTooltipShowsTheLastSyncAndItsResult) {
    openWithSync();
    EXPECT_EQ(platform.tray.tip, "Dialer");
    fake->answer(Done("2 sent, 1 received"));
    sync->syncNow();
    ASSERT_TRUE(waitCalls(1));
    EXPECT_EQ(platform.tray.tip, "Dialer\nLast sync 00:05: 2 sent, 1 received");

    platform.clock.when = platform.clock.when.addSecs(3600);
    fake->answer(Failed("The server could not be reached."));
    sync->syncNow();
    ASSERT_TRUE(waitCalls(2));
    EXPECT_EQ(platform.tray.tip,
              "Dialer\nLast sync 01:05 failed: The server could not be reached.");
    // The tip stays with the icon when the window goes to the tray and back.
    window->minimizeToTray();
    EXPECT_EQ(platform.tray.tip,
              "Dialer\nLast sync 01:05 failed: The server could not be reached.");
    EXPECT_TRUE(platform.dialogs.messages.empty());
}

TEST_F(BackgroundSyncTest, AFailureIsNotifiedOnceUntilASyncSucceeds) {
    openWithSync();
    const struct {
        SyncOutcome outcome;
        int notifications;
    } steps[] = {
        {Failed("The server could not be reached."), 1},
        {Failed("The server could not be reached."), 1},
        {Failed("No answer from the server in time."), 1},
        {Done("nothing to do"), 1},
        {Failed("The server could not be reached."), 2},
    };
    int n = 0;
    for (const auto& s : steps) {
        fake->answer(s.outcome);
        sync->syncNow();
        ASSERT_TRUE(waitCalls(++n));
        EXPECT_EQ(platform.tray.messages.size(), s.notifications) << "step " << n;
    }
    EXPECT_TRUE(platform.tray.messages[0].startsWith(
        "Tarnwick Contacts: sync failed: The server could not be reached."))
        << platform.tray.messages[0].toStdString();
    EXPECT_TRUE(platform.dialogs.messages.empty()); // never a modal box
}

TEST_F(BackgroundSyncTest, FailuresBackOffDoublingAndASuccessResets) {
    openWithSync({0, 60, 10, 400, 3000});
    for (int i = 0; i < 5; ++i) fake->answer(Failed("The server could not be reached."));
    sync->start();
    const int expected[] = {120, 240, 400, 400};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(waitCalls(i + 1));
        EXPECT_EQ(sync->currentIntervalMs(), expected[i]) << "after failure " << i + 1;
        EXPECT_EQ(timer("syncTimer")->interval(), expected[i]);
        // A change waits for the next attempt.
        DataWritten();
        EXPECT_FALSE(timer("syncAfterChangeTimer")->isActive());
    }
    ASSERT_TRUE(waitCalls(6)); // the fifth fails, the sixth succeeds
    EXPECT_EQ(sync->currentIntervalMs(), 60);
    DataWritten();
    EXPECT_TRUE(timer("syncAfterChangeTimer")->isActive());
}

TEST_F(BackgroundSyncTest, ARefusedPasswordStopsThePeriodicSyncUntilSetUpAgain) {
    QByteArray stamp = "first";
    openWithSync({0, 40, 10, 80, 3000}, [&stamp] { return stamp; });
    fake->answer(Refused());
    sync->start();
    ASSERT_TRUE(waitCalls(1));
    EXPECT_TRUE(sync->pausedByPassword());
    EXPECT_TRUE(platform.tray.tip.contains("failed: The server refused"))
        << platform.tray.tip.toStdString();
    EXPECT_TRUE(platform.tray.messages.value(0).contains("--sync-setup"));
    DataWritten();
    QTest::qWait(400);
    EXPECT_EQ(fake->calls(), 1);

    // Set up again (a new password): the timer syncs again.
    fake->answer(Refused());
    stamp = "second";
    ASSERT_TRUE(waitCalls(2));
    QTest::qWait(300);
    EXPECT_EQ(fake->calls(), 2);

    // "Sync now" tries whatever the timer says.
    sync->syncNow();
    ASSERT_TRUE(waitCalls(3));
    EXPECT_FALSE(sync->pausedByPassword());
}

TEST_F(BackgroundSyncTest, SyncNowLeadsTheTrayMenuOnlyWhenSyncIsSetUp) {
    open();
    platform.dialogs.menuChoices = {-1};
    platform.tray.event(517);
    ASSERT_EQ(platform.dialogs.menus.size(), 1u);
    EXPECT_EQ(platform.dialogs.menus[0], QStringList({"Close", "Cancel"}));
    window.reset();

    openWithSync();
    platform.dialogs.menuChoices = {0};
    platform.tray.event(517);
    ASSERT_EQ(platform.dialogs.menus.size(), 2u);
    EXPECT_EQ(platform.dialogs.menus[1], QStringList({"Sync now", "Close", "Cancel"}));
    EXPECT_TRUE(waitCalls(1));
    EXPECT_FALSE(window->activation().exitRequested());

    platform.dialogs.menuChoices = {1};
    platform.tray.event(517);
    EXPECT_TRUE(window->activation().exitRequested());
    EXPECT_EQ(fake->calls(), 1);
}

TEST_F(BackgroundSyncTest, QuittingAsksARunningSyncToStopAndWaitsForIt) {
    openWithSync();
    fake->hold(true);
    sync->syncNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->inside(); }, 5000));
    platform.dialogs.menuChoices = {1};
    platform.tray.event(517);
    EXPECT_THROW(window->activation().clockTick(), ProgramEnded);
    EXPECT_TRUE(fake->sawStop());
    EXPECT_FALSE(fake->inside()); // it ended before the program did
    EXPECT_FALSE(sync->running());
    // Nothing starts after.
    DataWritten();
    sync->syncNow();
    QTest::qWait(200);
    EXPECT_EQ(fake->calls(), 1);
}

TEST_F(BackgroundSyncTest, ASyncThatDoesNotStopInTimeDoesNotHoldTheQuit) {
    openWithSync({kLong, kLong, 50, kLong, 200});
    fake->hold(true);
    fake->ignoreStop();
    sync->syncNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake->inside(); }, 5000));
    QElapsedTimer t;
    t.start();
    sync->stopForQuit();
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_TRUE(fake->inside());
    fake->hold(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fake->inside(); }, 5000));
}

TEST_F(BackgroundSyncTest, TheBoardShowsWhatTheSyncWroteButNotUnderAnOpenEditor) {
    openWithSync();
    const QString folder = app().DataFolder;
    fake->work = [](const QString& f) {
        // As the engine writes a card that arrived: on its own thread.
        WriteContactOrExit(f, 0, 3, SampleContact("From the server", "555", ""));
    };
    sync->syncNow();
    ASSERT_TRUE(waitCalls(1));
    EXPECT_TRUE(
        QTest::qWaitFor([] { return board().slot(1, 3).caption == "From the server"; }, 5000));

    // While the editor is open the board stays as it is, until it closes.
    window->unloadEditor = [] { return true; };
    fake->work = [](const QString& f) {
        WriteContactOrExit(f, 0, 4, SampleContact("Second card", "556", ""));
    };
    sync->syncNow();
    ASSERT_TRUE(waitCalls(2));
    QTest::qWait(500);
    EXPECT_EQ(board().slot(1, 4).caption, "");
    window->unloadEditor = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([] { return board().slot(1, 4).caption == "Second card"; }, 5000));
    // The reload after the sync's own writes starts no sync of its own.
    QTest::qWait(200);
    EXPECT_EQ(fake->calls(), 2);
    EXPECT_FALSE(timer("syncAfterChangeTimer")->isActive());
}

TEST_F(BackgroundSyncTest, AnImportFromTheCommandLineIsSynced) {
    openWithSync();
    window->folderWatch().WatchDataFolder();
    WriteBytes(path("cards.vcf"), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Imported\r\n"
                                  "TEL:555 0101\r\nEND:VCARD\r\n");
    const ExchangeResult r = ImportVCards(app().DataFolder, path("cards.vcf"), 0);
    ASSERT_EQ(r.done, 1) << r.errors.join('\n').toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return board().slot(1, 0).caption == "Imported"; }, 5000));
    EXPECT_TRUE(waitCalls(1));
}

TEST_F(BackgroundSyncTest, TheProgramSyncsInTheBackgroundOnlyWhileSetUp) {
    open();
    const QString settingsPath = path("config/sync.conf");
    std::mutex m;
    QStringList seen;
    const SyncEngine engine = [&](const QString& folder, const SyncSettings& s,
                                  const QString& password, const std::atomic<bool>*) {
        std::lock_guard lock(m);
        seen << folder + QLatin1Char(' ') + s.bookUrl + QLatin1Char(' ') + password;
        return Done("1 sent");
    };
    const SyncTimings timings{0, kLong, 50, kLong, 3000};
    auto syncs = [&] {
        std::lock_guard lock(m);
        return seen.size();
    };

    // No settings, or sync turned off: no background sync, no "Sync now".
    FollowSyncSettings(*window, engine, settingsPath, timings, 20);
    SyncSettings s{"https://dav.example.org/",
                   "anna",
                   "https://dav.example.org/anna/book/",
                   "Book",
                   100,
                   false,
                   {}};
    ASSERT_TRUE(WriteSyncSettings(settingsPath, s));
    QTest::qWait(100);
    EXPECT_EQ(window->backgroundSync(), nullptr);

    // Set up while the program runs: it starts syncing without a restart.
    s.enabled = true;
    platform.keyring.secrets[KeyringAccount("anna", s.serverUrl)] = "secret";
    ASSERT_TRUE(WriteSyncSettings(settingsPath, s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->backgroundSync() != nullptr; }, 5000));
    sync = window->backgroundSync();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !sync->statusLine().isEmpty() && !sync->running(); }, 5000));
    {
        std::lock_guard lock(m);
        EXPECT_EQ(seen,
                  QStringList({app().DataFolder + " https://dav.example.org/anna/book/ secret"}));
    }
    EXPECT_EQ(platform.tray.tip, "Dialer\nLast sync 00:05: 1 sent");

    // The keyring cannot be asked: a failure, tried again later.
    platform.keyring.failing = "no Secret Service";
    sync->syncNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return platform.tray.messages.size() == 1; }, 5000));
    EXPECT_FALSE(sync->pausedByPassword());
    // No password there: as refused, until set up again.
    platform.keyring.failing.clear();
    platform.keyring.secrets.clear();
    sync->syncNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->pausedByPassword(); }, 5000));
    EXPECT_TRUE(
        platform.tray.tip.contains("The keyring holds no password for anna@dav.example.org"))
        << platform.tray.tip.toStdString();

    // Turned off while the program runs: the sync ends, the tray forgets it,
    // and nothing more reaches the engine.
    s.enabled = false;
    ASSERT_TRUE(WriteSyncSettings(settingsPath, s));
    platform.keyring.secrets[KeyringAccount("anna", s.serverUrl)] = "secret";
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->backgroundSync() == nullptr; }, 5000));
    sync = nullptr;
    EXPECT_EQ(platform.tray.tip, "Dialer");
    DataWritten();
    QTest::qWait(200);
    EXPECT_EQ(syncs(), 1);

    // And on again: a sync of its own at once.
    s.enabled = true;
    ASSERT_TRUE(WriteSyncSettings(settingsPath, s));
    ASSERT_TRUE(QTest::qWaitFor([&] { return syncs() == 2; }, 5000));
}

// Sync set up for the other data folder (the options switched between the
// private and the shared data): nothing reaches the engine, the tray says
// why once, and nothing is tried again until sync is set up anew.
TEST_F(BackgroundSyncTest, ASyncSetUpForAnotherDataFolderLeavesThisOneAlone) {
    open();
    const QString settingsPath = path("config/sync.conf");
    std::atomic<int> calls{0};
    const SyncEngine engine = [&](const QString&, const SyncSettings&, const QString&,
                                  const std::atomic<bool>*) {
        ++calls;
        return Done("1 sent");
    };
    SyncSettings s{
        "https://dav.example.org/", "anna", "https://dav.example.org/anna/book/", "Book", 100, true,
        path("other data/")};
    platform.keyring.secrets[KeyringAccount("anna", s.serverUrl)] = "secret";
    ASSERT_TRUE(WriteSyncSettings(settingsPath, s));
    FollowSyncSettings(*window, engine, settingsPath, {0, kLong, 50, kLong, 3000}, 20);
    ASSERT_NE(window->backgroundSync(), nullptr);
    sync = window->backgroundSync();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->pausedByPassword(); }, 5000));
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(
        platform.tray.tip.contains("Sync is set up for the data folder " + path("other data/")))
        << platform.tray.tip.toStdString();
    EXPECT_EQ(platform.tray.messages.size(), 1);
    DataWritten();
    QTest::qWait(200);
    EXPECT_EQ(calls, 0);

    // Set up again for the folder shown: it syncs.
    s.dataFolder = app().DataFolder;
    ASSERT_TRUE(WriteSyncSettings(settingsPath, s));
    sync->syncNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1 && !sync->running(); }, 5000));
}
