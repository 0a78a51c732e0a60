/*
 * Holds the one board, the drag threshold test, the tag packing and the hover clearing that tells
 * the views.
 */
#include "model/Board.h"

#include <cmath>

namespace tw {

namespace {
Board g_board;
}

Board& board() {
    return g_board;
}

void ResetBoard() {
    g_board = Board();
}

void RecordMouseDown(double x, double y) {
    board().DragState.DownX = float(x);
    board().DragState.DownY = float(y);
}

bool PassesDragThreshold(Qt::MouseButtons buttons, const DragStateRecord& d, double x, double y) {
    if (!buttons) return false;
    // With the mouse-down point at (100, 100), a move to (149, 130) starts no drag; a move to
    // (150, 100) does, because 50 is not below the threshold.
    return !(std::abs(x - d.DownX) < kDragThreshold && std::abs(y - d.DownY) < kDragThreshold);
}

QString MakeTag(const QString& number, const QString& email) {
    return number + QChar(0) + email;
}

void SplitTag(const QString& tag, QString& number, QString& email) {
    // The first NUL splits the tag, so any later NUL stays in the email.
    qsizetype p = tag.indexOf(QChar(0));
    if (p < 0) {
        number.clear();
        email.clear();
        return;
    }
    number = tag.left(p);
    email = tag.mid(p + 1);
}

void ClearHover() {
    Board& b = board();
    HoverMarkRecord& m = b.HoverMark;
    // The board slot gets its saved background and a black text colour back; an editor entry is
    // handed on only while an editor is open.
    if (m.Kind == HoverKind::BoardSlot) {
        SlotLabel& s = b.slot(m.Column, m.Index);
        s.backColor = m.SavedColor;
        s.foreColor = kBlack;
        b.notifySlot(m.Column, m.Index);
    } else if (m.Kind == HoverKind::EditorEntry && b.editorView) {
        b.editorView->entryUnmarked(m.Index, m.SavedColor);
    }
    b.detailsName.clear();
    b.detailsNumber.clear();
    b.detailsEmail.clear();
    // With the kind set to Nothing, a second call changes no slot and only empties the details
    // again.
    m.Kind = HoverKind::Nothing;
    m.SavedColor = kWhite;
    b.DialButtonVisible = false;
    b.EmailButtonVisible = false;
    b.notifyDetails();
}

} // namespace tw
