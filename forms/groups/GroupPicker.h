// The group picker: all 100 groups by name, the three on display marked by
// numbered pointers; a click chooses a group for the asking column, a drag
// moves a group to an unused number.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;

namespace tw {

class ManualDrag;

class GroupPicker : public QDialog {
    Q_OBJECT
  public:
    // The picker for `column`, which shows `group`.
    GroupPicker(int column, int group, QWidget* parent = nullptr);
    ~GroupPicker() override;

    // The group clicked; nothing while none was (or the picker was closed
    // without a choice).
    std::optional<int> chosenGroup() const { return chosen_; }

    void prepare();
    void groupPressed(int index, double x, double y);
    // `held` is the set of buttons held (1 left, 2 right, 4 middle).
    void groupMouseMoved(int index, Qt::MouseButtons held, double x, double y);
    void groupClicked(int index);
    // The item `SourceSlot` of the drag dropped onto item `target`.
    void dropOnGroup(int target);
    void clearHelp();
    void cancel();

    QLabel* groupLabel(int g) const { return items_[size_t(g)]; }
    QLabel* hotkey(int g) const { return hotkeys_[size_t(g)]; }
    QLabel* pointerLabel(int k) const { return pointers_[size_t(k)]; }
    QLabel* helpLabel = nullptr;
    QPushButton* cancelButton = nullptr;

    int hoveredItem = -1;
    int32_t hoverColor = 0x00FFFFFF;
    std::array<int, 2> otherGroups{{-1, -1}};

    // The twips rectangle of item g in the grid.
    static QRect groupLabelTwips(int g);
    static QRect hotkeyTwips(int g);

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void setItemColors(int g, int32_t back, int32_t fore);
    void placePointer(int column, int group);
    bool isOther(int g) const { return g == otherGroups[0] || g == otherGroups[1]; }

    std::array<QLabel*, 100> items_{};
    std::array<QLabel*, 100> hotkeys_{};
    std::array<QLabel*, 3> pointers_{};
    std::array<int32_t, 100> itemBack_{};
    ManualDrag* drag_ = nullptr;
    int pressedItem_ = -1;
    int column_;
    int group_;
    std::optional<int> chosen_;
};

// Runs the picker for `column`, which shows `group`: the group chosen, or
// nothing when the picker was closed without a choice. Moves made in the
// picker stay made either way.
std::optional<int> ChooseGroup(QWidget* mainWindow, int column, int group);

// The picture of a hand pointing left beside the digit 1, 2 or 3.
QPixmap pointerPicture(int digit, const QSize& size);

} // namespace tw
