// Tarnwick Contacts: a telephone and address book with a modem dialler.
#include "app/StartUp.h"
#include "forms/main/Edit.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
    // The tray, the activation key and finding the other copy work through
    // X11: under a Wayland session the program runs on its XWayland server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick Contacts"));
    // The forms were laid out for an 8-point sans serif: captions fit their
    // controls at that size.
    QApplication::setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    // The program lives on in the tray when its window is closed.
    QApplication::setQuitOnLastWindowClosed(false);
    tw::LinuxPlatform platform;
    std::unique_ptr<tw::Edit> window = tw::Main();
    return QApplication::exec();
}
