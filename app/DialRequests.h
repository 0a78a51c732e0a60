// Numbers handed to the running copy: `tarnwick-contacts tel:...` (from a
// browser's link or a terminal) or `--dial NUMBER` reaches the copy that runs
// already, through a local socket closed to other users, and that copy dials
// it as its Dial buttons do.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;
class QTimer;

namespace tw {

// The socket's path for a private data folder: in $XDG_RUNTIME_DIR when it is
// the user's own, else in the private data folder itself, else in a folder of
// the user's own under /tmp; always short enough for a local socket, whatever
// the length of the data folder's path. Empty when there is no such place.
QString DialSocketPath(const QString& privateFolder);

// The longest request line, its line end included.
inline constexpr qsizetype kMaxDialRequestLine = 256;

enum class HandOver {
    Taken,    // the running copy took the number
    Refused,  // the running copy refused it
    NoCopy,   // no copy listens on the socket
    NoAnswer, // a copy is there but did not take the number
};

// Hands the dialable number, with the tel: URI of the number as given (for a
// phone program, when the modem is missing), to a running copy: one line
// "DIAL <dialable> <uri>". `why` says what went wrong.
HandOver SendDialRequest(const QString& privateFolder, const QString& dialable, const QString& uri,
                         QString* why = nullptr);

// The running copy's end: takes numbers and dials them through DialNumber,
// one line "DIAL <dialable>[ <tel: URI>]" per connection. What arrives is
// checked again: only the characters a modem may dial, no more than a number
// needs, a URI exactly as TelUriToHandOver writes it, and not one byte beyond
// kMaxDialRequestLine. It keeps listening: a server that the system closed
// (out of file handles) or whose socket was removed listens again, and no
// more than a few connections are open at a time.
class DialRequests : public QObject {
    Q_OBJECT
  public:
    explicit DialRequests(const QString& privateFolder, QObject* parent = nullptr);
    bool listening() const;
    // The dialling itself; DialNumber unless a test puts something else here.
    std::function<void(const QString& number, const QString& given)> dial;

  private:
    bool listen();
    void watch();
    void takeConnection();
    QLocalServer* server_ = nullptr;
    QTimer* watch_ = nullptr;
    QString path_;
    int open_ = 0;
    bool warned_ = false;
};

} // namespace tw
