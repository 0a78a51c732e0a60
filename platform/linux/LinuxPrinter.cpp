#include "platform/linux/LinuxPrinter.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QThread>
#include <cups/cups.h>

namespace tw {

namespace {

constexpr double kTwipsPerPoint = 20;
// Windows are painted at least this often while a job is drawn.
constexpr int kPaintEveryMs = 50;

// True when the job file holds a whole PDF document: the drawing could write
// every byte (a full disk cuts it short).
bool JobFileComplete(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() == 0) return false;
    f.seek(qMax<qint64>(0, f.size() - 64));
    return f.readAll().contains("%%EOF");
}

// The default printer by CUPS's rules: PRINTER or LPDEST, else the user's
// lpoptions, else the server's default. Qt's answer first; where it finds
// none, libcups's own (Qt misses it when PRINTER and lpoptions name the same
// queue).
QPrinterInfo DefaultPrinter() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull()) return info;
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return {};
    QString name = QString::fromLocal8Bit(dest->name);
    if (dest->instance) name += QLatin1Char('/') + QString::fromLocal8Bit(dest->instance);
    cupsFreeDests(1, dest);
    return QPrinterInfo::printerInfo(name);
}

QString JobTitle() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Tarnwick Contacts") : name;
}

} // namespace

LinuxPrinter::LinuxPrinter() = default;

LinuxPrinter::~LinuxPrinter() {
    if (painter_) abort();
}

Printer::Start LinuxPrinter::begin(Orientation orientation) {
    if (painter_) abort();
    reason_.clear();
    const QPrinterInfo info = DefaultPrinter();
    if (info.isNull()) return Start::NoPrinter;
    // CUPS takes the queue's name without an instance.
    queue_ = info.printerName().section(QLatin1Char('/'), 0, 0);
    landscape_ = orientation == Orientation::Landscape;

    printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer_->setFullPage(true);
    printer_->setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer_->setDocName(JobTitle());
    if (!printer_->pageLayout().isValid()) {
        finish();
        return Start::NoPrinter;
    }
    // A name without ".pdf": QPrinter keeps the printer's own engine and
    // writes the job into the file instead of sending it.
    file_ = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                             QStringLiteral("/tarnwick-print-XXXXXX"));
    if (!file_->open()) {
        reason_ = QStringLiteral("The print file could not be made in %1: %2.")
                      .arg(QDir::tempPath(), file_->errorString());
        finish();
        return Start::Failed;
    }
    file_->close();
    printer_->setOutputFileName(file_->fileName());

    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        reason_ = QStringLiteral("The printer \"%1\" could not begin the job.").arg(queue_);
        painter_.reset();
        finish();
        return Start::Failed;
    }
    perTwip_ = printer_->resolution() / 1440.0;
    metrics_.emplace(painter_->font(), printer_.get());
    sincePaint_.start();
    return Start::Begun;
}

void LinuxPrinter::setFont(const QString& family, int points) {
    if (!painter_) return;
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points);
    painter_->setFont(font);
    metrics_.emplace(font, printer_.get());
}

double LinuxPrinter::pageWidth() const {
    return printer_ ? printer_->pageLayout().fullRect(QPageLayout::Point).width() * kTwipsPerPoint
                    : 0;
}

double LinuxPrinter::pageHeight() const {
    return printer_ ? printer_->pageLayout().fullRect(QPageLayout::Point).height() * kTwipsPerPoint
                    : 0;
}

double LinuxPrinter::textWidth(QStringView text) {
    return metrics_ ? metrics_->horizontalAdvance(text.toString()) / perTwip_ : 0;
}

double LinuxPrinter::lineHeight() {
    return metrics_ ? metrics_->lineSpacing() / perTwip_ : 0;
}

void LinuxPrinter::drawText(double x, double y, const QString& text) {
    if (!painter_) return;
    const QPointF at(x * perTwip_, y * perTwip_ + metrics_->ascent());
    // What lies past the paper's edge is never seen: of a line far wider than
    // the page (a word without blanks can fill the notes) only the part that
    // reaches the edge goes into the job, with room to spare for what the
    // shaping of the text makes narrower than its characters one by one.
    constexpr qsizetype kLongLine = 1000;
    if (text.size() > kLongLine) {
        const double room = 2 * pageWidth() * perTwip_;
        double width = 0;
        qsizetype cut = 0;
        while (cut < text.size() && width <= room)
            width += metrics_->horizontalAdvance(text[cut++]);
        if (cut < text.size() && text[cut].isLowSurrogate()) ++cut;
        painter_->drawText(at, text.left(cut));
    } else {
        painter_->drawText(at, text);
    }
    letWindowsPaint(false);
}

bool LinuxPrinter::newPage() {
    if (!painter_) return false;
    if (!printer_->newPage()) {
        reason_ = QStringLiteral("The printer \"%1\" could not begin a new page.").arg(queue_);
        return false;
    }
    letWindowsPaint(true);
    return true;
}

bool LinuxPrinter::end() {
    if (!painter_) return false;
    const bool drawn = painter_->end();
    painter_.reset();
    if (!drawn || !JobFileComplete(file_->fileName())) {
        reason_ =
            QStringLiteral("The print file in %1 could not be written.").arg(QDir::tempPath());
        finish();
        return false;
    }
    const bool handed = handOver();
    finish();
    return handed;
}

void LinuxPrinter::abort() {
    if (painter_) painter_->end();
    painter_.reset();
    finish();
}

void LinuxPrinter::finish() {
    metrics_.reset();
    printer_.reset();
    file_.reset(); // removes the job file
}

void LinuxPrinter::letWindowsPaint(bool now) {
    if (!now && sincePaint_.elapsed() < kPaintEveryMs) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    sincePaint_.start();
}

bool LinuxPrinter::handOver() {
    const QByteArray queue = queue_.toLocal8Bit();
    const QByteArray path = file_->fileName().toLocal8Bit();
    const QByteArray title = printer_->docName().toLocal8Bit();
    const QByteArray media = printer_->pageLayout().pageSize().key().toLocal8Bit();
    const bool landscape = landscape_;
    int job = 0;
    QString error;
    // CUPS may take its time (a busy or remote server): the request runs on a
    // thread of its own while the windows go on being painted.
    std::unique_ptr<QThread> request(QThread::create([&] {
        cups_option_t* options = nullptr;
        int count = cupsAddOption("media", media.constData(), 0, &options);
        if (landscape) count = cupsAddOption("landscape", "", count, &options);
        job = cupsPrintFile2(CUPS_HTTP_DEFAULT, queue.constData(), path.constData(),
                             title.constData(), count, options);
        if (job == 0) error = QString::fromUtf8(cupsLastErrorString());
        cupsFreeOptions(count, options);
    }));
    QEventLoop loop;
    QObject::connect(request.get(), &QThread::finished, &loop, &QEventLoop::quit);
    request->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    request->wait();
    if (job != 0) return true;
    reason_ = QStringLiteral("The printer \"%1\" did not take the job: %2.").arg(queue_, error);
    return false;
}

} // namespace tw
