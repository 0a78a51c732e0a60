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
                WriteContactOrExit(data, g, s, Contact(g, s));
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

// A file of `state.range(0)` MB that is one card whose line is folded again
// and again, each piece ending in "=" (a quoted-printable soft break, or a
// parameter's value still to come), in one of these shapes. The import
// refuses the card; what is timed is that reading it grows with the file,
// not with its square.
const char* const kHostileShapes[] = {
    "no colon",            // no value ever starts
    "colon half way",      // the parameters fill half the file, the value the rest
    "quoted-printable",    // a value of soft breaks
    "5000 property names", // cards of as many properties as a card may have
};

QByteArray HostileFile(qsizetype size, int shape) {
    QByteArray text;
    text.reserve(size + 128);
    const QByteArray fold = " " + QByteArray(72, 'a') + "=\r\n";
    if (shape == 3) {
        for (int n = 0;;) {
            QByteArray card = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:" + QByteArray(70, 'n') + "\r\n";
            for (int p = 1; p < kMaxCardProperties - 1; ++p)
                card += "X-P" + QByteArray::number(n++) + ":1\r\n";
            card += "END:VCARD\r\n";
            if (text.size() + card.size() > size) return text;
            text += card;
        }
    }
    text = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    text += shape == 2 ? "FN;ENCODING=QUOTED-PRINTABLE:a=\r\n" : "FN;X=\r\n";
    bool colon = shape != 1;
    while (text.size() + fold.size() + 16 < size) {
        if (!colon && text.size() >= size / 2) {
            text += " :=\r\n";
            colon = true;
        }
        text += fold;
    }
    text += "END:VCARD\r\n";
    return text;
}

void BM_ImportHostileFolding(benchmark::State& state) {
    TestPlatform platform;
    QTemporaryDir dir;
    ResetAppState();
    const QString data = dir.path() + QStringLiteral("/data/");
    QDir().mkpath(data);
    const QString file = dir.path() + QStringLiteral("/hostile.vcf");
    const QByteArray text = HostileFile(qsizetype(state.range(0)) << 20, int(state.range(1)));
    WriteAll(file, text);
    state.SetLabel(kHostileShapes[state.range(1)]);
    for (auto _ : state) {
        const ExchangeResult r = ImportVCards(data, file, 0);
        if (r.done != 0 || r.skipped < 1) state.SkipWithError("a card was not refused");
    }
    state.SetBytesProcessed(state.iterations() * text.size());
    ResetAppState();
}
BENCHMARK(BM_ImportHostileFolding)
    ->ArgsProduct({{1, 8, 64}, {0, 1, 2, 3}})
    ->ArgNames({"MB", "shape"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
