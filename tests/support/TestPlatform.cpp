#include "support/TestPlatform.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <sys/stat.h>

namespace tw {

void TestEnvironment::setNormalAttributes(const QString& path) const {
    MakeOwnFileWritable(path);
}

int TestDialogs::runModal(QDialog& form) {
    if (scripts.empty()) {
        unanswered << form.objectName();
        return 0;
    }
    auto script = std::move(scripts.front());
    scripts.pop_front();
    // The script runs inside the form's own modal loop, as a user would.
    int result = 0;
    QTimer::singleShot(0, &form, [&form, &result, script] {
        result = script(form);
        if (form.isVisible()) form.done(result);
    });
    const int code = form.exec();
    return result != 0 ? result : code;
}

WindowId TestWindows::findByTitle(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title && w->testAttribute(Qt::WA_WState_Created)) return idOf(w);
    for (const auto& [id, t] : titles)
        if (t == title) return id;
    return 0;
}

void TestWindows::setForeground(QWidget* w) {
    calls << QStringLiteral("foreground");
    if (grantForeground) active = idOf(w);
}

void TestWindows::setTopmost(QWidget*, bool on) {
    calls << (on ? QStringLiteral("topmost") : QStringLiteral("not topmost"));
}

WindowId TestWindows::idOf(QWidget* w) {
    // Made-up ids for the program's own windows, apart from the titles' ids.
    return w ? 0x100000 + reinterpret_cast<quintptr>(w) % 0xFFFFF : 0;
}

TestPlatform::TestPlatform() {
    installServices(
        {&env, &dialogs, &screen, &clock, &life, &hook, &windows, &pointer, &keys, &tray, &sound});
}

TestPlatform::~TestPlatform() {
    installServices({});
}

} // namespace tw
