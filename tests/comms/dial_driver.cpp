// tw_dial_driver: DialNumber on the Linux services (serial port, dialogs,
// screen, sound, clock) against modems simulated in the same process, for
// the desktop test of the dialling window and for the measurements.
//
//   tw_dial_driver [--modems KIND,KIND,...] [--port N] [--number TEXT] [--window-ms MS]
//
// KIND is the device at COM 1, COM 2, ... in turn: ok, silent, split, garbage,
// held (answers, but another program holds it) or none (no device). --port is
// ModemPort (0 = auto-find). --window-ms shortens the dialling window's
// 15 seconds. Prints key=value lines: first_dial_ms (from the call to the
// first dial byte at a simulated modem), window_wall_ms and window_cpu_ms
// (the process's user + system time while the dialling window was open),
// idle_wall_ms and idle_cpu_ms (the same from a second after it opened),
// close_requested, title, label, message, and received_comN (the bytes each
// modem got, C-escaped).
#include "forms/comms/DiallingWindow.h"
#include "forms/comms/ModemCall.h"
#include "model/AppState.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/ModemSim.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

using namespace tw;
using tw::test::ModemSim;

namespace {

double CpuMs() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

void Say(const char* key, const QString& value) {
    std::printf("%s=%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

QString Escaped(const QByteArray& bytes) {
    QString out;
    for (char c : bytes) {
        if (c == '\r')
            out += QStringLiteral("\\r");
        else if (c == '\n')
            out += QStringLiteral("\\n");
        else if (c >= 0x20 && c < 0x7f)
            out += QLatin1Char(c);
        else
            out += QStringLiteral("\\x%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    }
    return out;
}

// The Linux message box and modal run, measured and reported.
class MeasuredDialogs : public LinuxDialogs {
  public:
    int windowMs = -1;
    bool messageBoxes = false;

    void message(const QString& text, const QString& title, MessageIcon icon) override {
        Say("message", text);
        if (messageBoxes) LinuxDialogs::message(text, title, icon);
    }
    int runModal(QDialog& form) override {
        auto* phone = qobject_cast<DiallingWindow*>(&form);
        if (phone) {
            Say("title", phone->windowTitle());
            Say("label", phone->Label1->text());
            if (windowMs >= 0)
                QTimer::singleShot(0, phone,
                                   [phone, ms = windowMs] { phone->closeTimer->start(ms); });
        }
        QElapsedTimer wall;
        wall.start();
        const double cpu = CpuMs();
        // From a second after it opened (shown and painted) to its close.
        double idleCpu = -1;
        qint64 idleFrom = 0;
        QTimer::singleShot(1000, &form, [&] {
            idleCpu = CpuMs();
            idleFrom = wall.elapsed();
        });
        const int result = LinuxDialogs::runModal(form);
        Say("window_cpu_ms", QString::number(CpuMs() - cpu, 'f', 1));
        Say("window_wall_ms", QString::number(wall.elapsed()));
        if (idleCpu >= 0) {
            Say("idle_cpu_ms", QString::number(CpuMs() - idleCpu, 'f', 1));
            Say("idle_wall_ms", QString::number(wall.elapsed() - idleFrom));
        }
        if (phone) Say("close_requested", phone->closeRequested ? "1" : "0");
        return result;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QCommandLineParser args;
    args.addOptions({{"modems", "devices at COM 1, 2, ...", "kinds", "ok"},
                     {"port", "ModemPort (0 = auto-find)", "n", "0"},
                     {"number", "the number to dial", "text", "5551234"},
                     {"window-ms", "the dialling window's time", "ms", "-1"},
                     {"message-boxes", "show the failure messages as boxes"}});
    args.process(qapp);

    QTemporaryDir tmp;
    if (!tmp.isValid()) return 2;
    const QString privateFolder = tmp.path() + '/';
    const QString ports = privateFolder + QStringLiteral("ports");
    QDir().mkpath(ports);
    const QStringList kinds = args.value("modems").split(',', Qt::SkipEmptyParts);
    std::vector<std::pair<int, std::unique_ptr<ModemSim>>> sims;
    for (int n = 1; n <= 16; ++n) {
        const QString kind = n <= kinds.size() ? kinds[n - 1] : QStringLiteral("none");
        if (kind == QLatin1String("none")) {
            // No device: never one of the machine's own ports.
            QFile::link(QStringLiteral("/nonexistent/ttyTW%1").arg(n),
                        ports + QStringLiteral("/com%1").arg(n));
            continue;
        }
        ModemSim::Answer answer = ModemSim::Answer::Ok;
        if (kind == QLatin1String("silent")) answer = ModemSim::Answer::Silent;
        if (kind == QLatin1String("split")) answer = ModemSim::Answer::Split;
        if (kind == QLatin1String("garbage")) answer = ModemSim::Answer::Garbage;
        auto sim = std::make_unique<ModemSim>(ports, n, answer);
        if (!sim->isValid()) return 2;
        if (kind == QLatin1String("held") && !sim->holdWithQtSerialPort()) return 2;
        sims.emplace_back(n, std::move(sim));
    }

    LinuxEnvironment env;
    MeasuredDialogs dialogs;
    dialogs.windowMs = args.value("window-ms").toInt();
    dialogs.messageBoxes = args.isSet("message-boxes");
    LinuxScreen screen;
    LinuxClock clock;
    LinuxLifecycle life;
    LinuxSound sound;
    LinuxSerial serial;
    LinuxProcesses processes;
    Services s;
    s.env = &env;
    s.dialogs = &dialogs;
    s.screen = &screen;
    s.clock = &clock;
    s.life = &life;
    s.sound = &sound;
    s.serial = &serial;
    s.processes = &processes;
    installServices(s);

    AppState& a = app();
    a.AppTitle = QStringLiteral(" Tarnwick Contacts");
    a.PrivateDataFolder = privateFolder;
    a.Settings.ModemPort = int16_t(args.value("port").toInt());
    serial.setPrivateDataFolder(privateFolder);

    QElapsedTimer sinceCall;
    qint64 firstDialNs = -1;
    for (auto& [n, sim] : sims) {
        ModemSim* m = sim.get();
        m->receivedHook = [m, &sinceCall, &firstDialNs] {
            if (firstDialNs < 0 && m->received().contains("ATDT"))
                firstDialNs = sinceCall.nsecsElapsed();
        };
    }

    const QString number = args.value("number");
    QTimer::singleShot(0, &qapp, [&] {
        sinceCall.start();
        DialNumber(number);
        Say("port_open_after", serial.isOpen() ? "1" : "0");
        QCoreApplication::quit();
    });
    QApplication::exec();

    if (firstDialNs >= 0)
        Say("first_dial_ms", QString::number(static_cast<double>(firstDialNs) / 1e6, 'f', 2));
    for (auto& [n, sim] : sims) {
        sim->waitForReceived("ATH\r", 200);
        Say(QStringLiteral("received_com%1").arg(n).toUtf8().constData(), Escaped(sim->received()));
    }
    installServices({});
    return 0;
}
