// The vCard exchange over a full data folder: 100 groups of 30 contacts, each
// with all 25 additional entries and a few lines of notes (3000 contacts).
// Export writes them all to one file; reading turns that file back into
// contacts; import puts each group's cards back into its emptied group,
// every contact saved with its notes and flushed to the disk.
#include "model/AppState.h"
#include "rules/Exchange.h"
#include "rules/VCard.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"
#include "storage/GroupFiles.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

namespace {

using namespace tw;

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

ContactRecord Contact(int g, int s) {
    ContactRecord r = BlankContact();
    r.Color = Palette[size_t((g + s) % 15)];
    r.Name = MakeField(QStringLiteral(u"Contact %1.%2 Caf\u00e9, \u20ac").arg(g).arg(s));
    r.Number = MakeField(QStringLiteral("+44 (20) 7946 %1").arg(g * 100 + s));
    r.Email = MakeField(QStringLiteral("contact.%1.%2@example.org").arg(g).arg(s));
    for (int e = 0; e < kExtraCount; ++e) {
        const size_t i = size_t(e);
        r.ExtraColor[i] = Palette[size_t(e % 15)];
        r.ExtraName[i] = MakeField(QStringLiteral("Entry %1; office, desk").arg(e));
        r.ExtraNumber[i] = MakeField(QStringLiteral("01 234 %1-%2").arg(s).arg(e));
        r.ExtraEmail[i] = MakeField(QStringLiteral("e%1.%2.%3@example.org").arg(e).arg(g).arg(s));
    }
    return r;
}

struct Folder {
    TestPlatform platform;
    QTemporaryDir dir;
    QString data;
    QString exported;
    std::vector<QString> groupFiles;
    std::map<QString, QByteArray> original;

    Folder() {
        ResetAppState();
        data = dir.path() + QStringLiteral("/data/");
        QDir().mkpath(data);
        const QByteArray notes = "First line of notes, caf\xe9\r\nSecond line \x80 5\r\n";
        for (int g = 0; g < kGroupCount; ++g)
            for (int s = 0; s < kSlotsPerGroup; ++s) {
                WriteContact(data, g, s, Contact(g, s));
                WriteAll(NotesFilePath(data, g, s), notes);
            }
        for (const QString& n : QDir(data).entryList(QDir::Files)) original[n] = ReadAll(data + n);
        exported = dir.path() + QStringLiteral("/all.vcf");
        ExportVCards(data, exported);
        // One file per group, split from the export (30 cards a group, in
        // group order).
        const QList<QByteArray> cards = ReadAll(exported).split('\n');
        QByteArray part;
        int ends = 0;
        for (const QByteArray& line : cards) {
            if (line.isEmpty()) continue;
            part += line + '\n';
            if (line != "END:VCARD\r" || ++ends % kSlotsPerGroup != 0) continue;
            groupFiles.push_back(dir.path() +
                                 QStringLiteral("/group%1.vcf").arg(groupFiles.size()));
            WriteAll(groupFiles.back(), part);
            part.clear();
        }
    }
    ~Folder() { ResetAppState(); }

    bool asBefore() const {
        for (const auto& [name, bytes] : original)
            if (ReadAll(data + name) != bytes) return false;
        return true;
    }
};

void BM_Export(benchmark::State& state) {
    Folder f;
    for (auto _ : state) {
        const ExchangeResult r = ExportVCards(f.data, f.exported);
        if (r.done != kGroupCount * kSlotsPerGroup) state.SkipWithError("not all exported");
    }
    state.SetItemsProcessed(state.iterations() * kGroupCount * kSlotsPerGroup);
    state.counters["file_MB"] = double(QFile(f.exported).size()) / (1 << 20);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

// Reading the whole export into contacts, without any data file.
void BM_ReadCards(benchmark::State& state) {
    Folder f;
    const QByteArray all = ReadAll(f.exported);
    for (auto _ : state) {
        VCardReader reader(all);
        VCard card;
        int good = 0;
        while (reader.next(card)) good += ContactFromCard(card).problems.isEmpty() ? 1 : 0;
        if (good != kGroupCount * kSlotsPerGroup) state.SkipWithError("cards lost");
    }
    state.SetItemsProcessed(state.iterations() * kGroupCount * kSlotsPerGroup);
}
BENCHMARK(BM_ReadCards)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state) {
    Folder f;
    for (auto _ : state) {
        state.PauseTiming();
        for (int g = 0; g < kGroupCount; ++g) DeleteGroupFiles(f.data, g);
        state.ResumeTiming();
        for (int g = 0; g < kGroupCount; ++g) {
            const ExchangeResult r = ImportVCards(f.data, f.groupFiles[size_t(g)], g);
            if (r.done != kSlotsPerGroup) state.SkipWithError("not all imported");
        }
    }
    if (!f.asBefore()) state.SkipWithError("the files did not come back to the byte");
    state.SetItemsProcessed(state.iterations() * kGroupCount * kSlotsPerGroup);
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
