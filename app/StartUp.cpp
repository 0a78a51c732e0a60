#include "app/StartUp.h"

#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "forms/main/Edit.h"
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

std::unique_ptr<Edit> Main() {
    AppState& a = app();
    const Screen& screen = *services().screen;

    a.AppTitle = QStringLiteral(" Tarnwick Contacts");
    CheckSingleInstance();
    ResolveFolders();
    // Links in its "ports" folder may name the device of a COM number.
    if (SerialPort* serial = services().serial) serial->setPrivateDataFolder(a.PrivateDataFolder);
    if (!VersionGateAllowsStart()) EndProgram(0);
    LoadSettings();

    a.IsAdministrator = AdministratorProbe();
    if (SharedDataFolderMissing())
        services().dialogs->message(SharedDataMissingText(), a.AppTitle, MessageIcon::Exclamation);
    if (!a.IsAdministrator) {
        a.Settings.DataLocation = 0;
        SaveSettings();
    }

    a.ContactClip.Name = BlankField();

    auto window = std::make_unique<Edit>();
    window->Form_Load();
    SelectDataFolder();

    a.CaptionHeight = screen.captionHeightTwips();

    window->ShowHelpPanel(a.Settings.HelpOff != 1);

    if (screen.twipsPerPixelX() == 15) window->AdjustForSmallFonts();

    window->move(PxX(a.Settings.WindowLeft), PxY(a.Settings.WindowTop));

    if (TrayIcon* tray = services().tray) tray->add(AppIcon(), QStringLiteral("Dialer"));

    if (a.DialogValue == 1) {
        const QSize outer = window->outerSizeTwips();
        const int top = (screen.heightTwips() - outer.height()) / 2;
        const int left = (screen.widthTwips() - outer.width()) / 2;
        window->move(PxX(left), PxY(top));
        a.DialogValue = 0;
        window->setMinimizedToTray(false);
        window->show();
    } else {
        // Minimised means hidden, with only the tray icon left.
        a.DialogValue = 0;
        window->Minimize();
    }

    ConfigureHook(*services().hook, a.Settings.FunctionKey);
    window->Timer1.start();
    return window;
}

} // namespace tw
