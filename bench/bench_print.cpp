// The time to hand a print of the notes to CUPS: prose of the given size (in
// kilobytes, 500 by default: about 100 pages) printed in portrait on the
// default printer (or the queue PRINTER names) through the Linux printer
// service, as the editor's print button does. Prints the pages, the time from
// the click until the job is handed over, the part of it spent in the
// hand-over (the end of the PDF and the request to CUPS), and the longest
// time the windows went without an event-loop turn.
#include "platform/linux/LinuxPrinter.h"
#include "rules/PrintNotes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

namespace {

// Forwards to the real printer, counting pages and timing the hand-over.
class TimedPrinter : public tw::Printer {
  public:
    explicit TimedPrinter(tw::Printer& real) : real_(real) {}
    Start begin(Orientation o) override { return real_.begin(o); }
    void setFont(const QString& f, int p) override { real_.setFont(f, p); }
    double pageWidth() const override { return real_.pageWidth(); }
    double pageHeight() const override { return real_.pageHeight(); }
    double textWidth(QStringView t) override { return real_.textWidth(t); }
    double lineHeight() override { return real_.lineHeight(); }
    void drawText(double x, double y, const QString& t) override { real_.drawText(x, y, t); }
    bool newPage() override {
        ++pages;
        return real_.newPage();
    }
    bool end() override {
        QElapsedTimer t;
        t.start();
        const bool ok = real_.end();
        endMs = t.elapsed();
        return ok;
    }
    void abort() override { real_.abort(); }
    QString failureReason() const override { return real_.failureReason(); }

    int pages = 1;
    qint64 endMs = 0;

  private:
    tw::Printer& real_;
};

QString Prose(qsizetype bytes) {
    static const char* const words[] = {
        "the",    "contact", "called",  "about", "an",    "order",   "of",     "twelve",  "boxes",
        "for",    "Friday",  "morning", "and",   "asked", "whether", "we",     "deliver", "to",
        "Leeds;", "call",    "back",    "after", "four",  "o'clock", "please."};
    QString text;
    int i = 0;
    while (text.size() < bytes) {
        text += QString::fromLatin1(words[i % 25]);
        ++i;
        text += (i % 97 == 0) ? QStringLiteral("\n") : QStringLiteral(" ");
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const qsizetype kilobytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 500;
    const QString notes = Prose(kilobytes * 1024);

    // The longest time between two turns of the event loop during the job.
    QElapsedTimer sinceTurn;
    qint64 longestGap = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout,
                     [&] { longestGap = qMax(longestGap, sinceTurn.restart()); });

    tw::LinuxPrinter linux;
    TimedPrinter printer(linux);
    QElapsedTimer total;
    QTimer::singleShot(0, [&] {
        sinceTurn.start();
        turns.start();
        total.start();
        const tw::PrintResult r =
            tw::PrintNotes(printer, notes, tw::Printer::Orientation::Portrait);
        const qint64 ms = total.elapsed();
        turns.stop();
        longestGap = qMax(longestGap, sinceTurn.elapsed());
        if (r.outcome != tw::PrintOutcome::Printed) {
            std::fprintf(stderr, "not printed: %s\n", qPrintable(r.reason));
            QCoreApplication::exit(1);
            return;
        }
        std::printf("%lld KB, %d pages: handed to CUPS after %lld ms (hand-over %lld ms); "
                    "longest wait for the event loop %lld ms\n",
                    static_cast<long long>(kilobytes), printer.pages, static_cast<long long>(ms),
                    static_cast<long long>(printer.endMs), static_cast<long long>(longestGap));
        QCoreApplication::exit(0);
    });
    return QApplication::exec();
}
