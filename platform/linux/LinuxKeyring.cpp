/*
 * Implements store, read and remove over QtKeychain jobs, each driven to its end by Finish in a
 * nested event loop bounded by the timeout. When a job ends, the method reads its error, reports
 * any message through Say and deletes the job. When the wait runs out, the job is left to delete
 * itself and the caller gets the no-answer text.
 */
#include "platform/linux/LinuxKeyring.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace tw {

namespace {

// Starts `job` and waits until it ends or `timeoutMs` pass. True when it
// ended: the caller then owns it. Otherwise the job deletes itself when it
// ends, whenever that is.
bool Finish(QKeychain::Job* job, int timeoutMs) {
    // With auto-delete off, the job outlives its finished signal, so its error and data can still
    // be read.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    bool ended = false;
    {
        QEventLoop loop;
        // Because the loop is the context of this connection, a finished signal that comes after
        // Finish has returned is dropped with the loop and never touches the gone `ended`.
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
            ended = true;
            loop.quit();
        });
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        job->start();
        loop.exec();
    }
    if (!ended) job->setAutoDelete(true);
    return ended;
}

QString NoAnswer(int timeoutMs) {
    // Integer division: 60000 ms reads "60 seconds", and 1500 ms reads "1 seconds".
    return QStringLiteral("the keyring did not answer within %1 seconds").arg(timeoutMs / 1000);
}

void Say(QString* error, const QString& why) {
    if (error) *error = why;
}

} // namespace

bool LinuxKeyring::store(const QString& account, const QString& secret, QString* error) {
    auto* job = new QKeychain::WritePasswordJob(QLatin1String(kKeyringService));
    job->setKey(account);
    job->setTextData(secret);
    if (!Finish(job, timeoutMs_)) {
        Say(error, NoAnswer(timeoutMs_));
        return false;
    }
    const bool ok = job->error() == QKeychain::NoError;
    if (!ok) Say(error, job->errorString());
    delete job;
    return ok;
}

std::optional<QString> LinuxKeyring::read(const QString& account, QString* error) {
    // The error is cleared first, so a missing entry gives nullopt with an empty error, while a
    // failure gives nullopt with a message.
    Say(error, {});
    auto* job = new QKeychain::ReadPasswordJob(QLatin1String(kKeyringService));
    job->setKey(account);
    if (!Finish(job, timeoutMs_)) {
        Say(error, NoAnswer(timeoutMs_));
        return std::nullopt;
    }
    std::optional<QString> secret;
    if (job->error() == QKeychain::NoError)
        secret = job->textData();
    else if (job->error() != QKeychain::EntryNotFound)
        Say(error, job->errorString());
    delete job;
    return secret;
}

bool LinuxKeyring::remove(const QString& account, QString* error) {
    auto* job = new QKeychain::DeletePasswordJob(QLatin1String(kKeyringService));
    job->setKey(account);
    if (!Finish(job, timeoutMs_)) {
        Say(error, NoAnswer(timeoutMs_));
        return false;
    }
    // A missing entry counts as removed, since there is nothing left to delete.
    const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    if (!ok) Say(error, job->errorString());
    delete job;
    return ok;
}

} // namespace tw
