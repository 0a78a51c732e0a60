// The board's hot paths: the hover display of a slot with a large notes file
// (read up to what the pane shows every time the mouse enters the slot), and
// LoadBoardOrExit.
#include "model/AppState.h"
#include "model/Board.h"
#include "rules/BoardActions.h"
#include "storage/BoardLoad.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"
#include "support/TestPlatform.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace tw;

// A data folder with three full groups and a 64 KiB notes file in slot 0 of
// column 1.
struct Data {
    TestPlatform platform;
    QTemporaryDir dir;
    qsizetype shownNotes = 0;
    explicit Data(qsizetype notesBytes = 64 * 1024) {
        ResetAppState();
        ResetBoard();
        AppState& a = app();
        a.DataFolder = dir.path() + QStringLiteral("/");
        a.Settings.Column1Group = 0;
        a.Settings.Column2Group = 1;
        a.Settings.Column3Group = 2;
        LoadBoardOrExit();
        for (int g = 0; g < 3; ++g) {
            for (int s = 0; s < kSlotsPerGroup; ++s) {
                ContactRecord r = BlankContact();
                r.Name = MakeField(QStringLiteral("Contact %1.%2").arg(g).arg(s));
                r.Number = MakeField(QStringLiteral("555 %1").arg(s));
                r.Email = MakeField(QStringLiteral("c%1@example.org").arg(s));
                WriteContactOrExit(app().DataFolder, g, s, r);
            }
        }
        QByteArray notes;
        while (notes.size() < notesBytes) notes += "A line of notes about this contact.\r\n";
        notes.truncate(notesBytes);
        QFile f(NotesFilePath(app().DataFolder, 0, 0));
        f.open(QIODevice::WriteOnly);
        f.write(notes);
        shownNotes = NotesFromFile(notes.left(kNotesPreviewBytes)).size();
        f.close();
        LoadBoardOrExit();
    }
    ~Data() {
        ResetBoard();
        ResetAppState();
    }
};

// The hover display over notes of 64 KiB and of 100 MiB: the pane reads only
// the start it can show, so both cost the same.
void BM_HoverSlot(benchmark::State& state) {
    Data d(qsizetype(state.range(0)));
    for (auto _ : state) {
        // Entering the slot afresh each time, as the mouse coming from another
        // slot does.
        board().PointedSlot = {};
        benchmark::DoNotOptimize(HoverBoardSlot(1, 0));
    }
    if (board().detailsNotes.size() != d.shownNotes) state.SkipWithError("notes not shown");
}
BENCHMARK(BM_HoverSlot)->Arg(64 << 10)->Arg(100 << 20);

void BM_LoadBoard(benchmark::State& state) {
    Data d;
    for (auto _ : state) LoadBoardOrExit();
}
BENCHMARK(BM_LoadBoard);

} // namespace
