// The printer module: the Linux printer (QtPrintSupport and libcups, with all
// they load behind them) in a shared module of its own, loaded on the first
// print, so that a start of the program, which seldom prints, loads none of
// it.
#pragma once

#include "platform/Platform.h"

#include <QString>
#include <memory>

// The module's one entry point: a new LinuxPrinter, owned by the caller.
#define TW_PRINT_MODULE_ENTRY "tw_make_printer"
// The module's file, in the install's module folder or, in a build tree,
// beside the program.
#define TW_PRINT_MODULE_FILE "printing.so"

namespace tw {

// The printer service of the program: forwards to the module's printer,
// loading the module on the first begin(). Where the module cannot be loaded
// the job fails with the loader's reason (nothing is begun).
class ModulePrinter : public Printer {
  public:
    // `folder` holds the module (ends in "/").
    explicit ModulePrinter(QString folder);
    ~ModulePrinter() override;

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
    QString failureReason() const override;

    // True once the module is loaded.
    bool loaded() const { return printer_ != nullptr; }

  private:
    QString folder_;
    std::unique_ptr<Printer> printer_;
    QString reason_;
};

} // namespace tw
