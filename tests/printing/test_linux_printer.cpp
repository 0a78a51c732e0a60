// The Linux printer service against a real CUPS: where there is no printer
// nothing is begun; a queue that refuses the job is reported with CUPS's
// reason; a job reaches its queue whole, the windows painted meanwhile, and
// no job file is left behind.
#include "platform/linux/LinuxPrinter.h"
#include "platform/linux/PrintModule.h"
#include "rules/PrintNotes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tw;

namespace {

// A test that cannot run here says why; where printing must be tested (CI)
// that is a failure.
#define PRINTER_NEEDED(reason)                                                                     \
    do {                                                                                           \
        if (qEnvironmentVariable("TW_REQUIRE_PRINTER") == QLatin1String("1"))                      \
            FAIL() << "printing cannot be tested: " << (reason);                                   \
        GTEST_SKIP() << (reason);                                                                  \
    } while (0)

struct Run {
    int code = -1;
    QString output;
};

Run Command(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(30000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAll())};
}

bool SchedulerRunning() {
    return Command(QStringLiteral("lpstat"), {QStringLiteral("-r")})
        .output.contains(QLatin1String("scheduler is running"));
}

// A cups-pdf queue of the test's own, removed with its jobs at the end; the
// program is pointed at it by PRINTER, as at a user's default printer.
class TestQueue {
  public:
    enum class Kind {
        // Accepts jobs and keeps them: nothing is printed.
        Holding,
        // Refuses every job.
        Refusing,
    };
    explicit TestQueue(Kind kind) : name_(QStringLiteral("tw-test-%1").arg(::getpid())) {
        const Run made =
            Command(QStringLiteral("lpadmin"),
                    {QStringLiteral("-p"), name_, QStringLiteral("-v"),
                     QStringLiteral("cups-pdf:/"), QStringLiteral("-E"), QStringLiteral("-m"),
                     QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd")});
        if (made.code != 0) {
            error_ = QStringLiteral("cannot add a cups-pdf queue (needs cups-pdf and the rights "
                                    "of lpadmin): ") +
                     made.output.trimmed();
            return;
        }
        made_ = true;
        const QString setup =
            kind == Kind::Holding ? QStringLiteral("cupsdisable") : QStringLiteral("cupsreject");
        const Run set = Command(setup, {name_});
        if (set.code != 0) error_ = setup + QStringLiteral(": ") + set.output.trimmed();
        qputenv("PRINTER", name_.toLocal8Bit());
    }
    ~TestQueue() {
        if (!made_) return;
        Command(QStringLiteral("cancel"), {QStringLiteral("-a"), name_});
        Command(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name_});
    }
    const QString& name() const { return name_; }
    const QString& error() const { return error_; }

    // The jobs waiting in the queue: their document formats and sizes in
    // kilobytes.
    QStringList jobFormats() const { return jobs().first; }
    std::vector<int> jobSizes() const { return jobs().second; }

  private:
    std::pair<QStringList, std::vector<int>> jobs() const {
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name_.toLocal8Bit().constData(), 0,
                                   CUPS_WHICHJOBS_ACTIVE);
        std::pair<QStringList, std::vector<int>> found;
        for (int i = 0; i < n; ++i) {
            found.first << QString::fromUtf8(jobs[i].format);
            found.second.push_back(jobs[i].size);
        }
        cupsFreeJobs(n, jobs);
        return found;
    }

    QString name_;
    QString error_;
    bool made_ = false;
};

QString Rows(int count) {
    QStringList rows;
    for (int i = 1; i <= count; ++i) rows << QStringLiteral("Row %1 of the notes").arg(i);
    return rows.join(QLatin1Char('\n'));
}

class PaintCounter : public QWidget {
  public:
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

class LinuxPrinterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Job files go here, to be seen gone afterwards.
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
    }
    QStringList leftOver() const {
        return QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QTemporaryDir tmp;
};

} // namespace

TEST_F(LinuxPrinterTest, WithoutCupsThereIsNoDefaultPrinterAndNothingIsBegun) {
    qputenv("CUPS_SERVER", QByteArray("/nonexistent/tw-no-cups.sock"));
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    LinuxPrinter printer;
    EXPECT_EQ(printer.begin(Printer::Orientation::Portrait), Printer::Start::NoPrinter);
    EXPECT_EQ(
        PrintNotes(printer, QStringLiteral("Some notes"), Printer::Orientation::Landscape).outcome,
        PrintOutcome::NoPrinter);
    EXPECT_TRUE(leftOver().isEmpty()) << leftOver().join(' ').toStdString();
}

TEST_F(LinuxPrinterTest, AQueueThatRefusesTheJobIsReportedWithTheReasonOfCups) {
    if (!SchedulerRunning()) PRINTER_NEEDED("the CUPS scheduler is not running");
    TestQueue queue(TestQueue::Kind::Refusing);
    if (!queue.error().isEmpty()) PRINTER_NEEDED(queue.error().toStdString());
    LinuxPrinter printer;
    const PrintResult r = PrintNotes(printer, Rows(120), Printer::Orientation::Portrait);
    EXPECT_EQ(r.outcome, PrintOutcome::Failed);
    EXPECT_TRUE(r.reason.contains(queue.name())) << r.reason.toStdString();
    EXPECT_TRUE(r.reason.contains(QLatin1String("not accepting jobs"))) << r.reason.toStdString();
    EXPECT_TRUE(leftOver().isEmpty()) << leftOver().join(' ').toStdString();
}

TEST_F(LinuxPrinterTest, AJobReachesItsQueueWholeWhileTheWindowsArePainted) {
    if (!SchedulerRunning()) PRINTER_NEEDED("the CUPS scheduler is not running");
    TestQueue queue(TestQueue::Kind::Holding);
    if (!queue.error().isEmpty()) PRINTER_NEEDED(queue.error().toStdString());
    PaintCounter window;
    window.resize(200, 100);
    window.show();
    QCoreApplication::processEvents();
    for (Printer::Orientation o :
         {Printer::Orientation::Portrait, Printer::Orientation::Landscape}) {
        SCOPED_TRACE(int(o));
        window.paints = 0;
        window.update();
        LinuxPrinter printer;
        // Three pages: a new page lets the windows paint.
        const PrintResult r = PrintNotes(printer, Rows(150), o);
        EXPECT_EQ(r.outcome, PrintOutcome::Printed) << r.reason.toStdString();
        EXPECT_GE(window.paints, 1);
        EXPECT_TRUE(leftOver().isEmpty()) << leftOver().join(' ').toStdString();
    }
    EXPECT_EQ(queue.jobFormats(), QStringList({"application/pdf", "application/pdf"}));
}

TEST_F(LinuxPrinterTest, TheDefaultPrinterIsFoundWhereTheUserNamesItTwice) {
    if (!SchedulerRunning()) PRINTER_NEEDED("the CUPS scheduler is not running");
    TestQueue queue(TestQueue::Kind::Holding);
    if (!queue.error().isEmpty()) PRINTER_NEEDED(queue.error().toStdString());
    // PRINTER and the user's lpoptions both name the queue.
    QTemporaryDir home;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".cups")));
    QFile options(home.filePath(QStringLiteral(".cups/lpoptions")));
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write("Default " + queue.name().toLocal8Bit() + "\n");
    options.close();
    qputenv("HOME", home.path().toLocal8Bit());
    LinuxPrinter printer;
    ASSERT_EQ(printer.begin(Printer::Orientation::Portrait), Printer::Start::Begun);
    printer.drawText(1000, 1000, QStringLiteral("one line"));
    EXPECT_TRUE(printer.end()) << printer.failureReason().toStdString();
    EXPECT_EQ(queue.jobFormats(), QStringList({"application/pdf"}));
}

TEST_F(LinuxPrinterTest, OfALineFarWiderThanThePageOnlyWhatReachesThePaperEdgeIsSent) {
    if (!SchedulerRunning()) PRINTER_NEEDED("the CUPS scheduler is not running");
    TestQueue queue(TestQueue::Kind::Holding);
    if (!queue.error().isEmpty()) PRINTER_NEEDED(queue.error().toStdString());
    // A megabyte without a blank, of letters that do not compress away.
    QString word;
    quint32 seed = 1;
    while (word.size() < 1024 * 1024) {
        seed = seed * 1103515245u + 12345u;
        word += QLatin1Char(char('a' + (seed >> 16) % 26));
    }
    LinuxPrinter printer;
    const PrintResult r = PrintNotes(printer, word, Printer::Orientation::Portrait);
    ASSERT_EQ(r.outcome, PrintOutcome::Printed) << r.reason.toStdString();
    const std::vector<int> kilobytes = queue.jobSizes();
    ASSERT_EQ(kilobytes.size(), 1u);
    EXPECT_LT(kilobytes[0], 64);
}

// The program's printer: the module loaded on the first print, from the
// folder the program looks in; where it is missing the job fails with the
// loader's reason and nothing is begun.
TEST_F(LinuxPrinterTest, TheProgramsPrinterLoadsTheModuleOnTheFirstPrint) {
    const QString folder = QStringLiteral(TW_PRINT_MODULE_DIR "/");
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral(TW_PRINT_MODULE_FILE)))
        << folder.toStdString();

    ModulePrinter missing(tmp.path() + QStringLiteral("/nowhere/"));
    EXPECT_EQ(missing.begin(Printer::Orientation::Portrait), Printer::Start::Failed);
    EXPECT_TRUE(missing.failureReason().startsWith(
        QLatin1String("The printing support could not be loaded")))
        << missing.failureReason().toStdString();
    EXPECT_FALSE(missing.end());

    if (!SchedulerRunning()) PRINTER_NEEDED("the CUPS scheduler is not running");
    TestQueue queue(TestQueue::Kind::Holding);
    if (!queue.error().isEmpty()) PRINTER_NEEDED(queue.error().toStdString());
    ModulePrinter printer(folder);
    EXPECT_FALSE(printer.loaded());
    const PrintResult r = PrintNotes(printer, Rows(80), Printer::Orientation::Landscape);
    EXPECT_TRUE(printer.loaded());
    EXPECT_EQ(r.outcome, PrintOutcome::Printed) << r.reason.toStdString();
    EXPECT_EQ(queue.jobFormats(), QStringList({"application/pdf"}));
    EXPECT_TRUE(leftOver().isEmpty()) << leftOver().join(' ').toStdString();
}
