#include "forms/ColorOptions.h"

#include "forms/Twips.h"
#include "storage/Records.h"

#include <QButtonGroup>
#include <QPushButton>

namespace tw {

void BuildColorButtons(QWidget* form, const std::array<int, 5>& lefts, int top,
                       std::array<QPushButton*, 15>& buttons, QButtonGroup*& group) {
    group = new QButtonGroup(form);
    group->setExclusive(true);
    for (int i = 0; i < 15; ++i) {
        const int row = i < 12 ? i / 4 : i - 12;
        const int col = i < 12 ? i % 4 : 4;
        auto* b = new QPushButton(form);
        b->setObjectName(QStringLiteral("ColorOption(%1)").arg(i));
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::ClickFocus);
        b->setFlat(true);
        SetColors(b, Palette[size_t(i)], kBlack);
        QPalette p = b->palette();
        p.setColor(QPalette::Button, p.color(QPalette::Window));
        b->setPalette(p);
        PlaceTwips(b, QRect(lefts[size_t(col)], top + 360 * row, 450, 336));
        group->addButton(b, i);
        buttons[size_t(i)] = b;
    }
}

} // namespace tw
