// The column heads: naming a group and choosing the group of a column.
#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "forms/groups/GroupNameDialog.h"
#include "forms/groups/GroupPicker.h"
#include "forms/main/BackgroundSync.h"
#include "forms/main/MainWindow.h"
#include "model/AppState.h"
#include "storage/BoardLoad.h"
#include "storage/GroupNames.h"
#include "storage/Settings.h"

#include <QFrame>
#include <QLabel>

namespace tw {

void MainWindow::headReleased(int column, int button) {
    AppState& a = app();
    Board& b = board();
    HeadLabel& head = b.head(column);
    const int group = a.Settings.columnGroup(column);

    // The buffer holds the head as it is shown: a placeholder caption
    // becomes the stored name.
    GroupNameRecord buffer;
    buffer.Bold = head.bold ? 1 : 0;
    buffer.Italic = head.italic ? 1 : 0;
    buffer.Color = head.backColor;
    buffer.Name = MakeField(head.caption);

    const QByteArray before = buffer.toBytes();
    if (button == 1) {
        GroupNameDialog form(buffer, this);
        form.move(pos() + QPoint(columnFrame(column)->x(), 0));
        services().dialogs->runModal(form);
        buffer = form.nameRecord();
        head.caption = TrimSpaces(FieldText(buffer.Name));
        head.backColor = buffer.Color;
        head.bold = buffer.Bold != 0;
        head.italic = buffer.Italic != 0;
        b.notifyHead(column);
    }

    WriteGroupNameOrExit(a.DataFolder, group, buffer);
    // The group's name travels with its contacts to the server.
    if (buffer.toBytes() != before) DataWritten();
    if (button == 1) return;

    hide();
    choosingGroup_ = true;
    const std::optional<int> chosen = ChooseGroup(this, column, group);
    choosingGroup_ = false;
    show();
    if (!chosen) return;
    a.Settings.columnGroup(column) = int16_t(*chosen);
    SaveSettingsOrExit();
    ClearHover();
    LoadBoardOrExit();
}

} // namespace tw
