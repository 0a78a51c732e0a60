// The quick-help panels: a bold title and a body, filled from a table keyed
// by the control that each window passes on mouse-move.
#pragma once

#include <QString>
#include <optional>

namespace tw {

struct HelpText {
    QString title;
    QString body;
};

// The main window's controls that explain themselves.
enum class MainHelp {
    EmptyContactSlot,
    FilledContactSlot,
    GroupHead,
    DialButton,
    EmailButton,
    DetailsPane,
    HelpPanel,
    GlobalChangeButton,
    NameSearchButton,
    OptionsButton,
    UpgradesButton,
    Trash,
};

// The contact editor's controls that explain themselves.
enum class EditorHelp {
    HelpPanel,
    ContactName,
    Number,
    Email,
    ColorChoice,
    Notes,
    DialContactButton,
    EmailContactButton,
    SaveAndCloseButton,
    EntrySlot,
    DialEntryButton,
    EmailEntryButton,
    Trash,
    EntryDetails,
    PrintButton,
    // Controls without help of their own (save-and-continue, bold): the panel
    // is emptied.
    Blank,
};

// The options dialog's rows that explain themselves.
enum class OptionsHelp {
    DataLocation,
    ModemPort,
    FunctionKey,
    ScreenEdges,
    AutoMinimize,
    QuickHelpSwitch,
    HelpPanel,
};

// The texts of each window's controls.
HelpText QuickHelpText(MainHelp key);
HelpText QuickHelpText(EditorHelp key);
HelpText QuickHelpText(OptionsHelp key);

// A panel's memory of the key it handled last: a key is handled once, and
// again only after another key came in between.
template <typename Key> class QuickHelpState {
  public:
    // The texts to show for key, or nothing when the labels must stay as they
    // are (the same key as last time).
    std::optional<HelpText> take(Key key) {
        if (last_ == key) return std::nullopt;
        last_ = key;
        return QuickHelpText(key);
    }
    std::optional<Key> lastKey() const { return last_; }
    void reset() { last_.reset(); }

  private:
    std::optional<Key> last_;
};

} // namespace tw
