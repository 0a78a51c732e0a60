// The quick-help panels: a bold title and a body, filled from a table of
// short keys that each control passes on mouse-move.
#pragma once

#include <QString>
#include <optional>

namespace tw {

struct HelpText {
    QString title;
    QString body;
};

// The texts of the main window and of the contact editor; nothing for a key
// that is not in the table.
std::optional<HelpText> MainHelpText(const QString& key);
std::optional<HelpText> EditorHelpText(const QString& key);
std::optional<HelpText> OptionsHelpText(const QString& key);

// The panel's memory of the key it handled last: a key is handled once, and
// again only after another key came in between.
class QuickHelpState {
  public:
    // The texts to show for key, or nothing when the labels must stay as they
    // are (the same key as last time, or a key without texts).
    std::optional<HelpText> take(const QString& key,
                                 std::optional<HelpText> (*table)(const QString&));
    const QString& lastKey() const { return last_; }
    void reset() { last_.clear(); }

  private:
    QString last_;
};

} // namespace tw
