// The two walks over all 100 groups, each against what reading or copying the
// same files costs in the same run:
//  - one Enter of the name search that finds nothing in 100 full groups (the
//    three shown groups, then 97 groups brought into column 3 one by one, and
//    column 3 put back at the end), against reading the 100 files once;
//  - one global number change that changes every group file, against `cp` of
//    the same files.
#include "model/AppState.h"
#include "model/Board.h"
#include "rules/GlobalChange.h"
#include "rules/NameSearch.h"
#include "storage/BoardLoad.h"
#include "storage/DataPaths.h"
#include "storage/Settings.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace tw;

constexpr qint64 kGroupFileSize = qint64(kSlotsPerGroup) * ContactRecord::kSize;

// A data folder of 100 full groups: 3000 contacts, each with its number in
// the main entry and in two additional entries.
struct Data {
    TestPlatform platform;
    QTemporaryDir dir;
    QString folder;
    Data() {
        ResetAppState();
        ResetBoard();
        AppState& a = app();
        folder = dir.path() + QStringLiteral("/data/");
        QDir().mkpath(folder);
        a.DataFolder = folder;
        a.PrivateDataFolder = folder;
        a.Settings.Column1Group = 0;
        a.Settings.Column2Group = 1;
        a.Settings.Column3Group = 2;
        for (int g = 0; g < kGroupCount; ++g) {
            QByteArray all;
            for (int s = 0; s < kSlotsPerGroup; ++s) {
                ContactRecord r = BlankContact();
                r.Name = MakeField(QStringLiteral("Contact %1.%2").arg(g).arg(s));
                r.Number = MakeField(QStringLiteral("555 0100"));
                r.Email = MakeField(QStringLiteral("c%1.%2@example.org").arg(g).arg(s));
                r.ExtraName[0] = MakeField(QStringLiteral("Office"));
                r.ExtraNumber[0] = MakeField(QStringLiteral("(555) 01-00"));
                r.ExtraNumber[7] = MakeField(QStringLiteral("5550100"));
                all += r.toBytes();
            }
            QFile f(GroupFilePath(folder, g));
            f.open(QIODevice::WriteOnly);
            f.write(all);
        }
        SaveSettingsOrExit();
        LoadBoardOrExit();
    }
    ~Data() {
        ResetBoard();
        ResetAppState();
    }
};

void BM_EnterFindingNothingInHundredFullGroups(benchmark::State& state) {
    Data d;
    NameSearch search;
    for (auto _ : state) {
        search.OpenSearch();
        if (search.SearchNames(QStringLiteral("nobody")).outcome != SearchStep::Complete)
            state.SkipWithError("something was found");
        search.EndSearchRound();
    }
    if (app().Settings.Column3Group != 2) state.SkipWithError("column 3 not put back");
    state.counters["groups"] = kGroupCount;
}
BENCHMARK(BM_EnterFindingNothingInHundredFullGroups)->Unit(benchmark::kMillisecond);

void BM_ReadHundredGroupFilesOnce(benchmark::State& state) {
    Data d;
    std::vector<char> buffer(size_t(kGroupFileSize) + 1);
    for (auto _ : state) {
        qint64 total = 0;
        for (int g = 0; g < kGroupCount; ++g) {
            const int fd = ::open(QFile::encodeName(GroupFilePath(d.folder, g)).constData(),
                                  O_RDONLY | O_CLOEXEC);
            ssize_t r;
            while ((r = ::read(fd, buffer.data(), buffer.size())) > 0) total += r;
            ::close(fd);
        }
        if (total != kGroupCount * kGroupFileSize) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(BM_ReadHundredGroupFilesOnce)->Unit(benchmark::kMillisecond);

void BM_GlobalNumberChangeOverHundredFullGroups(benchmark::State& state) {
    Data d;
    // Back and forth, so that every run changes all 9000 numbers.
    const QString numbers[] = {QStringLiteral("555 0100"), QStringLiteral("555 0199")};
    int run = 0;
    for (auto _ : state) {
        const int count = ChangeNumberEverywhere(numbers[run % 2], numbers[(run + 1) % 2]);
        if (count != kGroupCount * kSlotsPerGroup * 3) state.SkipWithError("not every number");
        ++run;
    }
    state.SetBytesProcessed(state.iterations() * kGroupCount * kGroupFileSize);
}
BENCHMARK(BM_GlobalNumberChangeOverHundredFullGroups)->Unit(benchmark::kMillisecond);

void BM_CpOfTheSameFiles(benchmark::State& state) {
    Data d;
    const QByteArray target = QFile::encodeName(d.dir.path() + QStringLiteral("/copy"));
    QDir().mkpath(QString::fromLocal8Bit(target));
    std::vector<QByteArray> args{"cp"};
    for (int g = 0; g < kGroupCount; ++g)
        args.push_back(QFile::encodeName(GroupFilePath(d.folder, g)));
    args.push_back(target);
    std::vector<char*> argv;
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        // Into an empty folder each time, as new files.
        state.PauseTiming();
        QDir(QString::fromLocal8Bit(target)).removeRecursively();
        QDir().mkpath(QString::fromLocal8Bit(target));
        ::sync();
        state.ResumeTiming();
        pid_t pid = 0;
        if (::posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cp did not start");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(state.iterations() * kGroupCount * kGroupFileSize);
}
BENCHMARK(BM_CpOfTheSameFiles)->Unit(benchmark::kMillisecond);

} // namespace
