/*
 * Builds the 15 checkable colour buttons of a palette row into a form and joins them in one
 * exclusive QButtonGroup whose ids are the palette indexes. Each button gets its fill from
 * SetColors and its place from PlaceTwips.
 */
#include "forms/ColorOptions.h"

#include "forms/Twips.h"
#include "model/Records.h"

#include <QButtonGroup>
#include <QPushButton>

namespace tw {

void BuildColorButtons(QWidget* form, const std::array<int, 5>& lefts, int top,
                       std::array<QPushButton*, 15>& buttons, QButtonGroup*& group) {
    group = new QButtonGroup(form);
    group->setExclusive(true);
    for (int i = 0; i < 15; ++i) {
        // Indexes 0-11 fill columns 0-3 row by row, and 12-14 run down column 4. For example, i =
        // 13 gives row 1, col 4, and i = 6 gives row 1, col 2.
        const int row = i < 12 ? i / 4 : i - 12;
        const int col = i < 12 ? i % 4 : 4;
        auto* b = new QPushButton(form);
        b->setObjectName(QStringLiteral("ColorOption(%1)").arg(i));
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::ClickFocus);
        SetColors(b, Palette[size_t(i)], kBlack);
        // Filled with its colour; the chosen one keeps its colour and gets a
        // heavy frame, so the choice stays visible.
        const QString color = b->palette().color(QPalette::Window).name();
        b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid "
                                        "#808080; } QPushButton:checked { border: 3px solid "
                                        "#000000; }")
                             .arg(color));
        PlaceTwips(b, QRect(lefts[size_t(col)], top + 360 * row, 450, 336));
        group->addButton(b, i);
        buttons[size_t(i)] = b;
    }
}

} // namespace tw
