// `tarnwick-contacts --sync`: one two-way sync of the data folder the program
// shows with the address book set up by --sync-setup, without a window.
#pragma once

namespace tw {

// Runs the sync and prints what it did on standard output and every problem
// on standard error (with progress there on a terminal when it takes longer
// than a moment). 0 when all went well, 1 when something was said on
// standard error.
int RunSyncCommand(int argc, char** argv);

} // namespace tw
