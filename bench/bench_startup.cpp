// Start-up to the board shown: runs the program's start-up with the Linux
// services and ends as soon as the main window is exposed.
#include "app/StartUp.h"
#include "forms/main/MainWindow.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

#include "QuitOnFirstPaint.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("MS Sans Serif"), 8)); // as the program does
    tw::LinuxPlatform platform;
    std::unique_ptr<tw::MainWindow> window = tw::Main();
    QuitOnFirstPaint quit(window.get());
    // A later start waits hidden: nothing to paint, the board is loaded.
    if (!window->isVisible()) QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    return QApplication::exec();
}
