#include "app/StartUp.h"

#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "forms/main/Activation.h"
#include "forms/main/MainWindow.h"
#include "model/AppState.h"
#include "platform/Platform.h"
#include "rules/ClockText.h"
#include "rules/HookControl.h"
#include "storage/BoardLoad.h"
#include "storage/Folders.h"
#include "storage/Settings.h"

namespace tw {

namespace {

// The main window of another copy, found by its clock caption; 0 when none.
WindowId OtherCopy(const QDateTime& now) {
    Windows* win = services().windows;
    if (!win) return 0;
    const WindowId other = win->findByTitle(CaptionFor(FormatClock(now)));
    return other != 0 ? other : win->findByTitle(EarlierCaption(now));
}

} // namespace

bool OtherCopyRuns() {
    if (app().AppTitle.isEmpty()) app().AppTitle = QStringLiteral(" Tarnwick Contacts");
    return OtherCopy(services().clock->now()) != 0;
}

void CheckSingleInstance() {
    const QDateTime now = services().clock->now();
    if (const WindowId other = OtherCopy(now)) {
        services().windows->askToShowNormal(other);
        EndProgram(0);
    }
    app().InitialCaption = CaptionFor(FormatClock(now));
}

std::unique_ptr<MainWindow> Main() {
    AppState& a = app();
    const Screen& screen = *services().screen;

    a.AppTitle = QStringLiteral(" Tarnwick Contacts");
    CheckSingleInstance();
    ResolveFolders();
    // Links in its "ports" folder may name the device of a COM number.
    if (SerialPort* serial = services().serial) serial->setPrivateDataFolder(a.PrivateDataFolder);
    if (!VersionGateAllowsStartOrExit()) EndProgram(0);
    const bool firstStart = LoadSettingsOrExit().firstStart;

    a.IsAdministrator = AdministratorProbe();
    if (SharedDataFolderMissing())
        services().dialogs->message(SharedDataMissingText(), a.AppTitle, MessageIcon::Exclamation);
    if (!a.IsAdministrator) {
        a.Settings.DataLocation = 0;
        SaveSettingsOrExit();
    }

    a.ContactClip.Name = BlankField();

    auto window = std::make_unique<MainWindow>();
    // Until the first start's window shows, Minimize and Restore leave it be.
    window->setFirstStartPending(firstStart);
    // The window's place is its outer frame's corner, as the clock saves it:
    // the stored place, or the centre of the screen on the first start. A
    // place given before the window exists is taken as the frame's, also
    // before the window manager has framed it; given later, it would place
    // the inside and the frame would stand a caption higher.
    const auto centre = [&screen, &window] {
        const QSize outer = window->outerSizeTwips();
        return QPoint(PxX((screen.widthTwips() - outer.width()) / 2),
                      PxY((screen.heightTwips() - outer.height()) / 2));
    };
    window->move(firstStart ? centre()
                            : QPoint(PxX(a.Settings.WindowLeft), PxY(a.Settings.WindowTop)));
    window->prepare();
    SelectDataFolderOrExit();

    a.CaptionHeight = screen.captionHeightTwips();

    window->showHelpPanel(a.Settings.HelpOff != 1);

    if (screen.twipsPerPixelX() == 15) window->adjustForSmallFonts();

    if (TrayIcon* tray = services().tray) tray->add(AppIcon(), window->trayTip());

    window->setFirstStartPending(false);
    if (firstStart) {
        // Where the frame is known already, the whole window is centred.
        if (window->frameGeometry() != window->geometry()) window->move(centre());
        window->setMinimizedToTray(false);
        window->show();
    } else {
        // Minimised means hidden, with only the tray icon left.
        window->minimizeToTray();
    }

    ConfigureHook(*services().hook, a.Settings.FunctionKey);
    window->activation().startClock();
    return window;
}

} // namespace tw
