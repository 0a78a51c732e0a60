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

#include <QWindow>

namespace tw {

void CheckSingleInstance() {
    const QDateTime now = services().clock->now();
    const QString caption = CaptionFor(FormatClock(now));
    if (Windows* win = services().windows) {
        WindowId other = win->findByTitle(caption);
        if (other == 0) other = win->findByTitle(EarlierCaption(now));
        if (other != 0) {
            win->askToShowNormal(other);
            EndProgram(0);
        }
    }
    app().InitialCaption = caption;
}

namespace {

// Puts a window's outer corner, frame included, at px (pixels): the place the
// desktop shows and the clock saves. Given before the window exists, the
// place is taken as the frame's once the window manager frames it.
void PlaceFrameAt(QWidget& w, const QPoint& px) {
    if (QWindow* handle = w.windowHandle())
        handle->setFramePosition(px);
    else
        w.move(px);
}

} // namespace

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
    // The stored place is the outer frame's corner, as the clock saves it:
    // given before the window exists, it is taken as the frame's.
    PlaceFrameAt(*window, QPoint(PxX(a.Settings.WindowLeft), PxY(a.Settings.WindowTop)));
    window->Form_Load();
    SelectDataFolder();

    a.CaptionHeight = screen.captionHeightTwips();

    window->ShowHelpPanel(a.Settings.HelpOff != 1);

    if (screen.twipsPerPixelX() == 15) window->AdjustForSmallFonts();

    if (TrayIcon* tray = services().tray) tray->add(AppIcon(), QStringLiteral("Dialer"));

    if (a.DialogValue == 1) {
        const QSize outer = window->outerSizeTwips();
        const int top = (screen.heightTwips() - outer.height()) / 2;
        const int left = (screen.widthTwips() - outer.width()) / 2;
        PlaceFrameAt(*window, QPoint(PxX(left), PxY(top)));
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
