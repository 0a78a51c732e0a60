// Printing a contact's notes: the line-breaking rule of the printout and the
// routine that sets the lines on the pages of the default printer.
#pragma once

#include "platform/Platform.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

namespace tw {

// The printout: one font, fixed margins, all measures in twips of the page.
extern const char* const kPrintFontName;
constexpr int kPrintFontPoints = 12;
// Where every page's first line and every line begin.
constexpr double kPrintMargin = 1000;
// A new page begins before a line whose top would lie lower than the page
// height less this.
constexpr double kPrintBottomSpace = 1200;
// A line is wrapped once it measures more than the page width less this.
constexpr double kPrintSideSpace = 2000;

// The width of a piece of text in the printer's font.
using TextWidth = std::function<double(QStringView)>;

// One printed line, cut from the text by the line-breaking rule.
struct PrintLine {
    qsizetype start = 0;
    // The rest of the text begins here.
    qsizetype end = 0;
    // The line's text ends here; what follows it up to `end` is the run of
    // CR and LF characters that ended it, or the blank dropped by a wrap.
    qsizetype textEnd = 0;
    // The line holds the rest of the text: the job ends after it.
    bool last = false;
};

// The line that begins at `start` (before the end of the text), as the rule
// cuts it. The characters are taken one by one:
// - the last character of the text ends the last line, which holds the rest;
// - a CR begins a hard break: the line takes the whole run of CR and LF
//   characters after it, and the next line begins at the first character
//   that is neither (a run that reaches the end of the text belongs to the
//   last line);
// - a blank at which the line so far (with the blank) measures more than
//   widthLimit wraps the line at the blank before it, which is dropped, so
//   the word that crossed the limit begins the next line; with no blank
//   before it the line goes on.
// Width is tested only at blanks: a word longer than the line stays whole.
PrintLine NextPrintLine(QStringView text, qsizetype start, double widthLimit,
                        const TextWidth& width);

// Every line of the text as cut, each with its run of CR and LF characters.
QStringList PrintLines(QStringView text, double widthLimit, const TextWidth& width);

// How many lines further down the next line begins: one for each line break
// in the run that ends the line (CR LF, a lone CR and a lone LF count one
// each), and one for a line without. Blank lines of the notes stay blank on
// paper; a run that would pass the bottom of the page ends at the page break.
int LineAdvances(QStringView text, const PrintLine& line);

// The orientation of a click on the print button at x (twips within the
// button): portrait left of the middle, landscape at or right of it.
Printer::Orientation PrintOrientation(double buttonWidth, double x);

enum class PrintOutcome {
    // Empty notes: no job.
    NothingToPrint,
    // No default printer: no job.
    NoPrinter,
    // The job was handed to the printer.
    Printed,
    // The printer failed; the job was ended and nothing more of it is sent.
    Failed,
};
struct PrintResult {
    PrintOutcome outcome = PrintOutcome::NothingToPrint;
    QString reason;
};

// Prints the notes as the notes box holds them (line breaks as LF) on
// `printer`: the text alone, in the printout's font, a line at a time from
// the top-left margin, a new page before a line that would begin too low.
PrintResult PrintNotes(Printer& printer, const QString& notes, Printer::Orientation orientation);

// The message of a print that failed, with the printer's reason.
QString PrintFailureText(const QString& reason);

} // namespace tw
