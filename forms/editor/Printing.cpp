// The contact editor's print button: the notes on the default printer.
#include "forms/FormKit.h"
#include "forms/ManualDrag.h"
#include "forms/Twips.h"
#include "forms/editor/ContactEditor.h"
#include "model/AppState.h"
#include "platform/Platform.h"
#include "rules/PrintNotes.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

namespace tw {

void ContactEditor::connectPrint() {
    // A button released over the print button prints; a press taken off the
    // button before its release does not.
    auto* tap = new EventTap(
        [this](QObject*, QEvent* e) {
            const std::optional<MouseArgs> mouse = MouseArgsOf(e);
            if (!mouse || mouse->type != QEvent::MouseButtonRelease ||
                !printButton->rect().contains(mouse->pixels))
                return false;
            printButton->setDown(false); // drawn up while the job is made
            printNotes(mouse->button, mouse->x, mouse->y);
            return false;
        },
        this);
    printButton->installEventFilter(tap);
}

void ContactEditor::printNotes(Qt::MouseButtons, double x, double) {
    focusSink->setFocus();
    const QString notes = visibleNotesBox()->toPlainText();
    if (notes.isEmpty()) return;
    Printer* printer = services().printer;
    if (!printer) {
        PlayAlertSound();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const PrintResult result =
        PrintNotes(*printer, notes, PrintOrientation(TwipsOf(printButton).width(), x));
    QApplication::restoreOverrideCursor();
    switch (result.outcome) {
    case PrintOutcome::NothingToPrint:
    case PrintOutcome::Printed:
        break;
    case PrintOutcome::NoPrinter:
        // Nothing to tell but that nothing happened.
        PlayAlertSound();
        break;
    case PrintOutcome::Failed:
        PlayAlertSound();
        services().dialogs->message(PrintFailureText(result.reason), app().AppTitle,
                                    MessageIcon::Exclamation);
        break;
    }
}

} // namespace tw
