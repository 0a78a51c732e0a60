// The contact editor: one contact of the board with its notes and its 25
// additional entries. Every way of leaving it saves the contact.
#pragma once

#include "model/Board.h"
#include "rules/EditorRules.h"
#include "rules/QuickHelp.h"

#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tw {

class ManualDrag;

class ContactEditor : public QDialog, private EditorEntriesView {
  public:
    // Opens the contact of slot `slot` (0 to 29) of column `column` (1 to 3)
    // from its files; mainWindow is the board, whose top-left corner the
    // editor takes.
    ContactEditor(int column, int slot, QWidget* mainWindow);
    ~ContactEditor() override;

    int column() const { return column_; }
    int slot() const { return slot_; }
    // The contact as the editor holds it: the record loaded (or last saved)
    // with the additional entries as they stand now.
    const ContactRecord& record() const { return record_; }

    void prepare();
    // Saves the contact; false (with the editor left open) when the save
    // failed.
    bool saveAndUnload();
    // Saves the contact; tells the user and returns false when it failed.
    bool saveContact();
    // Leaves the editor (saving); the clock timer's way of closing it.
    // Closes the editor, saving the contact; false when the save failed and
    // the editor stays open.
    bool closeEditor() {
        done(QDialog::Rejected);
        return unloaded_;
    }
    void saveAndClose();
    void saveAndContinue();
    void boldClicked();
    // Prints the notes as they stand in the box: a click left of the button's
    // middle in portrait, at or right of it in landscape (x in twips within
    // the button).
    void printNotes(Qt::MouseButtons button, double x, double y);
    void colorChosen(int index);
    void refreshTitleAndButtons();
    void showQuickHelp(EditorHelp key);

    // The additional slots (buttons: 1 left, 2 right, 4 middle; twips).
    void entryPressed(int index, Qt::MouseButtons button, double x, double y);
    void entryMouseMoved(int index, Qt::MouseButtons button, double x, double y);
    void entryReleased(int index, Qt::MouseButtons button, double x, double y);
    void dropOnEntry(int target);
    void dropOnTrash();
    void dialButtonMouseMoved(Qt::MouseButtons button, double x, double y);
    void emailButtonMouseMoved(Qt::MouseButtons button, double x, double y);
    // The pop-up menu over a slot: "Cut" and "Copy" on a filled slot,
    // "Paste" on an empty one while the contact clipboard holds a contact.
    void entryMenu(int index);

    // Dial and email (DialAndClip.cpp), on mouse-up of any button: the main
    // number and address, and those of the additional slot the floating
    // buttons stand on. The editor stays open.
    void dialMainNumber();
    void emailMainAddress();
    void dialButtonReleased();
    void emailButtonReleased();
    // The menu's items, on the pointed additional slot, through the contact
    // clipboard app().ContactClip.
    void cutEntry();
    void copyContact();
    void pasteEntry();

    // The back colour of ShowName(index), and setting its caption and colour.
    int32_t entryColor(int index) const { return showColor_[size_t(index)]; }
    void setEntryLabel(int index, const QString& caption, int32_t color);
    // The notes box in use (notesBox(1) with the large font, else notesBox(0)).
    QPlainTextEdit* visibleNotesBox() const;
    ManualDrag* drag() const { return drag_; }

    QFrame* helpFrame = nullptr;
    std::array<QLabel*, 2> helpLabels{};
    QLabel* nameLabel = nullptr;
    QLineEdit* nameBox = nullptr;
    QLabel* numberLabel = nullptr;
    QLineEdit* numberBox = nullptr;
    QPushButton* dialMainButton = nullptr;
    QLabel* emailLabel = nullptr;
    QLineEdit* emailBox = nullptr;
    QPushButton* emailMainButton = nullptr;
    QLabel* colorLabel = nullptr;
    std::array<QPushButton*, 15> ColorOption{};
    QButtonGroup* colorButtons = nullptr;
    QPushButton* saveAndCloseButton = nullptr;
    std::array<QPlainTextEdit*, 2> notesBox{};
    QPushButton* saveAndContinueButton = nullptr;
    QFrame* boldFrame = nullptr;
    QCheckBox* boldCheck = nullptr;
    QPushButton* printButton = nullptr;
    QFrame* entriesFrame = nullptr;
    std::array<QLabel*, 2> ShowLabel{};
    std::array<QLabel*, 25> entryLabels{};
    QPushButton* dialButton = nullptr;
    QPushButton* emailButton = nullptr;
    QFrame* trash = nullptr;
    QLabel* trashLabel = nullptr;
    QWidget* focusSink = nullptr;
    QLabel* printLabel = nullptr;
    QTimer titleTimer;
    QuickHelpState<EditorHelp> quickHelp;

  protected:
    void done(int r) override;

  private:
    void build();
    void connectEvents();
    void connectPrint();
    void connectDialAndClip();
    // EditorEntriesView: the hover left additional slot index.
    void entryUnmarked(int index, int32_t savedColor) override;
    void startDrag(QWidget* label, QPoint pointer);
    void dropOn(QWidget* target, QWidget* label);
    int32_t chosenColor() const;
    // Shows a contact as the files hold it (notes: the text for the box,
    // when already decoded) and takes it as the one a save starts from.
    void showContact(const ContactVersion& v, const QString* notes = nullptr);
    // The main fields as the boxes hold them now.
    EditorFields fields() const;

    QWidget* main_;
    int column_;
    int slot_;
    ContactRecord record_;
    std::array<int32_t, 25> showColor_{};
    ManualDrag* drag_ = nullptr;
    QPoint lastPointer_;
    // The additional slot being dragged.
    int dragSource_ = -1;
    bool unloaded_ = false;
    // What the editor loaded (or last saved), and how its boxes showed it:
    // a save keeps every field the user left as the disk holds it now.
    ContactVersion loaded_;
    EditorFields shown_;
};

// The shared behaviour of the editor's and the entry dialog's boxes: Enter
// and the arrows move between the three boxes, the number box refuses
// characters a number cannot hold (with the alert), a box selects its text
// when it gets the focus. onEmailEnter runs for Enter in the email box.
void wireContactBoxes(QDialog* form, QLineEdit* contact, QLineEdit* number, QLineEdit* email,
                      std::function<void()> onEmailEnter);

} // namespace tw
