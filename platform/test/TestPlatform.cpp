/*
 * Test doubles for the platform services: the constructor installs them, the destructor removes
 * them, and runModal answers each modal form with the next queued script.
 */
#include "platform/test/TestPlatform.h"

#include <QDialog>
#include <QTimer>
#include <sys/stat.h>

namespace tw {

void TestEnvironment::setNormalAttributes(const QString& path) const {
    const QByteArray p = path.toLocal8Bit();
    struct stat st {};
    if (::stat(p.constData(), &st) == 0) ::chmod(p.constData(), (st.st_mode & 07777) | S_IWUSR);
}

int TestDialogs::runModal(QDialog& form) {
    if (scripts.empty()) {
        unanswered << form.objectName();
        // With no script left the form is never shown; its name is recorded and 0 returned.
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
    // A nonzero script result wins over the code exec returns.
    return result != 0 ? result : code;
}

TestPlatform::TestPlatform() {
    installServices({&env, &dialogs, &screen, &clock, &life, &hook});
}

TestPlatform::~TestPlatform() { installServices({}); }

} // namespace tw
