/*
 * Cuts note text into printed lines and sets them on the pages of a printer. NextPrintLine applies
 * the rule from one start position. PrintLines and PrintNotes loop over it, each resuming at the
 * returned end, and LineAdvances turns a line's trailing break run into how far y moves.
 * PrintNotes measures with the printer's font after setFont, and aborts the job only when a new
 * page fails.
 */
#include "rules/PrintNotes.h"

namespace tw {

const char* const kPrintFontName = "MM Sans Serif";

namespace {

bool IsBreak(QChar c) {
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// Where the run of CR and LF characters that ends text[start, end) begins.
qsizetype RunStart(QStringView text, qsizetype start, qsizetype end) {
    while (end > start && IsBreak(text[end - 1])) --end;
    // Trailing CR and LF characters are left out of the text; for example, "ab\r\n" from 0 gives
    // 2.
    return end;
}

} // namespace

PrintLine NextPrintLine(QStringView text, qsizetype start, double widthLimit,
                        const TextWidth& width) {
    const qsizetype n = text.size();
    for (qsizetype p = start; p < n; ++p) {
        const QChar c = text[p];
        // Tested before the CR check, so a CR as the very last character ends the last line
        // instead of starting a break.
        if (p == n - 1) return {start, n, RunStart(text, start, n), true};
        if (c == QLatin1Char('\r')) {
            qsizetype q = p + 1;
            while (q < n && IsBreak(text[q])) ++q;
            // A run that reaches the end is no cut: every character left is a
            // CR or an LF, so the last line takes them all.
            if (q == n) return {start, n, RunStart(text, start, n), true};
            // For example, "ab\r\ncd" from 0 yields end 4 and textEnd 2, so the next line starts
            // at "c".
            return {start, q, RunStart(text, start, q), false};
        }
        // On overflow the line ends at the earlier blank b, which lies at textEnd and is stepped
        // over by end.
        if (c == QLatin1Char(' ') && width(text.sliced(start, p - start + 1)) > widthLimit) {
            const qsizetype b = text.sliced(start, p - start).lastIndexOf(QLatin1Char(' '));
            if (b >= 0) return {start, start + b + 1, start + b, false};
        }
    }
    return {start, n, RunStart(text, start, n), true};
}

QStringList PrintLines(QStringView text, double widthLimit, const TextWidth& width) {
    QStringList lines;
    qsizetype at = 0;
    while (at < text.size()) {
        const PrintLine line = NextPrintLine(text, at, widthLimit, width);
        // The line with its run of line breaks; a wrap's blank is dropped.
        const qsizetype kept = line.textEnd < line.end && text[line.textEnd] == QLatin1Char(' ')
                                   ? line.textEnd
                                   : line.end;
        // A hard-break line keeps its CR and LF run in the list, while a wrapped line loses its
        // trailing blank.
        lines << text.sliced(line.start, kept - line.start).toString();
        at = line.end;
    }
    return lines;
}

int LineAdvances(QStringView text, const PrintLine& line) {
    int breaks = 0;
    for (qsizetype i = line.textEnd; i < line.end; ++i) {
        const QChar c = text[i];
        // A CR, or an LF that does not end a CR LF pair, breaks the line.
        if (c == QLatin1Char('\r') ||
            (c == QLatin1Char('\n') && (i == line.textEnd || text[i - 1] != QLatin1Char('\r'))))
            ++breaks;
    }
    // The run "\r\n\r\n", for example, counts two breaks; a wrapped line, whose run is a blank,
    // counts none and still advances one.
    return breaks > 0 ? breaks : 1;
}

Printer::Orientation PrintOrientation(double buttonWidth, double x) {
    // The exact middle is landscape: width 1000 at x 500 gives Landscape.
    return buttonWidth / 2 > x ? Printer::Orientation::Portrait : Printer::Orientation::Landscape;
}

PrintResult PrintNotes(Printer& printer, const QString& notes, Printer::Orientation orientation) {
    if (notes.isEmpty()) return {PrintOutcome::NothingToPrint, {}};
    // The rule cuts lines at CR, as the notes are stored.
    QString text = notes;
    // After this every LF has a CR before it, so NextPrintLine sees each break as a CR.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));

    switch (printer.begin(orientation)) {
    case Printer::Start::Begun:
        break;
    case Printer::Start::NoPrinter:
        return {PrintOutcome::NoPrinter, {}};
    case Printer::Start::Failed:
        return {PrintOutcome::Failed, printer.failureReason()};
    }
    printer.setFont(QString::fromLatin1(kPrintFontName), kPrintFontPoints);
    const double bottom = printer.pageHeight() - kPrintBottomSpace;
    const double widthLimit = printer.pageWidth() - kPrintSideSpace;
    const double lineHeight = printer.lineHeight();
    const TextWidth width = [&printer](QStringView s) { return printer.textWidth(s); };

    double y = kPrintMargin;
    qsizetype at = 0;
    for (;;) {
        // Checked before drawing, so every page's first line sits at kPrintMargin and any advance
        // past the bottom is dropped.
        if (y > bottom) {
            if (!printer.newPage()) {
                // The reason is read before abort, so the message reports the failure of newPage.
                const QString reason = printer.failureReason();
                printer.abort();
                return {PrintOutcome::Failed, reason};
            }
            y = kPrintMargin;
        }
        const PrintLine line = NextPrintLine(text, at, widthLimit, width);
        // Only the text up to textEnd is drawn; break runs and a wrap's blank never reach the
        // page.
        printer.drawText(kPrintMargin, y, text.sliced(line.start, line.textEnd - line.start));
        if (line.last) break;
        y += lineHeight * LineAdvances(text, line);
        at = line.end;
    }
    if (!printer.end()) return {PrintOutcome::Failed, printer.failureReason()};
    return {PrintOutcome::Printed, {}};
}

QString PrintFailureText(const QString& reason) {
    return QStringLiteral("Error - The notes could not be printed !   \r\n\r\n%1   \r\n\r\n"
                          "Nothing of this print was sent to the printer.   ")
        .arg(reason);
}

} // namespace tw
