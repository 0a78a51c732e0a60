// The entry point of the printer module (see PrintModule.h).
#include "platform/linux/LinuxPrinter.h"
#include "platform/linux/PrintModule.h"

extern "C" Q_DECL_EXPORT tw::Printer* tw_make_printer() {
    return new tw::LinuxPrinter;
}
