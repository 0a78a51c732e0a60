#include "rules/ModemProtocol.h"

#include <cstring>

#include "model/Cp1252.h"

#include <QDeadlineTimer>
#include <algorithm>

namespace tw {

namespace {

// The end of a reply is all the probe needs to find an "OK" that arrives in
// pieces; a device that pours out bytes does not make it grow without end.
constexpr qsizetype kReplyKept = 256;

} // namespace

PortRange DialPortRange(int modemPort) {
    if (modemPort >= 1 && modemPort <= 7) return {modemPort, modemPort};
    return {1, 16};
}

QByteArray ModemResetCommand() {
    return QByteArrayLiteral("ATV1Q0Z0\r\n");
}

QByteArray DialCommand(const QString& number) {
    return QByteArrayLiteral("ATDT") + EncodeCp1252(number) + QByteArrayLiteral(";\r\n");
}

QByteArray HangUpCommand() {
    return QByteArrayLiteral("ATH\r");
}

bool ReplyHoldsOk(const QByteArray& reply) {
    return reply.contains("OK");
}

ProbeResult ProbeModem(SerialPort& serial, int probeMs) {
    if (!serial.write(ModemResetCommand())) {
        serial.close();
        return ProbeResult::Failed;
    }
    const QDeadlineTimer deadline(std::max(probeMs, 0));
    QByteArray reply;
    // Each wait sleeps until bytes come, the port goes or the time is up; the
    // reply is collected across reads, so "O" then "K" is an "OK".
    while (serial.waitForInput(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
        reply += serial.readAll();
        if (ReplyHoldsOk(reply)) return ProbeResult::Answered;
        if (reply.size() > kReplyKept) reply.remove(0, reply.size() - kReplyKept);
        if (deadline.hasExpired()) break;
    }
    if (serial.vanished() || !serial.isOpen()) {
        serial.close();
        return ProbeResult::Failed;
    }
    return ProbeResult::Silent;
}

ModemChoice FindModem(SerialPort& serial, PortRange range, int probeMs) {
    ModemChoice choice;
    for (int p = range.first; p <= range.last; ++p) {
        serial.close();
        serial.selectPort(p);
        const SerialPort::OpenResult opened = serial.open();
        if (opened == SerialPort::OpenResult::Engaged) {
            choice.engaged = true;
            continue;
        }
        if (opened != SerialPort::OpenResult::Ok) continue;
        serial.clearInput();
        const ProbeResult probe = ProbeModem(serial, probeMs);
        if (probe == ProbeResult::Answered) {
            choice.port = p;
            choice.answered = true;
            return choice;
        }
        if (probe == ProbeResult::Silent && range.chosen()) {
            choice.port = p;
            return choice;
        }
    }
    serial.close();
    return choice;
}

bool SendDialCommand(SerialPort& serial, const QString& number) {
    const QByteArray command = DialCommand(number);
    return serial.write(command) && serial.write(command);
}

void HangUpAndClose(SerialPort& serial) {
    if (serial.isOpen()) serial.write(HangUpCommand());
    serial.close();
}

QString ModemFailureText(bool engaged) {
    return engaged ? QStringLiteral(" The modem is engaged! ")
                   : QStringLiteral(" Can't find a modem! ");
}

bool IsDialableChar(QChar c) {
    return c.unicode() < 128 && c.unicode() != 0 &&
           std::strchr(kDialableChars, char(c.unicode())) != nullptr;
}

QString DialableNumber(const QString& shown) {
    // Blanks are never kept, so the trimming comes with the filter.
    const QLatin1String dialable(kDialableChars);
    QString kept;
    for (const QChar c : shown)
        if (dialable.contains(c)) kept += c;
    return kept;
}

} // namespace tw
