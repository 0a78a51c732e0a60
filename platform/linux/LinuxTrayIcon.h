// The icon in the notification area, through QSystemTrayIcon (an XEmbed
// tray such as trayer or a panel's, or a StatusNotifier host over D-Bus).
#pragma once

#include "platform/Platform.h"

#include <memory>

class QSystemTrayIcon;

namespace tw {

// A left click arrives as 514 and a right click as 517. Qt reports the
// button when it goes down; the codes follow in the next turn of the event
// loop. No context menu is set on the icon: the program pops up its own.
class LinuxTrayIcon : public TrayIcon {
  public:
    LinuxTrayIcon();
    ~LinuxTrayIcon() override;

    void add(const QIcon& icon, const QString& tip) override;
    void remove() override;
    bool isShown() const override;
    void setToolTip(const QString& tip) override;
    void showMessage(const QString& title, const QString& text) override;

  private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};

} // namespace tw
