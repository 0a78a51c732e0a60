// A main window over a temporary data folder, with helpers that drive it with
// real mouse events and build contacts on disk.
#pragma once

#include "MainControls.h"
#include "forms/ManualDrag.h"
#include "forms/Twips.h"
#include "forms/main/MainWindow.h"
#include "storage/BoardLoad.h"
#include "storage/ContactFiles.h"
#include "storage/FileIO.h"
#include "support/Fixtures.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cmath>

namespace tw::test {

// A contact with every field and some additional entries filled.
inline ContactRecord SampleContact(const char* name, const char* number, const char* email,
                                   int32_t color = 0x00C0C0FF) {
    ContactRecord r = BlankContact();
    r.Color = color;
    r.Name = MakeField(QString::fromLatin1(name));
    r.Number = MakeField(QString::fromLatin1(number));
    r.Email = MakeField(QString::fromLatin1(email));
    r.ExtraName[2] = MakeField(QStringLiteral("Office"));
    r.ExtraNumber[2] = MakeField(QStringLiteral("555 0102"));
    r.ExtraColor[2] = 0x0000FF00;
    r.ExtraEmail[24] = MakeField(QStringLiteral("last@example.org"));
    return r;
}

// Pixels for a distance in twips at the screen's scale: the largest count
// that stays below it and the smallest that reaches it.
inline int PxBelow(double twips, double tpp) {
    return int(std::ceil(twips / tpp)) - 1;
}
inline int PxReaching(double twips, double tpp) {
    return int(std::ceil(twips / tpp));
}

class BoardTest : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        LoadBoardOrExit();
    }
    void open() {
        LoadBoardOrExit();
        window = std::make_unique<MainWindow>();
        LoadBoardOrExit();
        window->show();
        // The first move of a test can be lost: prime the pointer.
        QTest::mouseMove(Named<QFrame>(*window, "detailsPane"), QPoint(2, 2));
    }
    void put(int group, int slot, const ContactRecord& r) {
        WriteContactOrExit(app().DataFolder, group, slot, r);
    }
    void notes(int group, int slot, const QByteArray& bytes) {
        WriteBytes(data(QStringLiteral("Group%1.%2").arg(group).arg(slot)), bytes);
    }
    QByteArray record(int group, int slot) {
        return ReadBytes(data(QStringLiteral("Group%1.dat").arg(group)))
            .mid(slot * ContactRecord::kSize, ContactRecord::kSize);
    }
    QByteArray notesOf(int group, int slot) {
        return ReadBytes(data(QStringLiteral("Group%1.%2").arg(group).arg(slot)));
    }
    bool hasNotes(int group, int slot) {
        return FileExists(data(QStringLiteral("Group%1.%2").arg(group).arg(slot)));
    }
    double tpp() const { return platform.screen.tppX; }
    QPoint mid(QWidget* w) const { return w->rect().center(); }

    // Press on from, move past the drag threshold, then to the middle of to
    // and release there.
    void dragTo(QWidget* from, QWidget* to, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint start = mid(from);
        QTest::mouseMove(from, start);
        QTest::mousePress(from, button, {}, start);
        QTest::mouseMove(from, start + QPoint(PxReaching(50, tpp()), 0));
        const QPoint there = to->mapTo(window.get(), mid(to));
        QTest::mouseMove(window.get(), there);
        QTest::mouseRelease(window.get(), button, {}, there);
    }

    // A control of the window, by its name.
    template <class T = QWidget> T* control(const char* name) const {
        T* w = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    std::unique_ptr<MainWindow> window;
};

} // namespace tw::test
