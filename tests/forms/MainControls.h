// The controls of the main window, found by their names as a user's tools
// would find them.
#pragma once

#include "forms/ManualDrag.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace tw::test {

template <class T = QWidget> T* Named(const QWidget& window, const QString& name) {
    return window.findChild<T*>(name);
}
template <class T = QWidget> T* Named(const QWidget& window, const char* name) {
    return Named<T>(window, QLatin1String(name));
}
inline QFrame* BoardFrame(const QWidget& window, int column) {
    return Named<QFrame>(window, QStringLiteral("Pal%1Frame").arg(column));
}
inline QLabel* BoardHead(const QWidget& window, int column) {
    return Named<QLabel>(window, QStringLiteral("Pal%1Head").arg(column));
}
inline QLabel* BoardSlot(const QWidget& window, int column, int index) {
    return Named<QLabel>(window, QStringLiteral("Pal%1(%2)").arg(column).arg(index));
}
// The title (0) and the body (1) of the quick-help panel.
inline QLabel* HelpLabel(const QWidget& window, int index) {
    return Named<QLabel>(*Named(window, "helpPanel"), QStringLiteral("HelpLabel(%1)").arg(index));
}
// The drag of the board's slots and heads.
inline ManualDrag* BoardDrag(const QWidget& window) {
    return Named<ManualDrag>(window, "boardDrag");
}

} // namespace tw::test
