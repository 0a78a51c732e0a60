// Printing the notes: the line-breaking rule with a measure of one unit a
// character, and the print routine on the test printer (pages, orientation,
// failures, and text that is large or odd).
#include "rules/PrintNotes.h"
#include "support/Fixtures.h"

#include <QRegularExpression>

using namespace tw;

namespace {

// Measures every UTF-16 code unit as one unit of width, so the limit given to the line breaker is
// a character count. For example, "abcd efgh" measures 9, and a character outside the BMP counts
// 2.
double OneUnitEach(QStringView s) {
    return double(s.size());
}

// One line as CutsOf records it. `line` is the text to draw, with its trailing run of line breaks
// left out. `advances` is how many lines LineAdvances says to move down after it.
struct Cut {
    QString line;
    int advances;
};

// Steps NextPrintLine along the text as a print loop would. Each line's drawn text runs from start
// to textEnd, so the breaks between textEnd and end appear only in the advance count. For
// "ab\r\ncd" this gives {"ab", 1} then {"cd", 1}.
std::vector<Cut> CutsOf(const QString& text, double limit) {
    std::vector<Cut> cuts;
    qsizetype at = 0;
    while (at < text.size()) {
        const PrintLine l = NextPrintLine(text, at, limit, OneUnitEach);
        cuts.push_back({text.mid(l.start, l.textEnd - l.start), LineAdvances(text, l)});
        // Resuming at l.end rather than l.textEnd skips the line breaks already counted into
        // advances, so the next line starts at its first character ("cd" above).
        at = l.end;
    }
    return cuts;
}

// Makes CR and LF visible in failure messages, so "ab\r\ncd" prints as "ab<CR><LF>cd". The string
// is taken by value, so the replace calls change only the copy.
QString Show(QString s) {
    return s.replace(QLatin1Char('\r'), QStringLiteral("<CR>"))
        .replace(QLatin1Char('\n'), QStringLiteral("<LF>"));
}

} // namespace

// A word is measured with the blank after it, and the last word of the text or of a paragraph is
// not measured. So "abcd efghi " measures 11 > 10 and "efghi" moves down. In "abcd efgh jk", "abcd
// efgh " measures exactly 10 and "jk" is never measured, so one 12-character line is drawn.
TEST(PrintLineBreaking, CutsAsTheRuleSays) {
    // Lines as cut (with their runs of line breaks), at a width limit of 10.
    struct Case {
        const char* name;
        QString text;
        // Unlike CutsOf, PrintLines keeps each line's trailing run of line breaks in the line, as
        // in "ab\r\n".
        QStringList lines;
    } cases[] = {
        {"one character", "a", {"a"}},
        {"wrapped at the blank before the word that crossed the limit",
         "one two three four",
         {"one two", "three four"}},
        {"the blank itself is measured", "abcd efghi jk", {"abcd", "efghi jk"}},
        {"a line measuring exactly the limit is not wrapped", "abcd efgh jk", {"abcd efgh jk"}},
        {"the last word of the text is never measured",
         "abcd efgh ijklmnopq",
         {"abcd efgh ijklmnopq"}},
        {"the last word of a paragraph is never measured",
         "aaaa bbbb cccc\r\ndd",
         {"aaaa bbbb cccc\r\n", "dd"}},
        {"a trailing blank is not measured", "abcdefghijkl ", {"abcdefghijkl "}},
        {"a word longer than the line stays whole",
         "abcdefghijklmnop qr st",
         {"abcdefghijklmnop", "qr st"}},
        {"a word of 300 characters prints on one line", QString(300, 'x'), {QString(300, 'x')}},
        {"of two blanks the nearer one is dropped", "abcd  efghijk lm", {"abcd ", "efghijk lm"}},
        {"the next line may begin with a blank", "abcdefghijk  x", {"abcdefghijk", " x"}},
        {"hard break", "ab\r\ncd", {"ab\r\n", "cd"}},
        {"a blank line stays with the line before", "ab\r\n\r\ncd", {"ab\r\n\r\n", "cd"}},
        {"a run of CR and LF in any order is one cut", "ab\r\n\n\r\rcd", {"ab\r\n\n\r\r", "cd"}},
        {"a lone CR breaks", "ab\rcd", {"ab\r", "cd"}},
        {"a lone LF does not", "ab\ncd", {"ab\ncd"}},
        {"line breaks at the end stay with the last line", "ab\r\n\r\n", {"ab\r\n\r\n"}},
        {"a CR as the last character", "ab\r", {"ab\r"}},
        {"only line breaks", "\r\n\r\n\r\n", {"\r\n\r\n\r\n"}},
        {"line breaks first", "\r\n\r\nab", {"\r\n\r\n", "ab"}},
        {"a wrap inside a paragraph, then a hard break",
         "aaaa bbbb cccc dd\r\nee",
         {"aaaa bbbb", "cccc dd\r\n", "ee"}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name comes from SCOPED_TRACE; the streamed message shows the input with its CR
        // and LF made visible.
        EXPECT_EQ(PrintLines(c.text, 10, OneUnitEach), c.lines) << Show(c.text).toStdString();
    }
}

// The advance count is not the number of CRs: "ab\r\n\n\r\rcd" holds three CRs and advances 4. A
// wrapped line advances 1, and a leading run of breaks yields an empty drawn text that carries its
// advances.
TEST(PrintLineBreaking, LinesAdvanceOncePerLineBreak) {
    struct Case {
        QString text;
        std::vector<std::pair<QString, int>> cuts; // text drawn, lines advanced after it
    } cases[] = {
        {"one two three four", {{"one two", 1}, {"three four", 1}}},
        {"ab\r\ncd", {{"ab", 1}, {"cd", 1}}},
        {"ab\r\n\r\n\r\ncd", {{"ab", 3}, {"cd", 1}}},
        {"ab\r\n\n\r\rcd", {{"ab", 4}, {"cd", 1}}},
        {"ab\r\n\r\n", {{"ab", 2}}},
        {"\r\n\r\nab", {{"", 2}, {"ab", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.text).toStdString());
        // The same limit of 10 as the table above, so cuts here match the lines listed there.
        const std::vector<Cut> got = CutsOf(c.text, 10);
        // Asserted, not expected, so the indexed loop below never reads past the shorter vector.
        ASSERT_EQ(got.size(), c.cuts.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].line, c.cuts[i].first) << i;
            EXPECT_EQ(got[i].advances, c.cuts[i].second) << i;
        }
    }
}

// With a width of 1280 the split falls at 640. Anything before it, even 639.9, is portrait, and
// the exact middle and everything after it is landscape.
TEST(PrintLineBreaking, TheClickPositionChoosesTheOrientation) {
    using O = Printer::Orientation;
    EXPECT_EQ(PrintOrientation(1280, 0), O::Portrait);
    EXPECT_EQ(PrintOrientation(1280, 639.9), O::Portrait);
    EXPECT_EQ(PrintOrientation(1280, 640), O::Landscape); // the middle prints landscape
    EXPECT_EQ(PrintOrientation(1280, 1279), O::Landscape);
}

// TestPrinter logs each call as a string in `calls`. The helpers below read that log, and print()
// defaults to portrait.
class PrintNotesTest : public ::testing::Test {
  protected:
    PrintResult print(const QString& notes,
                      Printer::Orientation o = Printer::Orientation::Portrait) {
        return PrintNotes(platform.printer, notes, o);
    }
    // Counts exact matches in the log, so "page" counts new pages after the first and "end" counts
    // finished jobs.
    int count(const QString& call) const { return int(platform.printer.calls.count(call)); }
    // The y of every line drawn, in order, with "page" for each new page.
    QStringList layout() const {
        QStringList out;
        for (const QString& c : platform.printer.calls) {
            // A drawn line is logged as "text x y string". Section 2 is the y, so "text 1000 1560
            // third" gives "1560", and blanks inside the string do not shift it.
            if (c == QStringLiteral("page")) out << c;
            if (c.startsWith(QStringLiteral("text "))) out << c.section(QLatin1Char(' '), 2, 2);
        }
        return out;
    }
    // Each TEST_F gets a fresh fixture, so the log starts empty; loops over cases clear it
    // themselves.
    tw::TestPlatform platform;
};

TEST_F(PrintNotesTest, EmptyNotesBeginNoJob) {
    // Empty notes are rejected before any printer call, so not even "begin" is logged.
    EXPECT_EQ(print("").outcome, PrintOutcome::NothingToPrint);
    EXPECT_TRUE(platform.printer.calls.isEmpty());
}

TEST_F(PrintNotesTest, WithoutAPrinterNothingIsBegun) {
    // A missing printer is detected before "begin", leaving the log empty.
    platform.printer.present = false;
    EXPECT_EQ(print("Some notes").outcome, PrintOutcome::NoPrinter);
    EXPECT_TRUE(platform.printer.calls.isEmpty());
}

TEST_F(PrintNotesTest, OneCharacterIsOneJobOfOnePage) {
    EXPECT_EQ(print("a").outcome, PrintOutcome::Printed);
    // The first page needs no "page" call. It begins with "begin", the font is set once, and the
    // first line is drawn at (1000, 1000).
    EXPECT_EQ(platform.printer.calls,
              QStringList({"begin portrait", "font MM Sans Serif 12", "text 1000 1000 a", "end"}));
}

TEST_F(PrintNotesTest, TheBoxLineBreaksAreHardBreaksAndBlankLinesStayBlank) {
    // Each LF here acts as a hard break, though a lone LF does not break under PrintLines. The
    // empty second line still takes its 280-twip step (1000, then 1560), and the trailing breaks
    // draw nothing.
    print("first\n\nthird\nfourth\n\n");
    EXPECT_EQ(platform.printer.calls,
              QStringList({"begin portrait", "font MM Sans Serif 12", "text 1000 1000 first",
                           "text 1000 1560 third", "text 1000 1840 fourth", "end"}));
}

TEST_F(PrintNotesTest, LinesWrapAtThePageWidthOfTheOrientation) {
    // 100 twips a character: 99 characters fit across a portrait A4 page
    // less 2000 twips, 148 across a landscape one.
    QStringList words;
    // Padding to two digits makes every word six characters ("word00" to "word59"), which keeps
    // the bounds checked below exact.
    for (int i = 0; i < 60; ++i) words << QStringLiteral("word%1").arg(i, 2, 10, QLatin1Char('0'));
    const QString text = words.join(QLatin1Char(' '));
    struct Case {
        Printer::Orientation orientation;
        const char* begin;
        int limit;
    } cases[] = {{Printer::Orientation::Portrait, "begin portrait", 99},
                 {Printer::Orientation::Landscape, "begin landscape", 148}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.begin);
        // One fixture serves both orientations, so the log is cleared between them.
        platform.printer.calls.clear();
        print(text, c.orientation);
        EXPECT_EQ(platform.printer.calls.value(0), c.begin);
        const QStringList lines = platform.printer.lines();
        // The printer draws the same lines the rule gives at one unit a character with this case's
        // limit.
        EXPECT_EQ(lines, PrintLines(text, c.limit, OneUnitEach));
        // Rejoining with single blanks gives back the text, so each wrap dropped exactly one blank
        // and nothing else.
        EXPECT_EQ(lines.join(QLatin1Char(' ')), text);
        for (const QString& l : lines.mid(0, lines.size() - 1)) {
            // A line with its following blank fits within the limit, allowing 0.06 over it.
            EXPECT_LE(l.size() + 1, c.limit + 0.06);
            // The line, its blank, the next six-character word and that word's blank (7 more)
            // would exceed the limit.
            EXPECT_GT(l.size() + 1 + 7, c.limit); // the next word did not fit
        }
    }
}

TEST_F(PrintNotesTest, ANewPageBeginsBeforeALineThatWouldBeginBelowTheBottomLimit) {
    // Lines 280 twips apart from 1000: the 53rd line begins at 15560, the
    // 54th would begin at 15840, below 16838 - 1200.
    QStringList rows;
    for (int i = 1; i <= 110; ++i) rows << QString::number(i);
    print(rows.join(QLatin1Char('\n')));
    const QStringList l = layout();
    // 110 drawn lines plus two "page" markers.
    ASSERT_EQ(l.size(), 112);
    // The 53rd line is at 1000 + 52 × 280 = 15560.
    EXPECT_EQ(l[52], "15560");
    EXPECT_EQ(l[53], "page");
    EXPECT_EQ(l[54], "1000");
    // The second page holds entries 54 to 106, another 53 lines. The third page holds the
    // remaining 4 lines, the last at 1000 + 3 × 280 = 1840.
    EXPECT_EQ(l[107], "page");
    EXPECT_EQ(l.last(), QString::number(1000 + 3 * 280));
    EXPECT_EQ(platform.printer.calls.last(), "end");
}

TEST_F(PrintNotesTest, NoPageIsBegunAfterTheLastLine) {
    struct Case {
        const char* name;
        QString tail;
    } cases[] = {{"last line ends the page", ""}, {"line breaks after the last line", "\n\n\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.printer.calls.clear();
        QStringList rows;
        for (int i = 1; i <= 53; ++i) rows << QString::number(i);
        print(rows.join(QLatin1Char('\n')) + c.tail);
        // 53 lines fill exactly one page. A page is begun only before a line that needs it, so
        // neither a full page nor trailing breaks start another.
        EXPECT_EQ(count("page"), 0);
        EXPECT_EQ(platform.printer.lines().size(), 53);
        EXPECT_EQ(platform.printer.calls.last(), "end");
    }
}

TEST_F(PrintNotesTest, ALongRunOfBlankLinesEndsAtThePageBreak) {
    print("a" + QString(5000, QLatin1Char('\n')) + "b");
    // Blank lines that run past the bottom of a page end at the page break. The rest of the run is
    // not carried over, so "b" starts the second page at the top, and no empty pages appear.
    EXPECT_EQ(layout(), QStringList({"1000", "page", "1000"}));
    EXPECT_EQ(platform.printer.lines(), QStringList({"a", "b"}));
}

TEST_F(PrintNotesTest, APrinterThatFailsIsEndedAndTheFailureReported) {
    QStringList rows;
    // 120 lines fill pages of 53, 53 and 14.
    for (int i = 1; i <= 120; ++i) rows << QString::number(i);
    const QString notes = rows.join(QLatin1Char('\n'));
    struct Case {
        const char* name;
        std::function<void(TestPrinter&)> fail;
        QString reason;
        QString lastCall;
        int lines;
    } cases[] = {
        {"the job cannot begin", [](TestPrinter& p) { p.failBegin = "The queue is stopped."; },
         "The queue is stopped.", "", 0},
        {"the second page", [](TestPrinter& p) { p.failAtPage = 2; },
         "The printer is out of paper.", "abort", 106},
        {"the hand-over", [](TestPrinter& p) { p.failAtEnd = true; },
         "The printer is out of paper.", "end", 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh TestPrinter clears both the log and the failure settings of the previous case.
        platform.printer = TestPrinter();
        c.fail(platform.printer);
        const PrintResult r = print(notes);
        EXPECT_EQ(r.outcome, PrintOutcome::Failed);
        EXPECT_EQ(r.reason, c.reason);
        // value() returns an empty string on an empty log, which is how the failed-begin case
        // matches its empty lastCall.
        EXPECT_EQ(platform.printer.calls.value(platform.printer.calls.size() - 1), c.lastCall);
        // A job is closed exactly once, by "end" or by "abort". A job that never began is closed
        // by neither.
        EXPECT_EQ(count("end") + count("abort"), c.lastCall.isEmpty() ? 0 : 1);
        EXPECT_EQ(platform.printer.lines().size(), c.lines);
    }
    // The message built for a failure includes the printer's reason.
    EXPECT_TRUE(PrintFailureText("The queue is stopped.").contains("The queue is stopped."));
}

TEST_F(PrintNotesTest, LargeAndOddNotesMakeABoundedJob) {
    QString words;
    while (words.size() < 1024 * 1024) words += QStringLiteral("Lorem ipsum dolor sit amet. ");
    QString paragraphs = words;
    // Every 4000th character becomes an LF, splitting the words into paragraphs.
    for (qsizetype i = 4000; i < paragraphs.size(); i += 4000) paragraphs[i] = QLatin1Char('\n');
    const QString noBlank(1024 * 1024, QLatin1Char('x'));
    // Characters outside Windows-1252, one of them outside the BMP and one a combining accent.
    // They are expected to print unchanged on one line.
    const QString wide = QStringLiteral("\u0391\u03a9 \u20ac \u4e2d\u6587 \U0001F600 e\u0301");
    struct Case {
        const char* name;
        QString notes;
        // The lines drawn, when they are known in full.
        std::optional<QStringList> lines;
    } cases[] = {
        {"1 MB of words", words, std::nullopt},
        {"1 MB in paragraphs", paragraphs, std::nullopt},
        {"1 MB of blanks", QString(1024 * 1024, QLatin1Char(' ')), std::nullopt},
        {"1 MB without a blank", noBlank, QStringList{noBlank}},
        {"1 MB of line breaks", QString(1024 * 1024, QLatin1Char('\n')), QStringList{""}},
        {"a word of 300 characters", QString(300, QLatin1Char('w')),
         QStringList{QString(300, QLatin1Char('w'))}},
        {"characters outside Windows-1252", wide, QStringList{wide}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.printer.calls.clear();
        EXPECT_EQ(print(c.notes).outcome, PrintOutcome::Printed);
        EXPECT_EQ(count("end"), 1);
        const QStringList lines = platform.printer.lines();
        if (c.lines) {
            EXPECT_EQ(lines, *c.lines);
        }
        // Every line fits (98 characters and the blank after them) unless it
        // is one word; the pages hold 53 lines each.
        for (const QString& l : lines) {
            // A line longer than 98 characters is allowed only when it holds a single word.
            if (l.size() > 98) {
                ASSERT_FALSE(l.trimmed().contains(QLatin1Char(' '))) << l.size();
            }
        }
        // The number of pages is the ceiling of lines / 53; 110 lines give (110 + 52) / 53 = 3
        // pages.
        EXPECT_EQ(count("page") + 1, (lines.size() + 52) / 53);
        // Line breaks and dropped blanks are not drawn, so the drawn text is never longer than the
        // notes.
        EXPECT_LE(lines.join(QString()).size(), c.notes.size());
    }
    // Wrapping drops one blank a line and nothing else.
    platform.printer.calls.clear();
    print(words);
    // With no line breaks in `words`, rejoining the lines with blanks restores the input exactly.
    EXPECT_EQ(platform.printer.lines().join(QLatin1Char(' ')), words);
}
