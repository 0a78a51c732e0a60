// The modem dialler's protocol: which COM ports a dial tries, the
// bytes it sends, what counts as a modem's answer, and the search for the
// modem over the serial port service. No widgets: DialNumber
// (forms/comms/Dialler) puts these together with the dialling window.
#pragma once

#include "platform/Platform.h"

#include <QByteArray>
#include <QString>

namespace tw {

// The COM numbers a dial tries, from first to last.
struct PortRange {
    int first = 1;
    int last = 16;
    // A port chosen in the options: dialled even when it stays silent.
    bool chosen() const { return first == last; }
};
// `ModemPort` of the settings: 1 to 7 is that port alone; 0 (auto-find), and
// any other value, is COM 1 to COM 16.
PortRange DialPortRange(int modemPort);

// "ATV1Q0Z0" + CR + LF: result codes on, as words, the modem reset to its
// stored profile 0.
QByteArray ModemResetCommand();
// "ATDT" + number + ";" + CR + LF: tone dialling, back to command mode after
// dialling. The number goes in as it is (Windows-1252 bytes); its callers have
// stripped it to "1234567890,#*".
QByteArray DialCommand(const QString& number);
// "ATH" + CR, without a line feed.
QByteArray HangUpCommand();
// True when the modem's reply, as collected so far, holds "OK".
bool ReplyHoldsOk(const QByteArray& reply);

// How long a port may take to answer the reset. The probe ends as soon as
// "OK" is in, so only a silent port waits it out. A USB modem (a Conexant or
// Agere chip behind /dev/ttyACM0) answers in well under 200 ms; the slowest
// modems known, old external ones resetting from their stored profile, are
// given 2 s by the BSD modem tables (reset_delay#2000). 2 s meets both.
inline constexpr int kProbeMs = 2000;

enum class ProbeResult {
    Answered, // "OK" came, in one read or in several
    Silent,   // the time ran out without "OK" (nothing, or other bytes); the port is open
    Failed,   // the reset could not be written or the port went away; the port is closed
};
// Writes the reset to the open port and collects the reply, waiting on the
// port's input and a clock (never in a busy loop), until it holds "OK" or
// `probeMs` have passed.
ProbeResult ProbeModem(SerialPort& serial, int probeMs = kProbeMs);

// The port DialNumber dials on.
struct ModemChoice {
    // The COM number, open and ready for the dial command; 0 when no port of
    // the range can be used, and then no port is open.
    int port = 0;
    // The modem answered "OK" (a chosen port is also used when it did not).
    bool answered = false;
    // At least one port of the range was held by another program.
    bool engaged = false;
};
// Steps 1 and 2 of DialNumber: tries the ports of `range` in ascending order
// (open, discard waiting input, probe) and stops at the first that answers;
// a chosen port that opens is used even when it stays silent.
ModemChoice FindModem(SerialPort& serial, PortRange range, int probeMs = kProbeMs);

// Writes the dial command twice, directly one after the other; false when
// the port could not take it (it went away).
bool SendDialCommand(SerialPort& serial, const QString& number);
// Writes the hang-up and closes the port; a port that has gone is only
// closed.
void HangUpAndClose(SerialPort& serial);

// " Can't find a modem! ", or " The modem is engaged! " when a port was held.
QString ModemFailureText(bool engaged);

// The characters a number keeps for dialling: digits, the comma (a pause to
// the modem), "#" and "*".
inline constexpr char kDialableChars[] = "1234567890,#*";
// The number a Dial button hands to DialNumber: the text shown, trimmed of
// blanks, with only kDialableChars kept in their order. Blanks, brackets,
// dashes, dots, letters and a leading "+" go; a text with none of them gives
// "", which is dialled as it is.
QString DialableNumber(const QString& shown);
// True for one of kDialableChars.
bool IsDialableChar(QChar c);

} // namespace tw
