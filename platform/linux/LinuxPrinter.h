// The default printer on Linux: QtPrintSupport on the default CUPS printer.
#pragma once

#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <memory>
#include <optional>

class QPainter;
class QPrinter;
class QTemporaryFile;

namespace tw {

// A job is drawn by QPrinter for the default printer (its page size and
// margins, at its resolution, with its font metrics) into a private temporary
// file, and the finished file is handed to CUPS in one request, so that a
// printer that refuses the job is known and nothing half-drawn is ever sent.
// While a job is drawn and handed over, the windows go on being painted (user
// input waits until the job is over).
class LinuxPrinter : public Printer {
  public:
    LinuxPrinter();
    ~LinuxPrinter() override;

    Start begin(Orientation orientation) override;
    void setFont(const QString& family, int points) override;
    double pageWidth() const override;
    double pageHeight() const override;
    double textWidth(QStringView text) override;
    double lineHeight() override;
    void drawText(double x, double y, const QString& text) override;
    bool newPage() override;
    bool end() override;
    void abort() override;
    QString failureReason() const override { return reason_; }

  private:
    void finish();
    void letWindowsPaint(bool now);
    bool handOver();

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QTemporaryFile> file_;
    std::optional<QFontMetricsF> metrics_;
    QString queue_;
    bool landscape_ = false;
    // Device units of the printer in a twip.
    double perTwip_ = 1;
    QString reason_;
    QElapsedTimer sincePaint_;
};

} // namespace tw
