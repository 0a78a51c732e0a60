// tw_key_witness: "another application" for the desktop service tests.
//
//   tw_key_witness TITLE LOG [--hidden] [--grab KEYCODE]
//       A window titled TITLE. Appends to LOG, one line each:
//         ready <window id>   once the window is up (or shown and hidden again)
//         key <name>          every key press the window receives (e.g. "key F5")
//         show                when another copy asks it to show itself; it then
//                             shows itself and asks to be active
//         hook down|up        the key watch of --grab fired
//       --hidden   shows the window and hides it again, as a copy in the tray
//       --grab     holds the key (a Windows key code) with the program's key watch
//   tw_key_witness --probe
//       Uses every desktop service once and prints what they answer; for a
//       platform that is not X11.
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/X11Desktop.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace {

QString g_log;

void Log(const QString& line) {
    QFile f(g_log);
    if (!f.open(QIODevice::Append)) return;
    f.write(line.toUtf8() + '\n');
}

class WitnessWindow : public QWidget {
  protected:
    void keyPressEvent(QKeyEvent* e) override {
        Log(QStringLiteral("key ") + QKeySequence(e->key()).toString());
    }
};

int Probe() {
    tw::LinuxPlatform platform;
    tw::Services& s = tw::services();
    QWidget w;
    w.setWindowTitle(QStringLiteral("probe"));
    s.windows->setForeground(&w);
    s.windows->setTopmost(&w, true);
    s.windows->askToShowNormal(1);
    s.keys->sendFunctionKey(116);
    s.hook->setMode(2);
    s.hook->setKey(116);
    s.tray->add(QIcon(QPixmap(16, 16)), QStringLiteral("probe"));
    std::printf("find %llu foreground %llu\n",
                static_cast<unsigned long long>(s.windows->findByTitle(QStringLiteral("probe"))),
                static_cast<unsigned long long>(s.windows->foreground()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList args = QApplication::arguments().mid(1);
    if (args.value(0) == QLatin1String("--probe")) return Probe();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: tw_key_witness TITLE LOG [--hidden] [--grab KEYCODE]\n");
        return 2;
    }
    g_log = args[1];
    const bool hidden = args.contains(QStringLiteral("--hidden"));
    const qsizetype grabAt = args.indexOf(QStringLiteral("--grab"));

    tw::LinuxWindows windows;
    std::unique_ptr<tw::KeyboardHook> hook = tw::MakeLinuxKeyboardHook();
    WitnessWindow w;
    w.setWindowTitle(args[0]);
    w.resize(240, 120);
    windows.showRequested = [&] {
        Log(QStringLiteral("show"));
        windows.setForeground(&w);
    };
    if (grabAt >= 0) {
        hook->keyDownHook = [](bool&) { Log(QStringLiteral("hook down")); };
        hook->keyUpHook = [](bool&) { Log(QStringLiteral("hook up")); };
        hook->setMode(2);
        hook->setKey(args.value(grabAt + 1).toInt());
    }
    w.show();
    // Ready once the window manager has mapped the window (and, for a
    // hidden copy, once it is unmapped again).
    QTimer ready;
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (!w.windowHandle() || !w.windowHandle()->isExposed()) return;
        ready.stop();
        if (hidden) w.hide();
        Log(QStringLiteral("ready %1").arg(w.winId()));
    });
    ready.start(10);
    return QApplication::exec();
}
