// Numbers handed to the running copy: `tarnwick-contacts tel:...` (from a
// browser's link or a terminal) or `--dial NUMBER` reaches the copy that runs
// already, through a local socket in the user's private data folder (closed
// to other users), and that copy dials it as its Dial buttons do.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace tw {

// The socket's path for a private data folder.
QString DialSocketPath(const QString& privateFolder);

// Hands the dialable number to a running copy; true when one took it.
bool SendDialRequest(const QString& privateFolder, const QString& dialable);

// The running copy's end: takes numbers and dials them through DialNumber,
// one line "DIAL <digits>" per connection. What arrives is checked again:
// only the characters a modem may dial, and no more than a number needs.
class DialRequests : public QObject {
    Q_OBJECT
  public:
    explicit DialRequests(const QString& privateFolder, QObject* parent = nullptr);
    bool listening() const;
    // The dialling itself; DialNumber unless a test puts something else here.
    std::function<void(const QString&)> dial;

  private:
    void takeConnection();
    QLocalServer* server_ = nullptr;
};

} // namespace tw
