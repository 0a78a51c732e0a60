#include "forms/FormKit.h"

#include "forms/ManualDrag.h"
#include "forms/Twips.h"
#include "model/AppState.h"
#include "model/Cp1252.h"
#include "model/Records.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QValidator>
#include <algorithm>

namespace tw {

void SetFixedWindowFlags(QWidget* w, Qt::WindowType kind, bool systemMenu) {
    Qt::WindowFlags f = kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
    if (systemMenu) f |= Qt::WindowSystemMenuHint;
    w->setWindowFlags(f);
}

QWidget* MakeHoldfocus(QWidget* parent, const QRect& twips) {
    auto* h = new QWidget(parent);
    h->setObjectName(QStringLiteral("focusSink"));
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

const char* const kCharactersLeftOut =
    " Some characters of the pasted text cannot be kept in the contact files and were left "
    "out. ";

namespace {

// The message is shown once the current event is done: the paste is still
// under way when its text is cut, and a drop is in the middle of the drag
// protocol.
void TellCharactersLeftOut(QObject* box) {
    QTimer::singleShot(0, box, [] {
        services().dialogs->message(QString::fromLatin1(kCharactersLeftOut), app().AppTitle,
                                    MessageIcon::Information);
    });
}

// Typed keys and input-method commits: characters the files cannot hold are
// refused with the alert sound, as the number boxes refuse their keys.
class KeyboardCharacters : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (KeepCp1252(k->text()) != k->text()) {
                PlayAlertSound();
                k->accept();
                return true;
            }
        } else if (e->type() == QEvent::InputMethod) {
            auto* im = static_cast<QInputMethodEvent*>(e);
            const QString commit = im->commitString();
            const QString kept = KeepCp1252(commit);
            if (kept != commit) {
                PlayAlertSound();
                im->setCommitString(kept, im->replacementStart(), im->replacementLength());
            }
        }
        return QObject::eventFilter(o, e);
    }
};

// Where an edit changed the text: the part [start, end) of `now` replaced
// what lay between the same unchanged head and tail in `before`. The cursor
// normally stands right after the inserted text.
struct Span {
    qsizetype start;
    qsizetype end;
};
Span ChangedSpan(const QString& before, const QString& now, qsizetype cursor) {
    qsizetype tail = now.size() - cursor;
    if (cursor < 0 || tail < 0 || tail > before.size() ||
        !before.endsWith(QStringView(now).sliced(cursor))) {
        tail = 0;
        while (tail < before.size() && tail < now.size() &&
               before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
            ++tail;
    }
    const qsizetype most = std::min(before.size(), now.size()) - tail;
    qsizetype head = 0;
    while (head < most && before[head] == now[head]) ++head;
    return {head, now.size() - tail};
}

// The one-line boxes' guard. Qt hands every change of the text to the
// validator before it shows it: a change the user made (the box's modified
// flag is set) may not make the text grow past the limit and may not bring in
// characters the files cannot hold; a text set from code is taken as it is.
class BoxGuard : public QValidator {
  public:
    BoxGuard(QLineEdit* box, int limit) : QValidator(box), box_(box), limit_(limit) {}

    State validate(QString& input, int& pos) const override {
        if (!box_->isModified()) {
            // Set from code, or undone back to that text.
            held_ = {input};
            return take(input);
        }
        if (input == last_ || held_.contains(input)) return take(input);

        const Span span = ChangedSpan(last_, input, pos);
        const QString inserted = input.sliced(span.start, span.end - span.start);
        QString kept = KeepCp1252(inserted);
        if (kept != inserted) TellCharactersLeftOut(box_);
        const qsizetype rest = input.size() - inserted.size();
        const qsizetype room = std::max<qsizetype>(limit_, last_.size()) - rest;
        kept.truncate(std::max<qsizetype>(room, 0));
        if (kept == inserted) return take(input);
        // Nothing of a paste kept: Qt takes the whole edit back, a replaced
        // selection included.
        if (kept.isEmpty() && !inserted.isEmpty()) return Invalid;
        input = input.first(span.start) + kept + input.sliced(span.end);
        pos = int(span.start + kept.size());
        return take(input);
    }

  private:
    State take(const QString& text) const {
        last_ = text;
        held_.insert(text);
        return Acceptable;
    }

    QLineEdit* box_;
    int limit_;
    // The text as it stands, and every text the box has held since it was
    // last set from code.
    mutable QString last_;
    mutable QSet<QString> held_;
};

// The notes box: pasted and dropped text comes in as plain text without the
// characters the files cannot hold.
class NotesEdit : public QPlainTextEdit {
  public:
    using QPlainTextEdit::QPlainTextEdit;

  protected:
    void insertFromMimeData(const QMimeData* source) override {
        if (!source || !source->hasText()) return;
        const QString text = source->text();
        const QString kept = KeepCp1252(text);
        if (kept != text) TellCharactersLeftOut(this);
        if (kept.isEmpty()) return;
        QMimeData plain;
        plain.setText(kept);
        QPlainTextEdit::insertFromMimeData(&plain);
    }
};

} // namespace

QLineEdit* MakeBox(QWidget* parent, const char* name, const QRect& twips, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setValidator(new BoxGuard(e, maxLength));
    e->installEventFilter(new KeyboardCharacters(e));
    PlaceTwips(e, twips);
    return e;
}

QPlainTextEdit* MakeNotesBox(QWidget* parent, const char* name, const QRect& twips) {
    auto* t = new NotesEdit(parent);
    t->setObjectName(QLatin1String(name));
    t->installEventFilter(new KeyboardCharacters(t));
    PlaceTwips(t, twips);
    return t;
}

QFont BoldSansSerif() {
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(7.8);
    f.setBold(true);
    return f;
}

QFont PlainFont() {
    const QFont ordinary = QApplication::font();
    QFont f(ordinary.families(), -1, QFont::Normal, false);
    if (ordinary.pointSizeF() > 0)
        f.setPointSizeF(ordinary.pointSizeF());
    else
        f.setPixelSize(ordinary.pixelSize());
    f.setStyle(QFont::StyleNormal);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

QFont SmallFonts() {
    QFont f(QStringLiteral("Small Fonts"));
    f.setPointSize(7);
    return f;
}

Qt::MouseButtons HandledButtons(Qt::MouseButtons b) {
    return b & (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton);
}

std::optional<MouseArgs> MouseArgsOf(QEvent* e) {
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return std::nullopt;
    auto* m = static_cast<QMouseEvent*>(e);
    const Qt::MouseButtons button =
        HandledButtons(type == QEvent::MouseMove ? m->buttons() : Qt::MouseButtons(m->button()));
    return MouseArgs{type, button, TwX(m->position().x()), TwY(m->position().y()),
                     m->position().toPoint()};
}

void OnMouseUp(QWidget* w, std::function<void(Qt::MouseButton button)> handler) {
    auto* tap = new EventTap(
        [w, handler = std::move(handler)](QObject*, QEvent* e) {
            const std::optional<MouseArgs> m = MouseArgsOf(e);
            if (m && m->type == QEvent::MouseButtonRelease && w->rect().contains(m->pixels)) {
                const auto button = Qt::MouseButton(m->button.toInt());
                QMetaObject::invokeMethod(
                    w, [handler, button] { handler(button); }, Qt::QueuedConnection);
            }
            return false;
        },
        w);
    w->installEventFilter(tap);
}

QIcon AppIcon() {
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 32, 48, 64, 128})
            i.addFile(QStringLiteral(":/icons/tarnwick-contacts-%1.png").arg(size),
                      QSize(size, size));
        return i;
    }();
    return icon;
}

} // namespace tw
