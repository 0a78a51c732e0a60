// Tarnwick Contacts: a telephone and address book with a modem dialler.
#include "forms/main/Edit.h"
#include "platform/linux/LinuxPlatform.h"
#include "startup/StartUp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick Contacts"));
    // The program lives on in the tray when its window is closed.
    QApplication::setQuitOnLastWindowClosed(false);
    tw::LinuxPlatform platform;
    std::unique_ptr<tw::Edit> window = tw::Main();
    return QApplication::exec();
}
