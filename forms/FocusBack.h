// Taking the focus back after handing something to another program.
#pragma once

class QWidget;

namespace tw {

// How often, and how far apart, TakeFocusBack tries. Together about a second:
// the launcher hands a mail address over and is gone within a fraction of
// that, and a window manager that passes the focus back late does so well
// inside it. A program whose window still keeps the focus after that (the
// mail program, with the user writing in it) keeps it on purpose; waiting
// longer would only hold up the handler, and waiting for ever could hang it.
inline constexpr int kFocusTries = 50;
inline constexpr int kFocusRetryMs = 20;

// Gives w the focus. While another window (of this program or another) keeps
// it, lets events run for kFocusRetryMs and tries again, kFocusTries times at
// most. True when w has the focus.
bool TakeFocusBack(QWidget* w);

} // namespace tw
