#include "forms/comms/ModemCall.h"

#include "forms/comms/DiallingWindow.h"
#include "model/AppState.h"
#include "platform/Platform.h"
#include "rules/ModemProtocol.h"
#include "rules/TelLink.h"

#include <QScopeGuard>

namespace tw {

namespace {

// True while a dial runs: its waits let events run, and a second click on a
// Dial button would otherwise open a second port in the middle of the first.
bool g_dialling = false;

class DiallingGuard {
  public:
    DiallingGuard() { g_dialling = true; }
    ~DiallingGuard() { g_dialling = false; }
    DiallingGuard(const DiallingGuard&) = delete;
    DiallingGuard& operator=(const DiallingGuard&) = delete;
};

void ReportFailure(bool engaged) {
    PlayAlertSound();
    services().dialogs->message(ModemFailureText(engaged), app().AppTitle, MessageIcon::None);
}

// Shows the dialling window for `number`; a port that goes away meanwhile
// closes it at once.
void ShowDialingWindow(SerialPort& serial, const QString& number) {
    DiallingWindow form(number);
    serial.vanishedHook = [&form] { form.done(QDialog::Rejected); };
    const auto unhook = qScopeGuard([&serial] { serial.vanishedHook = nullptr; });
    services().dialogs->runModal(form);
    // Qt repaints what the window covered by itself.
}

} // namespace

bool DialInProgress() {
    return g_dialling;
}

void DialNumber(const QString& number, const QString& given) {
    if (g_dialling) {
        PlayAlertSound();
        return;
    }
    const DiallingGuard guard;
    SerialPort* serial = services().serial;
    if (!serial) {
        ReportFailure(false);
        return;
    }

    const PortRange range = DialPortRange(app().Settings.ModemPort);
    const ModemChoice modem = FindModem(*serial, range);
    if (modem.port == 0) {
        // No modem found on its own: a phone app of the desktop takes the
        // number instead. A chosen port is never overridden.
        TelHandler* tel = services().tel;
        const std::optional<QString> uri = TelUriToHandOver(given.isEmpty() ? number : given);
        if (!modem.engaged && !range.chosen() && uri && tel && tel->available() && tel->open(*uri))
            return;
        ReportFailure(modem.engaged);
        return;
    }
    if (SendDialCommand(*serial, number) && serial->isOpen()) ShowDialingWindow(*serial, number);
    const bool gone = serial->vanished();
    HangUpAndClose(*serial);
    // A modem pulled out during the call ends it with the port closed.
    if (gone) ReportFailure(false);
}

} // namespace tw
