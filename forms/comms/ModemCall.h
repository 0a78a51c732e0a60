// DialNumber: dials a number through the modem for a voice call
// and shows the dialling window while the user lifts the handset.
#pragma once

#include <QString>

namespace tw {

// Finds the modem on the port of the settings' ModemPort (or COM 1 to 16),
// resets it, sends the dial command twice, shows DiallingWindow until it closes,
// hangs up with "ATH" + CR and closes the port; returns when the call is
// over. Runs on the GUI thread, letting events run in its waits. When no
// port can be used, or the port goes away during the call, it plays the
// alert sound and says " Can't find a modem! " (" The modem is engaged! "
// when another program held a port). A dial while another is still running
// is refused with the alert sound and touches no port. No port is left open
// when it returns.
//
// When auto-find finds no modem and the desktop has another phone program,
// that program gets the tel: URI of `given`, the number as the user gave it
// (as shown, or the tel: link): "+44 20 7946 0000" goes as
// "tel:+442079460000", never as the modem's "00442079460000". An empty
// `given` means `number` itself.
void DialNumber(const QString& number, const QString& given = QString());

// True while DialNumber runs. Its waits let events run, so a Dial button can
// be clicked again meanwhile: DialNumber refuses that second dial itself, and
// the button leaves the running call's pointer and window alone.
bool DialInProgress();

} // namespace tw
