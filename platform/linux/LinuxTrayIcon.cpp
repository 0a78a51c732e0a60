#include "platform/linux/LinuxTrayIcon.h"

#include "platform/linux/X11Desktop.h"

#include <QSystemTrayIcon>

namespace tw {

namespace {

constexpr int kLeftButtonUp = 514;
constexpr int kRightButtonUp = 517;

bool g_saidNoTray = false;

} // namespace

LinuxTrayIcon::LinuxTrayIcon() = default;

LinuxTrayIcon::~LinuxTrayIcon() = default;

void LinuxTrayIcon::add(const QIcon& icon, const QString& tip) {
    if (!icon_) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        // Queued: the handler pops up menus and shows windows, which is
        // better done outside the icon's own mouse handling.
        QObject::connect(
            icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
            [this](QSystemTrayIcon::ActivationReason reason) {
                switch (reason) {
                case QSystemTrayIcon::Trigger:
                case QSystemTrayIcon::DoubleClick: // the second of two quick left clicks
                    if (event) event(kLeftButtonUp);
                    break;
                case QSystemTrayIcon::Context:
                    if (event) event(kRightButtonUp);
                    break;
                default:
                    break;
                }
            },
            Qt::QueuedConnection);
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        x11::SayOnce(g_saidNoTray, "no notification area on this desktop: the tray icon is "
                                   "not shown");
    icon_->setIcon(icon);
    icon_->setToolTip(tip);
    icon_->show();
}

void LinuxTrayIcon::remove() {
    if (icon_) icon_->hide();
}

bool LinuxTrayIcon::isShown() const {
    return icon_ && icon_->isVisible();
}

void LinuxTrayIcon::setToolTip(const QString& tip) {
    if (icon_) icon_->setToolTip(tip);
}

void LinuxTrayIcon::showMessage(const QString& title, const QString& text) {
    // Without a shown icon there is nothing to show it by; the tooltip still
    // tells once the icon is back.
    if (icon_ && icon_->isVisible()) icon_->showMessage(title, text, QSystemTrayIcon::Warning);
}

} // namespace tw
