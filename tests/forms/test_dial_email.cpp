// Dial, email and the contact clipboard, from the board and from the contact
// editor: the number as the modem gets it, the hand-over to the launcher, the
// hourglass, "Minimize after dialing", and "Cut", "Copy" and "Paste".
#include "BoardFixture.h"
#include "forms/main/BoardPanel.h"

#include "forms/comms/DiallingWindow.h"
#include "forms/editor/ContactEditor.h"
#include "rules/ContactClip.h"
#include "rules/EditorRules.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace tw;
using namespace tw::test;

namespace {

// The clip is the first four fields of a record, byte for byte: no field of
// it can hold more than a record's field.
static_assert(sizeof(ContactClipRecord) == 4 + 3 * kTextFieldSize);

const QStringList kEditorMenu = {"Cut", "Copy", "Paste"};

class DialEmailTest : public BoardTest {
  protected:
    void SetUp() override {
        BoardTest::SetUp();
        // A modem on COM 1 that answers the reset.
        TestSerialPort::Port modem;
        modem.answers.push_back({"OK\r\n"});
        platform.serial.ports[1] = modem;
    }

    // What the modem got for a call of `number`.
    static QByteArray Call(const char* number) {
        return QByteArray("ATV1Q0Z0\r\nATDT") + number + ";\r\nATDT" + number + ";\r\nATH\r";
    }
    QByteArray modemGot() {
        QByteArray got = platform.serial.ports[1].written;
        platform.serial.ports[1].written.clear();
        platform.serial.ports[1].answers.push_back({"OK\r\n"});
        return got;
    }
    // What the launcher was handed, and how often it was started, since the
    // last look.
    QByteArray handedOver() { return ReadBytes(data("lnch.dat")); }
    int launches() {
        const int n = int(platform.processes.started.size());
        platform.processes.started.clear();
        return n;
    }

    // A click whose mouse-up handler runs once the release is handled.
    static void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(w, button, {}, w->rect().center());
        QCoreApplication::processEvents();
    }
    // Over a board slot, so that the floating buttons stand on it.
    void hover(int column, int index) {
        QLabel* s = BoardSlot(*window, column, index);
        QTest::mouseMove(s, mid(s));
    }
    // The dialling window's turn: `during` runs while it is open.
    void whileDialling(std::function<void(DiallingWindow&)> during) {
        platform.dialogs.scripts.push_back([during](QDialog& d) {
            during(static_cast<DiallingWindow&>(d));
            return 0;
        });
    }

    // The editor for the contact in slot `slot` of column `column`, as a
    // click opens it.
    std::unique_ptr<ContactEditor> edit(int column, int slot) {
        window->hide();
        auto e = std::make_unique<ContactEditor>(column, slot, window.get());
        e->show();
        QTest::mouseMove(e->helpFrame, QPoint(1, 1)); // priming move
        return e;
    }
    void leave(std::unique_ptr<ContactEditor>& e) {
        QTest::mouseClick(e->saveAndCloseButton, Qt::LeftButton);
        e.reset();
        window->show();
    }
    // A right click on additional slot i, answering the menu with `choice`
    // (-1: closed); returns which items were enabled.
    QList<bool> menuOn(ContactEditor& e, int i, int choice) {
        platform.dialogs.menuChoices.push_back(choice);
        QTest::mouseClick(e.entryLabels[size_t(i)], Qt::RightButton);
        EXPECT_EQ(platform.dialogs.menus.back(), kEditorMenu);
        return platform.dialogs.menuEnabled.back();
    }
    ContactRecord stored(int group, int slot) {
        return ContactRecord::fromBytes(record(group, slot), BlankContact());
    }
};

QByteArray ClipBytes(const ContactClipRecord& c) {
    ContactRecord r = BlankContact();
    r.Color = c.Color;
    r.Name = c.Name;
    r.Number = c.Number;
    r.Email = c.Email;
    return r.toBytes().left(sizeof(ContactClipRecord));
}

} // namespace

TEST_F(DialEmailTest, BoardDialsTheFilteredNumberAndMinimisesOnlyAfterTheCall) {
    struct Case {
        const char* shown;
        const char* dialled;
        int16_t autoMinimize;
    } cases[] = {
        {"(01) 234-567 ext. 8", "012345678", 0},
        {"0,,123#", "0,,123#", 1},
        // Nothing dialable: the empty text is dialled.
        {"CALL ME", "", 1},
    };
    int slot = 0;
    for (const Case& c : cases) put(0, slot++, SampleContact("Ann", c.shown, "ann@example.org"));
    open();
    slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        app().Settings.AutoMinimize = c.autoMinimize;
        window->restoreFromTray();
        hover(1, slot++);
        ASSERT_TRUE(Named<QPushButton>(*window, "DialButton")->isVisible());
        bool shownMeanwhile = false, hourglass = false, holdfocus = false;
        QString label;
        whileDialling([&](DiallingWindow& form) {
            shownMeanwhile = window->isVisible() && !window->isMinimizedToTray();
            hourglass =
                Named<QPushButton>(*window, "DialButton")->cursor().shape() == Qt::WaitCursor;
            holdfocus = window->focusWidget() == Named(*window, "focusSink");
            label = form.Label1->text();
        });
        click(Named<QPushButton>(*window, "DialButton"));
        EXPECT_EQ(modemGot(), Call(c.dialled));
        EXPECT_EQ(label, QString("Dialing.....") + c.dialled);
        EXPECT_TRUE(shownMeanwhile);
        EXPECT_TRUE(hourglass);
        EXPECT_TRUE(holdfocus);
        EXPECT_FALSE(Named<QPushButton>(*window, "DialButton")->testAttribute(Qt::WA_SetCursor));
        EXPECT_EQ(window->isMinimizedToTray(), c.autoMinimize == 1);
        EXPECT_EQ(window->isVisible(), c.autoMinimize != 1);
    }
    EXPECT_TRUE(platform.dialogs.messages.empty());
    EXPECT_TRUE(platform.dialogs.unanswered.isEmpty());
}

TEST_F(DialEmailTest, ASecondDialWhileACallRunsIsRefusedAndChangesNothingOnTheBoard) {
    put(0, 0, SampleContact("Ann", "555 0101", ""));
    app().Settings.AutoMinimize = 1;
    open();
    hover(1, 0);
    bool hourglassKept = false, shownMeanwhile = false;
    int alerts = -1;
    whileDialling([&](DiallingWindow&) {
        window->boardPanel().dialButtonReleased();
        alerts = platform.sound.alerts;
        hourglassKept =
            Named<QPushButton>(*window, "DialButton")->cursor().shape() == Qt::WaitCursor;
        shownMeanwhile = window->isVisible() && !window->isMinimizedToTray();
    });
    click(Named<QPushButton>(*window, "DialButton"));
    EXPECT_EQ(alerts, 1);
    EXPECT_TRUE(hourglassKept);
    EXPECT_TRUE(shownMeanwhile);
    EXPECT_EQ(modemGot(), Call("5550101"));
    EXPECT_TRUE(window->isMinimizedToTray()); // once, after the call
}

TEST_F(DialEmailTest, BoardEmailHandsTheAddressOverAsShownAndMinimisesWhenAsked) {
    put(0, 0, SampleContact("Ann", "", "Ann  Example@x.org"));
    put(0, 1, SampleContact("Bob", "", "MAILTO:bob@example.org"));
    open();
    for (const int16_t autoMinimize : {int16_t(0), int16_t(1)}) {
        SCOPED_TRACE(autoMinimize);
        app().Settings.AutoMinimize = autoMinimize;
        window->restoreFromTray();
        hover(1, autoMinimize);
        ASSERT_TRUE(Named<QPushButton>(*window, "EmailButton")->isVisible());
        ASSERT_FALSE(Named<QPushButton>(*window, "DialButton")->isVisible());
        click(Named<QPushButton>(*window, "EmailButton"));
        EXPECT_EQ(launches(), 1);
        EXPECT_EQ(handedOver(),
                  autoMinimize ? "MAILTO:bob@example.org" : "mailto:Ann  Example@x.org");
        EXPECT_EQ(window->isMinimizedToTray(), autoMinimize == 1);
    }
    EXPECT_EQ(platform.serial.calls, QStringList());
}

TEST_F(DialEmailTest, AMailProgramThatKeepsTheFocusNeitherHangsTheBoardNorIsHidden) {
    put(0, 0, SampleContact("Ann", "", "ann@example.org"));
    app().Settings.AutoMinimize = 1;
    open();
    hover(1, 0);
    // The mail program's window comes up and keeps the focus.
    QWidget mailProgram;
    mailProgram.show();
    mailProgram.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mailProgram));
    window->boardPanel().emailButtonReleased();
    EXPECT_EQ(launches(), 1);
    EXPECT_TRUE(mailProgram.isActiveWindow());
    EXPECT_FALSE(window->isMinimizedToTray());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(DialEmailTest, DraggingTheFloatingButtonsNeitherDialsNorMails) {
    put(0, 1, SampleContact("Ann", "555", "a@b"));
    open();
    hover(1, 1);
    dragTo(Named<QPushButton>(*window, "DialButton"), BoardSlot(*window, 2, 2), Qt::RightButton);
    hover(1, 1);
    dragTo(Named<QPushButton>(*window, "EmailButton"), BoardSlot(*window, 2, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(BoardSlot(*window, 2, 2)->text(), "Ann");
    EXPECT_EQ(BoardSlot(*window, 2, 3)->text(), "Ann");
    EXPECT_EQ(platform.serial.calls, QStringList());
    EXPECT_EQ(launches(), 0);
}

TEST_F(DialEmailTest, BoardCopyThenEditorPasteMakesTheContactAnAdditionalEntry) {
    // Every field as wide as a field can be.
    ContactRecord ann = SampleContact("Ann Example", "555 0101", "", Palette[4]);
    ann.Email = MakeField(QString(54, 'a') + "@x.org");
    put(0, 5, ann);
    put(0, 6, SampleContact("Bob", "1", ""));
    open();
    // The pointer last moved over Bob; the slot right-clicked is copied.
    hover(1, 6);
    platform.dialogs.menuChoices.push_back(0);
    click(BoardSlot(*window, 1, 5), Qt::RightButton);
    EXPECT_EQ(platform.dialogs.menus.back(), QStringList({"Copy"}));
    EXPECT_EQ(ClipBytes(app().ContactClip), ann.toBytes().left(184));

    auto e = edit(2, 4);
    EXPECT_EQ(menuOn(*e, 7, 2), QList<bool>({false, false, true}));
    EXPECT_EQ(e->entryLabels[7]->text(), "Ann Example");
    EXPECT_EQ(e->entryColor(7), Palette[4]);
    QTest::mouseMove(e->entryLabels[8], mid(e->entryLabels[8]));
    QTest::mouseMove(e->entryLabels[7], mid(e->entryLabels[7]));
    EXPECT_EQ(e->ShowLabel[0]->text(), "555 0101");
    EXPECT_EQ(e->ShowLabel[1]->text(), FieldText(ann.Email));
    leave(e);
    const ContactRecord got = stored(1, 4);
    EXPECT_EQ(got.ExtraColor[7], Palette[4]);
    EXPECT_EQ(got.ExtraName[7], ann.Name);
    EXPECT_EQ(got.ExtraNumber[7], ann.Number);
    EXPECT_EQ(got.ExtraEmail[7], ann.Email);
}

TEST_F(DialEmailTest, CopyOfAContactWhoseGroupFileWentMissingCopiesWhatTheFilesHold) {
    put(0, 0, SampleContact("Ann", "1", ""));
    open();
    hover(1, 0);
    QFile::remove(data("Group0.dat"));
    platform.dialogs.menuChoices.push_back(0);
    click(BoardSlot(*window, 1, 0), Qt::RightButton);
    EXPECT_TRUE(platform.dialogs.messages.empty());
    EXPECT_TRUE(ClipIsEmpty(app().ContactClip));
    EXPECT_TRUE(FileExists(data("Group0.dat")));
}

TEST_F(DialEmailTest, CutThenPasteMovesAndASecondPasteCopies) {
    put(1, 4, SampleContact("Ann", "1", ""));
    open();
    auto e = edit(2, 4);
    // Before anything was copied: no item on an empty slot.
    EXPECT_EQ(menuOn(*e, 7, 2), QList<bool>({false, false, false}));
    EXPECT_EQ(e->entryLabels[7]->text(), "");

    // Slot 2 holds "Office" (555 0102, green).
    EXPECT_EQ(menuOn(*e, 2, 0), QList<bool>({true, true, false}));
    EXPECT_EQ(e->entryLabels[2]->text(), "");
    EXPECT_EQ(e->entryColor(2), kWhite);
    EXPECT_EQ(e->record().ExtraName[2], BlankField());
    EXPECT_EQ(menuOn(*e, 7, 2), QList<bool>({false, false, true}));
    EXPECT_EQ(menuOn(*e, 9, 2), QList<bool>({false, false, true}));
    // On a filled slot "Paste" cannot be chosen.
    EXPECT_EQ(menuOn(*e, 7, 2), QList<bool>({true, true, false}));
    QTest::mouseMove(e->entryLabels[20], mid(e->entryLabels[20])); // away from the highlight
    for (int i : {7, 9}) {
        EXPECT_EQ(e->entryLabels[size_t(i)]->text(), "Office");
        EXPECT_EQ(e->entryColor(i), 0x0000FF00);
    }
    leave(e);
    const ContactRecord got = stored(1, 4);
    EXPECT_EQ(got.ExtraName[2], BlankField());
    EXPECT_EQ(got.ExtraColor[2], kWhite);
    for (size_t i : {7u, 9u}) {
        EXPECT_EQ(got.ExtraName[i], MakeField("Office"));
        EXPECT_EQ(got.ExtraNumber[i], MakeField("555 0102"));
        EXPECT_EQ(got.ExtraColor[i], 0x0000FF00);
    }
}

TEST_F(DialEmailTest, AnEntryCutInOneEditorIsPastedIntoAnotherContactAndStoredWithIt) {
    put(1, 4, SampleContact("Ann", "1", ""));
    put(0, 0, SampleContact("Bob", "2", ""));
    open();
    auto e = edit(2, 4);
    menuOn(*e, 2, 0); // cut "Office"
    leave(e);
    EXPECT_EQ(stored(1, 4).ExtraName[2], BlankField());

    e = edit(1, 0);
    menuOn(*e, 0, 2);
    EXPECT_EQ(stored(0, 0).ExtraName[0], BlankField()); // not before the save
    leave(e);
    const ContactRecord bob = stored(0, 0);
    EXPECT_EQ(bob.ExtraName[0], MakeField("Office"));
    EXPECT_EQ(bob.ExtraNumber[0], MakeField("555 0102"));
    EXPECT_EQ(bob.ExtraColor[0], 0x0000FF00);
    EXPECT_EQ(bob.Name, MakeField("Bob"));
}

TEST_F(DialEmailTest, CopyTakesTheColourShownAndCutTheColourStored) {
    ContactRecord r = SampleContact("Ann", "1", "");
    r.ExtraName[5] = MakeField("Odd colour");
    r.ExtraColor[5] = 0x00123456; // not a palette colour: shown white
    put(1, 4, r);
    open();
    auto e = edit(2, 4);
    menuOn(*e, 5, 1);
    EXPECT_EQ(app().ContactClip.Color, kWhite);
    EXPECT_EQ(e->record().ExtraColor[5], 0x00123456); // a copy leaves it
    menuOn(*e, 5, 0);
    EXPECT_EQ(app().ContactClip.Color, 0x00123456);
    // Pasted, the entry keeps the colour it had and shows white as before.
    menuOn(*e, 6, 2);
    EXPECT_EQ(e->record().ExtraColor[6], 0x00123456);
    EXPECT_EQ(e->entryColor(6), kWhite);
    // The highlight of the slot copied is not what goes into the clip.
    QTest::mouseMove(e->entryLabels[2], mid(e->entryLabels[2]));
    menuOn(*e, 2, 1);
    EXPECT_EQ(app().ContactClip.Color, 0x0000FF00);
}

TEST_F(DialEmailTest, EditorDialsAndMailsMainAndAdditionalEntriesAndStaysOpen) {
    ContactRecord r = SampleContact("Ann", "(234) 234 2345", "ann@x.org");
    r.ExtraName[7] = MakeField("Both");
    r.ExtraNumber[7] = MakeField("9,234 234 2345");
    r.ExtraEmail[7] = MakeField("  both@x.org");
    put(1, 4, r);
    app().Settings.AutoMinimize = 1;
    open();
    auto e = edit(2, 4);
    e->refreshTitleAndButtons();

    bool hourglass = false;
    whileDialling([&](DiallingWindow&) {
        hourglass = e->dialMainButton->cursor().shape() == Qt::WaitCursor;
        e->dialMainNumber(); // a second click while the call runs
        hourglass = hourglass && e->dialMainButton->cursor().shape() == Qt::WaitCursor;
    });
    click(e->dialMainButton);
    EXPECT_EQ(modemGot(), Call("2342342345"));
    EXPECT_TRUE(hourglass);
    EXPECT_EQ(platform.sound.alerts, 1);
    EXPECT_FALSE(e->dialMainButton->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(e->focusWidget(), e->visibleNotesBox());

    QTest::mouseMove(e->entryLabels[7], mid(e->entryLabels[7]));
    ASSERT_TRUE(e->dialButton->isVisible());
    hourglass = false;
    whileDialling(
        [&](DiallingWindow&) { hourglass = e->dialButton->cursor().shape() == Qt::WaitCursor; });
    click(e->dialButton);
    EXPECT_EQ(modemGot(), Call("9,2342342345"));
    EXPECT_TRUE(hourglass);
    EXPECT_FALSE(e->dialButton->testAttribute(Qt::WA_SetCursor));

    // The window manager gives the editor the focus back after the dialling
    // window.
    e->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(e.get()));
    // The main address as it stands in the box; the additional one trimmed.
    e->emailBox->setText("  Ann <ann@x.org> ");
    click(e->emailMainButton);
    EXPECT_EQ(handedOver(), "mailto:  Ann <ann@x.org> ");
    EXPECT_TRUE(e->visibleNotesBox()->hasFocus());
    QTest::mouseMove(e->entryLabels[7], mid(e->entryLabels[7]));
    click(e->emailButton);
    EXPECT_EQ(handedOver(), "mailto:both@x.org");
    EXPECT_EQ(launches(), 2);
    EXPECT_TRUE(e->visibleNotesBox()->hasFocus());

    // A number of blanks enables the button and dials the empty text.
    e->numberBox->setText("   ");
    e->refreshTitleAndButtons();
    ASSERT_TRUE(e->dialMainButton->isEnabled());
    whileDialling([](DiallingWindow&) {});
    click(e->dialMainButton);
    EXPECT_EQ(modemGot(), Call(""));

    // The editor stays; the option to minimise is the board's alone.
    EXPECT_TRUE(e->isVisible());
    EXPECT_FALSE(window->isMinimizedToTray());
    EXPECT_TRUE(platform.dialogs.messages.empty());
}

TEST_F(DialEmailTest, WithoutAModemThePhoneAppGetsTheNumberAsShownFromBoardAndEditor) {
    platform.serial.ports.clear();
    platform.tel.present = true;
    app().Settings.ModemPort = 0;
    ContactRecord r = SampleContact("Ann", "*31#0123", "ann@x.org");
    r.ExtraName[7] = MakeField("Office");
    r.ExtraNumber[7] = MakeField("9,234 234 2345");
    put(0, 0, SampleContact("Bob", "+44 20 7946 0000", "bob@x.org"));
    put(1, 4, r);
    open();
    hover(1, 0);
    ASSERT_TRUE(Named<QPushButton>(*window, "DialButton")->isVisible());
    click(Named<QPushButton>(*window, "DialButton"));
    EXPECT_EQ(platform.tel.opened, QStringList{"tel:+442079460000"});

    auto e = edit(2, 4);
    e->refreshTitleAndButtons();
    click(e->dialMainButton);
    QTest::mouseMove(e->entryLabels[7], mid(e->entryLabels[7]));
    ASSERT_TRUE(e->dialButton->isVisible());
    click(e->dialButton);
    EXPECT_EQ(platform.tel.opened,
              (QStringList{"tel:+442079460000", "tel:*31%230123", "tel:92342342345"}));
    EXPECT_TRUE(platform.dialogs.messages.empty());
    EXPECT_EQ(platform.sound.alerts, 0);
}

TEST_F(DialEmailTest, EditorButtonsDoNothingDisabledOrDraggedAway) {
    ContactRecord r = SampleContact("Ann", "", "");
    r.ExtraName[3] = MakeField("Three");
    r.ExtraNumber[3] = MakeField("333");
    put(1, 4, r);
    open();
    auto e = edit(2, 4);
    e->refreshTitleAndButtons();
    ASSERT_FALSE(e->dialMainButton->isEnabled());
    ASSERT_FALSE(e->emailMainButton->isEnabled());
    click(e->dialMainButton);
    click(e->emailMainButton);

    QTest::mouseMove(e->entryLabels[3], mid(e->entryLabels[3]));
    ASSERT_TRUE(e->dialButton->isVisible());
    QWidget* b = e->dialButton;
    QTest::mousePress(b, Qt::LeftButton, {}, mid(b));
    QTest::mouseMove(b, mid(b) + QPoint(0, PxReaching(50, tpp())));
    ASSERT_TRUE(e->drag()->active());
    const QPoint there = e->entryLabels[12]->mapTo(e.get(), mid(e->entryLabels[12]));
    QTest::mouseMove(e.get(), there);
    QTest::mouseRelease(e.get(), Qt::LeftButton, {}, there);
    QCoreApplication::processEvents();
    EXPECT_EQ(e->entryLabels[12]->text(), "Three");
    EXPECT_EQ(platform.serial.calls, QStringList());
    EXPECT_EQ(launches(), 0);
}
