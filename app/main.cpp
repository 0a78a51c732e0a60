// Tarnwick Contacts: a telephone and address book with a modem dialler.
#include "app/StartUp.h"
#include "forms/main/Edit.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QFont>
#include <cstdio>
#include <string_view>

namespace {

// --help and --version, answered before any window system is needed; true
// when the program should end after printing.
bool AnswerOptions(int argc, char** argv, int& code) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("Usage: tarnwick-contacts [--help | --version]\n\n"
                        "Telephone and address book with a modem dialler. The program waits in\n"
                        "the tray; starting it again brings the running copy forward.\n");
            code = 0;
            return true;
        }
        if (arg == "--version") {
            std::printf("Tarnwick Contacts %s\n", TW_VERSION);
            code = 0;
            return true;
        }
        std::fprintf(stderr, "tarnwick-contacts: unknown option %s (see --help)\n", argv[i]);
        code = 2;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (int code = 0; AnswerOptions(argc, argv, code)) return code;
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
