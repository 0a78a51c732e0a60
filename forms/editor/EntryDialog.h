// The entry dialog of one additional entry of the contact editor. OK gives
// the entry as edited; Esc and the close box give nothing.
#pragma once

#include "model/Records.h"

#include <QDialog>
#include <QString>
#include <array>
#include <optional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {

class ContactEditor;

// One additional entry as the entry dialog shows and gives it back: the
// three boxes and the highlight colour (going in, the colour its slot shows;
// coming out, the colour chosen, or the one given when no colour button is
// checked).
struct EntryFields {
    QString name;
    QString number;
    QString email;
    int32_t color = kWhite;
};

class EntryDialog : public QDialog {
  public:
    // The dialog for `entry`, additional slot `index` of the editor, placed
    // beside that slot within the main window's height.
    EntryDialog(ContactEditor& editor, QWidget* mainWindow, int index, const EntryFields& entry);

    int entryIndex() const { return index_; }
    // The entry as OK left it; nothing until OK.
    const std::optional<EntryFields>& editedEntry() const { return edited_; }

    void prepare();
    void confirm();
    void colorChosen(int index);

    QLabel* nameLabel = nullptr;
    QLineEdit* nameBox = nullptr;
    QLabel* numberLabel = nullptr;
    QLineEdit* numberBox = nullptr;
    QLabel* emailLabel = nullptr;
    QLineEdit* emailBox = nullptr;
    QLabel* colorLabel = nullptr;
    std::array<QPushButton*, 15> ColorOption{};
    QButtonGroup* colorButtons = nullptr;
    QPushButton* okButton = nullptr;

    // The outer size in twips, as the placement uses it.
    static constexpr int kWidth = 2796;
    static constexpr int kHeight = 4116;

  private:
    ContactEditor& editor_;
    QWidget* main_;
    int index_;
    EntryFields entry_;
    std::optional<EntryFields> edited_;
};

// Runs the entry dialog for `entry`, additional slot `index` of the editor:
// the entry edited, or nothing when the dialog was left without OK.
std::optional<EntryFields> EditEntry(ContactEditor& editor, QWidget* mainWindow, int index,
                                     const EntryFields& entry);

} // namespace tw
