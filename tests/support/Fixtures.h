// Shared test fixtures: the test platform and a temporary folder tree.
#pragma once

#include "model/AppState.h"
#include "model/Board.h"
#include "support/TestPlatform.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tw::test {

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// Little-endian helpers for building records by hand.
QByteArray Le16(int v);
QByteArray Le32(int64_t v);
// text in Latin-1 padded with spaces to 60 bytes.
QByteArray Field(const char* text);
int FileMode(const QString& path);

// While it lives, no file of the process may grow past `bytes`: writes
// beyond fail with EFBIG, as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    long saved_[2];
};

// Runs fn in a child process as an unprivileged user when the tests run as
// root (root passes every permission check); returns the child's exit code,
// or -1 when no such user can be had.
int RunUnprivileged(const std::function<int()>& fn);

// A fresh program state over a temporary folder tree:
//   root/prog/        the program's folder
//   root/appdata/     the user's application-data folder
//   root/data/        DataFolder, ready for the board
class DataTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const QString& rel) const { return root + rel; }
    QString data(const QString& name) const { return root + QStringLiteral("data/") + name; }

    TestPlatform platform;
    QTemporaryDir tmp;
    QString root;
};

} // namespace tw::test
