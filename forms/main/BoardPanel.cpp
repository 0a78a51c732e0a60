/*
 * Builds the board's controls at fixed twip positions and keeps them in step with the board model.
 * The constructor builds every widget first, then registers this object as the board's view, so
 * the model's change callbacks always find their labels. slotChanged, headChanged and
 * detailsChanged copy caption, colours, font and button visibility from the model into the
 * widgets. The destructor clears the registration only while it still points here, so a newer view
 * stays registered.
 */
#include "forms/main/BoardPanel.h"

#include "forms/FormKit.h"
#include "forms/Twips.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace tw {

namespace {

// Changes only the height, in twips, keeping the top-left corner; a negative dHeight shrinks the
// widget.
void Grow(QWidget* w, int dHeight) {
    QRect t = TwipsOf(w);
    t.setHeight(t.height() + dHeight);
    PlaceTwips(w, t);
}

} // namespace

BoardPanel::BoardPanel(QWidget* window, QWidget* panel, QWidget* focusSink)
    : QObject(window), window_(window), focusSink_(focusSink) {
    setObjectName(QStringLiteral("BoardPanel"));
    build(panel);
    // A floating button that hides while it has the focus hands the focus on
    // to the next control of the chain: the focus sink.
    QWidget::setTabOrder(emailButton_, focusSink_);
    // The model calls back through this pointer, so it is set only after build has made every
    // label.
    board().view = this;
    connectControls();
}

BoardPanel::~BoardPanel() {
    if (board().view == this) board().view = nullptr;
}

// Columns start 2700 twips apart (36, 2736, 5436). Slot i sits at 432 + 252*i, so slot 29 spans
// 7740 to 7980, inside the 8100-high frame. slots_ holds 30 labels a column, so kSlotsPerGroup
// must not exceed 30.
void BoardPanel::build(QWidget* panel) {
    static const char* const kFrameNames[] = {"Pal1Frame", "Pal2Frame", "Pal3Frame"};
    static const char* const kHeadNames[] = {"Pal1Head", "Pal2Head", "Pal3Head"};
    static const char* const kHeadTexts[] = {"Group One", "Group Two", "Group Three"};
    const int frameLeft[] = {36, 2736, 5436};
    const int frameWidth[] = {2676, 2676, 2712};
    const int headHeight[] = {336, 324, 324};
    for (int c = 0; c < 3; ++c) {
        QFrame* f =
            MakeFrame(window_, kFrameNames[c], QRect(frameLeft[c], 36, frameWidth[c], 8100));
        frames_[size_t(c)] = f;
        QLabel* h = MakeBoxedLabel(f, kHeadNames[c], QRect(36, 36, 2568, headHeight[c]));
        h->setAlignment(Qt::AlignCenter);
        h->setText(QLatin1String(kHeadTexts[c]));
        SetColors(h, kWhite, kBlack);
        h->setCursor(Qt::PointingHandCursor);
        heads_[size_t(c)] = h;
        for (int i = 0; i < kSlotsPerGroup; ++i) {
            // Slot names carry a 1-based column and a 0-based index, e.g. "Pal1(0)".
            const QByteArray name = QStringLiteral("Pal%1(%2)").arg(c + 1).arg(i).toLatin1();
            QLabel* s = MakeBoxedLabel(f, name.constData(), QRect(36, 432 + 252 * i, 2568, 240));
            SetColors(s, kWhite, kBlack);
            slots_[size_t(c)][size_t(i)] = s;
        }
    }

    detailsPane_ = MakeFrame(panel, "detailsPane", QRect(72, 2916, 3504, 2460));
    detailsName_ = MakeBoxedLabel(detailsPane_, "detailsName", QRect(72, 36, 3288, 240));
    detailsNumber_ = MakeBoxedLabel(detailsPane_, "detailsNumber", QRect(72, 288, 3288, 240));
    detailsEmail_ = MakeBoxedLabel(detailsPane_, "detailsEmail", QRect(72, 540, 3288, 240));
    detailsNotes_ = MakeBoxedLabel(detailsPane_, "detailsNotes", QRect(72, 864, 3288, 1524));
    detailsNotes_->setWordWrap(true);
    detailsNotes_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QLabel* l : {detailsName_, detailsNumber_, detailsEmail_, detailsNotes_})
        SetColors(l, kWhite, kBlack);

    trash_ = MakeFrame(panel, "Trash", QRect(72, 6408, 3504, 1560));
    trash_->setFrameStyle(QFrame::Box | QFrame::Plain);
    trashLabel_ = MakeLabel(trash_, "trashLabel(0)", "", QRect(108, 504, 3252, 228));
    trashLabel_->setText(QStringLiteral("Trash"));
    trashLabel_->setAlignment(Qt::AlignCenter);
    trashLabel_->setFont(BoldSansSerif());

    dialButton_ = MakeButton(window_, "DialButton", "Dial", QRect(0, 0, 612, 240));
    emailButton_ = MakeButton(window_, "EmailButton", "Email", QRect(0, 0, 612, 240));
    // Both floating buttons stay hidden until detailsChanged shows them from the board's flags.
    dialButton_->hide();
    emailButton_->hide();
}

// Moves widgets relative to where they are now, so each call shifts and resizes them again.
void BoardPanel::adjustForSmallFonts() {
    for (QWidget* w : {static_cast<QWidget*>(detailsName_), static_cast<QWidget*>(detailsNumber_),
                       static_cast<QWidget*>(detailsEmail_)})
        Grow(w, 15);
    for (QFrame* f : frames_) Grow(f, 20);
    Grow(detailsNotes_, -20);
    dialButton_->setFont(SmallFonts());
    emailButton_->setFont(SmallFonts());
    int offset = 0;
    for (int i = 0; i < kSlotsPerGroup; ++i) {
        // The offset grows by 15 at every fifth slot from slot 2, and each slot moves by offset -
        // 30. So slots 0-1 rise 30 twips, 2-6 rise 15, 7-11 stay put, and 27-29 drop 60.
        if (i == 2 || i == 7 || i == 12 || i == 17 || i == 22 || i == 27) offset += 15;
        for (auto& column : slots_) {
            QLabel* s = column[size_t(i)];
            s->setFont(SmallFonts());
            PlaceTwips(s, TwipsOf(s).translated(0, offset - 30));
        }
    }
}

// column is 1-based and index 0-based, as slotLabel expects.
void BoardPanel::slotChanged(int column, int index) {
    const SlotLabel& s = board().slot(column, index);
    QLabel* l = slotLabel(column, index);
    l->setText(s.caption);
    SetColors(l, s.backColor, s.foreColor);
}

void BoardPanel::headChanged(int column) {
    const HeadLabel& h = board().head(column);
    QLabel* l = columnHead(column);
    QFont f = l->font();
    f.setBold(h.bold);
    f.setItalic(h.italic);
    l->setFont(f);
    l->setText(h.caption);
    // Only the background role changes here; the label keeps its existing text colour.
    QPalette p = l->palette();
    p.setColor(QPalette::Window, ToQColor(h.backColor, p));
    l->setPalette(p);
}

void BoardPanel::detailsChanged() {
    const Board& b = board();
    detailsName_->setText(b.detailsName);
    detailsNumber_->setText(b.detailsNumber);
    detailsEmail_->setText(b.detailsEmail);
    detailsNotes_->setText(b.detailsNotes);
    dialButton_->setVisible(b.DialButtonVisible);
    emailButton_->setVisible(b.EmailButtonVisible);
}

} // namespace tw
