// The column heads: naming a group and choosing the group of a column.
#include "forms/FormKit.h"
#include "forms/Twips.h"
#include "forms/groups/GroupNameDialog.h"
#include "forms/groups/GroupPicker.h"
#include "forms/main/BackgroundSync.h"
#include "forms/main/BoardPanel.h"
#include "model/AppState.h"
#include "platform/Platform.h"
#include "storage/BoardLoad.h"
#include "storage/GroupNames.h"
#include "storage/Settings.h"

#include <QFrame>
#include <QLabel>

namespace tw {

void BoardPanel::headReleased(int column, Qt::MouseButtons button) {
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
    if (button == Qt::LeftButton) {
        GroupNameDialog form(buffer, window_);
        form.move(window_->pos() + QPoint(columnFrame(column)->x(), 0));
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
    if (button == Qt::LeftButton) return;

    window_->hide();
    choosingGroup_ = true;
    const std::optional<int> chosen = ChooseGroup(window_, column, group);
    choosingGroup_ = false;
    window_->show();
    if (!chosen) return;
    a.Settings.columnGroup(column) = int16_t(*chosen);
    SaveSettingsOrExit();
    ClearHover();
    LoadBoardOrExit();
}

} // namespace tw
