// Text reaching a box the ways a user brings it in: a key, an input-method
// commit, the clipboard, a drop.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

namespace tw::test {

// One key press that types text, as a keyboard layout or a compose sequence
// sends a character that has no key of its own.
inline void TypeKey(QWidget* box, const QString& text) {
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text, Qt::NoModifier);
}

inline void Commit(QWidget* box, const QString& text) {
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(box, &e);
}

// Ctrl+V with text on the clipboard; then the events that follow a paste run.
inline void Paste(QWidget* box, const QString& text) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::processEvents();
}

// Text dragged in from elsewhere and dropped at the end of the box.
inline void Drop(QWidget* box, const QString& text) {
    QMimeData mime;
    mime.setText(text);
    auto* notes = qobject_cast<QPlainTextEdit*>(box);
    QWidget* target = notes ? notes->viewport() : box;
    const QPoint at(target->width() - 2, target->height() - 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QCoreApplication::processEvents();
}

inline QString TextOf(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) return line->text();
    return static_cast<QPlainTextEdit*>(box)->toPlainText();
}

} // namespace tw::test
