#include "forms/FormKit.h"

#include "forms/Twips.h"
#include "model/Records.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace tw {

void SetFixedWindowFlags(QWidget* w, Qt::WindowType kind, bool systemMenu) {
    Qt::WindowFlags f = kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    if (systemMenu) f |= Qt::WindowSystemMenuHint;
    w->setWindowFlags(f);
}

QWidget* MakeHoldfocus(QWidget* parent, const QRect& twips) {
    auto* h = new QWidget(parent);
    h->setObjectName(QStringLiteral("Holdfocus"));
    h->setFocusPolicy(Qt::StrongFocus);
    PlaceTwips(h, twips);
    return h;
}

HelpPanel MakeHelpPanel(QWidget* parent, const char* name, const QRect& frame, const QRect& title,
                        const QRect& body) {
    HelpPanel p;
    p.frame = MakeFrame(parent, name, frame);
    SetColors(p.frame, kHelpBack, kBlack);
    p.labels[0] = MakeLabel(p.frame, "HelpLabel(0)", "", title);
    p.labels[0]->setFont(BoldSansSerif());
    p.labels[1] = MakeLabel(p.frame, "HelpLabel(1)", "", body);
    p.labels[1]->setWordWrap(true);
    p.labels[1]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel* l : p.labels) SetColors(l, kHelpBack, kBlack);
    return p;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, const QRect& twips) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    PlaceTwips(l, twips);
    return l;
}

QLabel* MakeBoxedLabel(QWidget* parent, const char* name, const QRect& twips) {
    QLabel* l = MakeLabel(parent, name, "", twips);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    return l;
}

QLabel* MakeBoldLabel(QWidget* parent, const char* name, const char* text, const QRect& twips) {
    QLabel* l = MakeLabel(parent, name, text, twips);
    l->setFont(BoldSansSerif());
    return l;
}

QFrame* MakeFrame(QWidget* parent, const char* name, const QRect& twips) {
    auto* f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    PlaceTwips(f, twips);
    return f;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, const QRect& twips) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::ClickFocus);
    PlaceTwips(b, twips);
    return b;
}

QLineEdit* MakeBox(QWidget* parent, const char* name, const QRect& twips, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(maxLength);
    PlaceTwips(e, twips);
    return e;
}

QFont BoldSansSerif() {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(7.8);
    f.setBold(true);
    return f;
}

QFont SmallFonts() {
    QFont f(QStringLiteral("Small Fonts"));
    f.setPointSize(7);
    return f;
}

int ButtonBits(Qt::MouseButtons b) {
    int bits = 0;
    if (b & Qt::LeftButton) bits |= 1;
    if (b & Qt::RightButton) bits |= 2;
    if (b & Qt::MiddleButton) bits |= 4;
    return bits;
}

std::optional<MouseArgs> MouseArgsOf(QEvent* e) {
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return std::nullopt;
    auto* m = static_cast<QMouseEvent*>(e);
    const int button =
        ButtonBits(type == QEvent::MouseMove ? m->buttons() : Qt::MouseButtons(m->button()));
    return MouseArgs{type, button, TwX(m->position().x()), TwY(m->position().y()),
                     m->position().toPoint()};
}

QIcon AppIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x30, 0x60, 0xB0));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(1, 1, 30, 30, 6, 6);
    p.setBrush(Qt::white);
    // A telephone handset across a card.
    p.drawRoundedRect(6, 9, 20, 6, 3, 3);
    p.drawRect(9, 14, 4, 5);
    p.drawRect(19, 14, 4, 5);
    p.drawRoundedRect(7, 18, 18, 8, 2, 2);
    return QIcon(pm);
}

} // namespace tw
