// The row of the 15 palette colour buttons shared by the contact editor, the
// entry dialog and the group name dialog: push buttons filled with their
// colour, at most one of them selected.
#pragma once

#include <array>

class QButtonGroup;
class QPushButton;
class QWidget;

namespace tw {

// The column lefts (twips) of the editor's and the entry dialog's rows.
constexpr std::array<int, 5> kEditorColorLefts = {72, 612, 1152, 1692, 2232};

// Builds ColorOption(0) to ColorOption(14) in form, 450 x 336 twips each, in
// three rows 360 twips apart starting at top: rows hold indexes 0-3 and 12,
// 4-7 and 13, 8-11 and 14. The group's ids are the indexes.
void BuildColorButtons(QWidget* form, const std::array<int, 5>& lefts, int top,
                       std::array<QPushButton*, 15>& buttons, QButtonGroup*& group);

} // namespace tw
