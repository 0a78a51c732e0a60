#include "platform/linux/PrintModule.h"

#include <QLibrary>

namespace tw {

ModulePrinter::ModulePrinter(QString folder) : folder_(std::move(folder)) {}

// The module stays loaded to the end of the program (QLibrary unloads
// nothing it is not asked to).
ModulePrinter::~ModulePrinter() = default;

Printer::Start ModulePrinter::begin(Orientation orientation) {
    if (!printer_) {
        QLibrary module(folder_ + QStringLiteral(TW_PRINT_MODULE_FILE));
        using Make = Printer* (*)();
        const auto make = reinterpret_cast<Make>(module.resolve(TW_PRINT_MODULE_ENTRY));
        if (!make) {
            reason_ = QStringLiteral("The printing support could not be loaded: %1.")
                          .arg(module.errorString());
            return Start::Failed;
        }
        printer_.reset(make());
        reason_.clear();
    }
    return printer_->begin(orientation);
}

void ModulePrinter::setFont(const QString& family, int points) {
    if (printer_) printer_->setFont(family, points);
}

double ModulePrinter::pageWidth() const {
    return printer_ ? printer_->pageWidth() : 0;
}

double ModulePrinter::pageHeight() const {
    return printer_ ? printer_->pageHeight() : 0;
}

double ModulePrinter::textWidth(QStringView text) {
    return printer_ ? printer_->textWidth(text) : 0;
}

double ModulePrinter::lineHeight() {
    return printer_ ? printer_->lineHeight() : 0;
}

void ModulePrinter::drawText(double x, double y, const QString& text) {
    if (printer_) printer_->drawText(x, y, text);
}

bool ModulePrinter::newPage() {
    return printer_ && printer_->newPage();
}

bool ModulePrinter::end() {
    return printer_ && printer_->end();
}

void ModulePrinter::abort() {
    if (printer_) printer_->abort();
}

QString ModulePrinter::failureReason() const {
    return printer_ ? printer_->failureReason() : reason_;
}

} // namespace tw
