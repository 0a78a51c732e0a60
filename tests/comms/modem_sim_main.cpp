// tw_modem_sim: the modem simulator as a program of its own, for the desktop
// tests that dial from the real program.
//
//   tw_modem_sim PORTS_FOLDER RECEIVED_FILE
//
// Makes a modem that answers "OK" to every command on a pseudo-terminal,
// links it as PORTS_FOLDER/com1, prints "ready" once the link is there, and
// keeps RECEIVED_FILE holding every byte it has received (replaced whole at
// each arrival, so a reader never sees half of it). Ends, removing the link,
// when its standard input is closed.
#include "support/ModemSim.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

using tw::test::ModemSim;

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tw_modem_sim PORTS_FOLDER RECEIVED_FILE\n");
        return 2;
    }
    const QString received = QFile::decodeName(argv[2]);
    ModemSim sim(QFile::decodeName(argv[1]), 1);
    if (!sim.isValid()) return 1;
    sim.receivedHook = [&sim, &received] {
        QSaveFile f(received);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(sim.received());
            f.commit();
        }
    };

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &qapp, [&input] {
        char buf[64];
        if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
