// The readers of the data files against random bytes: settings, group names,
// contact records and notes of any length and content load without a crash,
// a hang or a sanitizer finding, and what they give the program is in range.
// A seeded loop, so a failure repeats; the seed count keeps it to seconds.
#include "rules/BoardActions.h"
#include "storage/BoardLoad.h"
#include "storage/DataPaths.h"
#include "storage/GroupFiles.h"
#include "storage/GroupNames.h"
#include "storage/Settings.h"
#include "support/Fixtures.h"

#include <random>

using namespace tw;
using namespace tw::test;

namespace {

class ReadersFuzz : public DataTest {
  protected:
    std::mt19937 rng;

    // Bytes of a length around `size`: empty, cut short, exact, or too long;
    // random, or a real record with a few bytes changed.
    QByteArray bytesNear(qsizetype size, const QByteArray& real) {
        std::uniform_int_distribution<int> pick(0, 5);
        qsizetype n = 0;
        switch (pick(rng)) {
        case 0:
            n = 0;
            break;
        case 1:
            n = std::uniform_int_distribution<qsizetype>(1, size - 1)(rng);
            break;
        case 2:
            n = size;
            break;
        default:
            n = size + std::uniform_int_distribution<qsizetype>(1, size)(rng);
            break;
        }
        QByteArray b(n, '\0');
        const bool mutate = !real.isEmpty() && pick(rng) < 3;
        for (qsizetype i = 0; i < n; ++i)
            b[i] = mutate && i < real.size() ? real[i] : char(rng() & 0xFF);
        if (mutate)
            for (int k = 0; k < 8 && n > 0; ++k)
                b[std::uniform_int_distribution<qsizetype>(0, n - 1)(rng)] = char(rng() & 0xFF);
        return b;
    }
};

} // namespace

TEST_F(ReadersFuzz, RandomFilesLoadInRange) {
    QByteArray contacts;
    for (int s = 0; s < kSlotsPerGroup; ++s) contacts += BlankContact().toBytes();
    QByteArray names;
    for (int g = 0; g < kGroupCount; ++g) names += BlankGroupName().toBytes();

    for (unsigned seed = 1; seed <= 150; ++seed) {
        rng.seed(seed);
        SCOPED_TRACE("seed " + std::to_string(seed));
        WriteBytes(data("Dial.ini"), bytesNear(SettingsRecord::kSize, SettingsRecord().toBytes()));
        LoadSettingsOrExit();
        const SettingsRecord& s = app().Settings;
        for (int c = 1; c <= kColumns; ++c) {
            ASSERT_GE(s.columnGroup(c), 0);
            ASSERT_LT(s.columnGroup(c), kGroupCount);
        }
        ASSERT_TRUE(s.DataLocation == 0 || s.DataLocation == 1);
        app().DataFolder = data("");

        WriteBytes(GroupNamesPath(app().DataFolder), bytesNear(names.size(), names));
        for (int c = 1; c <= kColumns; ++c)
            WriteBytes(GroupFilePath(app().DataFolder, s.columnGroup(c)),
                       bytesNear(contacts.size(), contacts));
        WriteBytes(NotesFilePath(app().DataFolder, s.Column1Group, 0), bytesNear(300, {}));
        LoadBoardOrExit();
        for (int c = 1; c <= kColumns; ++c) {
            ASSERT_TRUE(IsPaletteColor(board().head(c).backColor) ||
                        board().head(c).backColor == kPurple);
            for (int i = 0; i < kSlotsPerGroup; ++i)
                ASSERT_TRUE(IsPaletteColor(board().slot(c, i).backColor));
        }
        ASSERT_TRUE(BoardShowsFiles());
        HoverBoardSlot(1, 0);
        ASSERT_EQ(ReadGroupNamesOrExit(app().DataFolder).size(), size_t(kGroupCount));
        GroupHoldsDataOrExit(app().DataFolder, s.Column2Group);
        board().PointedSlot = {};
    }
}
