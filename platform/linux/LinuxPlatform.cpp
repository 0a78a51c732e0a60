/*
 * Implements the Linux environment, dialogs, screen, clock, process, tel-handler and lifecycle
 * services, and the two holders that install them. Install locations are worked out once by
 * Places() and shared by the environment queries and the printer module folder. LinuxPlatform
 * installs the full desktop set. LinuxConsolePlatform installs only the environment, console
 * messages, clock, lifecycle and keyring. Both install an empty set in their destructors.
 */
#include "platform/linux/LinuxPlatform.h"

#include "platform/linux/InstallPlaces.h"
#include "platform/linux/UserDataFolder.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

double TwipsPerPixel(qreal dpi) {
    // 1440 twips make an inch, so 96 dpi gives 1440 / 96 = 15 twips per pixel; a dpi of zero or
    // below falls back to that same 15.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

QScreen* PrimaryScreen() {
    return QGuiApplication::primaryScreen();
}

} // namespace

QString LinuxEnvironment::programFolder() const {
    return QCoreApplication::applicationDirPath();
}

QString LinuxEnvironment::systemConfigFolder() const {
    return QStringLiteral("/etc/");
}

namespace {

// Where the installed program's parts are; nothing when it runs from a build
// tree.
const InstallPlaces& Places() {
    // As a function-local static, it is computed on the first call and kept for the rest of the
    // run.
    static const InstallPlaces places = FindInstallPlaces(QCoreApplication::applicationDirPath());
    return places;
}

} // namespace

QString LinuxEnvironment::sharedDataFolder() const {
    return Places().sharedDataFolder;
}

QString LinuxEnvironment::launcherFolder() const {
    // programFolder() has no trailing slash, so one is added to match the installed form, which
    // ends in "/".
    return Places().installed ? Places().launcherFolder : programFolder() + QLatin1Char('/');
}

QString LinuxEnvironment::userAppDataFolder() const {
    const QString folder = LinuxUserDataFolder();
    if (folder.isEmpty()) return QStringLiteral("<bad>");
    // The user's data folder may not exist yet in a new account; it is
    // created private to the user, as the desktop's base-directory rules ask.
    if (!QFileInfo(folder).isDir()) {
        // A umask of 077 makes the folders mkpath creates mode 700; the previous mask is put back
        // at once.
        const mode_t old = ::umask(077);
        QDir().mkpath(folder);
        ::umask(old);
    }
    return folder;
}

QString LinuxEnvironment::homesFolder() const {
    return QStringLiteral("/home/");
}

QString LinuxEnvironment::userName() const {
    const passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

OsVersion LinuxEnvironment::osVersion() const {
    return {5, 1};
}

bool LinuxEnvironment::mayWriteSystemFolder() const {
    // AT_EACCESS checks with the effective ids, the same user that userName() reports.
    const QByteArray folder = Places().installed ? QFile::encodeName(Places().sharedDataFolder)
                                                 : QByteArrayLiteral("/etc");
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) == 0;
}

void LinuxEnvironment::setNormalAttributes(const QString& path) const {
    MakeOwnFileWritable(path);
}

void LinuxDialogs::message(const QString& text, const QString& title, MessageIcon icon) {
    QMessageBox box;
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case MessageIcon::None:
        break;
    case MessageIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case MessageIcon::Exclamation:
        box.setIcon(QMessageBox::Warning);
        break;
    case MessageIcon::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

int LinuxDialogs::runModal(QDialog& form) {
    return form.exec();
}

int LinuxDialogs::popupMenu(const QStringList& items, const QList<bool>& enabled) {
    QMenu menu;
    for (qsizetype i = 0; i < items.size(); ++i)
        menu.addAction(items[i])->setEnabled(enabled.value(i, true));
    QAction* chosen = menu.exec(QCursor::pos());
    // Each item adds exactly one action, so the action's index is the item's index; a dismissed
    // menu gives -1.
    return chosen ? int(menu.actions().indexOf(chosen)) : -1;
}

void ConsoleDialogs::message(const QString& text, const QString& /*title*/, MessageIcon /*icon*/) {
    // A box's text, its line breaks and padding made into one line.
    QStringList parts;
    // CRLF becomes LF first, so no stray CR survives the split; for example, "Saved.\r\n\r\n  Done
    // " prints as "Saved. Done".
    for (const QString& line : QString(text)
                                   .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                   .split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) parts << t;
    }
    std::fprintf(stderr, "tarnwick-contacts: %s\n",
                 parts.join(QLatin1Char(' ')).toUtf8().constData());
}

int ConsoleDialogs::runModal(QDialog& /*form*/) {
    // With no window to show, the form is never run, and 0 is returned.
    return 0;
}

int ConsoleDialogs::popupMenu(const QStringList& /*items*/, const QList<bool>& /*enabled*/) {
    return -1;
}

double LinuxScreen::twipsPerPixelX() const {
    QScreen* s = PrimaryScreen();
    // With no primary screen, 96 dpi is assumed, which gives 15 twips per pixel.
    return TwipsPerPixel(s ? s->logicalDotsPerInchX() : 96);
}

double LinuxScreen::twipsPerPixelY() const {
    QScreen* s = PrimaryScreen();
    return TwipsPerPixel(s ? s->logicalDotsPerInchY() : 96);
}

int LinuxScreen::widthTwips() const {
    QScreen* s = PrimaryScreen();
    // For example, 1920 px at 96 dpi gives 1920 × 15 = 28800 twips.
    return s ? qRound(s->geometry().width() * twipsPerPixelX()) : 0;
}

int LinuxScreen::heightTwips() const {
    QScreen* s = PrimaryScreen();
    return s ? qRound(s->geometry().height() * twipsPerPixelY()) : 0;
}

int LinuxScreen::captionHeightTwips() const {
    // The window manager draws the caption; the style's title-bar height with
    // a frame border above and below is what a captioned window loses.
    QStyle* style = QApplication::style();
    const int px = style->pixelMetric(QStyle::PM_TitleBarHeight) +
                   2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return qRound(px * twipsPerPixelY());
}

QDateTime LinuxClock::now() const {
    return QDateTime::currentDateTime();
}

qint64 LinuxClock::tickMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool LinuxProcesses::startDetached(const QString& program, const QStringList& args) {
    return QProcess::startDetached(program, args);
}

bool LinuxTelHandler::available() {
    // xdg-mime may take a while (it may start a shell and read the desktop's
    // files): the window goes on meanwhile, as in the dialler's other waits.
    QProcess query;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&query, &QProcess::finished, &loop, &QEventLoop::quit);
    // If xdg-mime cannot be started, the loop ends at once instead of waiting for the timer.
    QObject::connect(&query, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) loop.quit();
    });
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/tel")});
    // A start that fails immediately leaves the process NotRunning, so the wait is skipped.
    if (query.state() != QProcess::NotRunning) {
        timer.start(kTelQueryMs);
        loop.exec();
    }
    // A process still running here means the timer fired; it is killed and given up to a second to
    // end, and this counts as no handler.
    if (query.state() != QProcess::NotRunning) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) return false;
    const QString handler = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    // This program's own desktop entry counts as no handler, so a tel link is never handed back to
    // itself.
    return !handler.isEmpty() && handler != QLatin1String("tarnwick-contacts.desktop");
}

bool LinuxTelHandler::open(const QString& telLink) {
    // One argument, no shell: the link cannot become a command.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {telLink});
}

void LinuxLifecycle::endProgram(int code) {
    // _exit skips atexit handlers and static destructors, so buffered C streams are flushed by
    // hand first.
    std::fflush(nullptr);
    ::_exit(code);
}

namespace {

// Where the printer module is: the install's module folder, or beside the
// program in a build tree.
QString PrintModuleFolder() {
    return Places().installed ? Places().moduleFolder
                              : QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

} // namespace

LinuxPlatform::LinuxPlatform() : hook_(MakeLinuxKeyboardHook()), printer_(PrintModuleFolder()) {
    // The printer, tel handler and keyring are not in this list; they are set through services()
    // after the install.
    installServices({&env_, &dialogs_, &screen_, &clock_, &life_, hook_.get(), &windows_, &pointer_,
                     &keys_, &tray_, &sound_, &serial_, &processes_});
    services().printer = &printer_;
    services().tel = &tel_;
    services().keyring = &keyring_;
}

LinuxPlatform::~LinuxPlatform() {
    // This runs before the members are destroyed, so an empty set is installed while the services
    // still exist.
    installServices({});
}

LinuxConsolePlatform::LinuxConsolePlatform() {
    // Only five services are filled in, since a console run needs no window system.
    Services s;
    s.env = &env_;
    s.dialogs = &dialogs_;
    s.clock = &clock_;
    s.life = &life_;
    s.keyring = &keyring_;
    installServices(s);
}

LinuxConsolePlatform::~LinuxConsolePlatform() {
    installServices({});
}

} // namespace tw
