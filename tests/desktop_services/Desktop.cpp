/*
 * Runs the X command-line tools through QProcess with a five-second limit and turns a hang or a
 * non-zero exit into a failure of the running gtest test, while still returning whatever output
 * there was. Geometry and MapState pick lines out of xwininfo's report, and WmState returns
 * xprop's answer as printed. Witness starts tw_key_witness from this test binary's folder, with a
 * log file in its own temporary folder. Its constructor blocks until the log holds a ready line
 * carrying the window id, and log() rereads the whole file on each call. end() is what the
 * destructor runs and may be called earlier; activate() needs the id from a successful start.
 */
#include "Desktop.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace tw::desktop {

QString Tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    const bool finished = p.waitForFinished(5000);
    // A hang or a failing exit only records a test failure, so the caller still gets the output
    // read so far.
    EXPECT_TRUE(finished) << program.toStdString() << " " << args.join(' ').toStdString()
                          << " did not finish";
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << " " << args.join(' ').toStdString()
                               << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString Xdotool(const QStringList& args) {
    return Tool(QStringLiteral("xdotool"), args);
}

bool WaitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 5000);
}

QString UniqueTitle(const char* what) {
    // Counts calls within this process; with the pid added, titles stay distinct across witness
    // windows and across test binaries running at once.
    static int n = 0;
    return QStringLiteral("tw %1 %2-%3")
        .arg(QLatin1String(what))
        .arg(QCoreApplication::applicationPid())
        .arg(++n);
}

QString WmState(WindowId window) {
    return Tool(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
}

namespace {

QString WindowInfo(WindowId window) {
    return Tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
}

} // namespace

QString Geometry(WindowId window) {
    QStringList keep;
    for (const QString& line : WindowInfo(window).split('\n')) {
        // xwininfo indents its report, so lines are trimmed before they are matched.
        const QString l = line.trimmed();
        if (l.startsWith(QLatin1String("Absolute upper-left")) ||
            l.startsWith(QLatin1String("Width:")) || l.startsWith(QLatin1String("Height:")))
            keep << l;
    }
    return keep.join(QStringLiteral("; "));
}

QString MapState(WindowId window) {
    static const QRegularExpression re(QStringLiteral("Map State: (\\w+)"));
    // captured(1) is empty when xwininfo printed no map state line.
    return re.match(WindowInfo(window)).captured(1);
}

Witness::Witness(const QString& title, const QStringList& options) : title_(title) {
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/tw_key_witness");
    const QString logPath = dir_.filePath(QStringLiteral("log"));
    QFile(logPath).open(QIODevice::WriteOnly);
    process_ = std::make_unique<QProcess>();
    // The witness's own output goes straight to this process's stdout and stderr.
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    process_->start(program, QStringList{title, logPath} + options);
    if (!process_->waitForStarted(5000)) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        // id_ stays 0 when the program could not start.
        return;
    }
    const bool up = WaitFor([&] {
        for (const QString& line : log())
            if (line.startsWith(QLatin1String("ready "))) {
                // The text after the six characters of "ready " is the decimal window id.
                id_ = line.mid(6).toULongLong();
                return true;
            }
        return false;
    });
    EXPECT_TRUE(up) << "the witness window did not come up";
}

Witness::~Witness() {
    end();
}

void Witness::end() {
    // process_ is null after an earlier end(), so a second call, or the destructor after it, does
    // nothing.
    if (!process_) return;
    process_->terminate();
    // Gives the witness five seconds to quit on SIGTERM before it is killed.
    if (!process_->waitForFinished(5000)) process_->kill();
    process_.reset();
}

QStringList Witness::log() const {
    QFile f(dir_.filePath(QStringLiteral("log")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // SkipEmptyParts drops the empty piece after the final newline.
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

void Witness::activate() const {
    Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(id_)});
}

} // namespace tw::desktop
