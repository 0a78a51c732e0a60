// The name search panel: it lies over the trash area, opens on the Find
// button or the space bar, searches on Enter and closes on Cancel or Esc.
// It owns the search it runs; the window hands it its keys and shows what it
// finds.
#pragma once

#include "rules/NameSearch.h"

#include <QObject>

class QFrame;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tw {

class FindPanel : public QObject {
    Q_OBJECT
  public:
    // Builds the Find button and the panel in `panel`, the window's right-hand
    // panel; `focusSink` takes the focus when the panel closes.
    FindPanel(QWidget* window, QWidget* panel, QWidget* focusSink);

    // The window's space bar, Esc and Enter (Windows key codes 32, 27, 13);
    // true when the key is swallowed.
    bool FindKeys(int keyCode);
    // Closes the panel without a word, as a drag that starts does.
    void hideFindPanel();

    const NameSearch& search() const { return search_; }

  signals:
    // A match: the board shows slot `slot` of `column` as the mouse would.
    void matchFound(int column, int slot);
    // A message of the search is up (true) or gone again (false): the
    // window's clock stands still meanwhile.
    void messageShowing(bool up);

  private:
    void startFind();
    void cancelFind();
    void openFinder();
    void tellMessage(const QString& text, bool warning);

    NameSearch search_;
    QWidget* focusSink_;
    QPushButton* findButton_ = nullptr;
    QFrame* frame_ = nullptr;
    QLineEdit* text_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

} // namespace tw
