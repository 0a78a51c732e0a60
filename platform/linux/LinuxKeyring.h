// The desktop's keyring through QtKeychain: the Secret Service (GNOME
// Keyring, KeePassXC...) or KWallet, whichever the desktop runs.
#pragma once

#include "platform/Platform.h"

namespace tw {

// The service the program's secrets are filed under.
inline constexpr const char kKeyringService[] = "tarnwick-contacts";

// Each call starts a QtKeychain job and waits for it in an event loop of its
// own, so it works before the program's event loop runs and on a worker
// thread (a QCoreApplication must exist). A store that does not answer within
// the timeout counts as a failure; its job cleans up after itself when it
// ends later. Nothing is ever written to a file instead: QtKeychain's
// plain-text fallback stays off.
class LinuxKeyring : public Keyring {
  public:
    // The keyring may ask the user to unlock it first: the default leaves
    // time for that.
    explicit LinuxKeyring(int timeoutMs = 60000) : timeoutMs_(timeoutMs) {}

    bool store(const QString& account, const QString& secret, QString* error) override;
    std::optional<QString> read(const QString& account, QString* error) override;
    bool remove(const QString& account, QString* error) override;

  private:
    int timeoutMs_;
};

} // namespace tw
