#include "rules/QuickHelp.h"

#include <QHash>

namespace tw {

namespace {

// Paragraph and line breaks of the help bodies.
const QString P = QStringLiteral("\r\n\r\n");
const QString L = QStringLiteral("\r\n");

using Table = QHash<QString, HelpText>;

const Table& MainTable() {
    static const Table t = {
        {"p", {"Contact Name", "Click to add or edit a contact." + P}},
        {"p1",
         {"Contact Name", "Click to add or edit a contact." + P + "Drag to move or delete." + P +
                              "Right Drag to copy."}},
        {"1h",
         {"Group Name", "Click to name or re-name group." + P +
                            "Drag to trash to delete all contacts in group." + L +
                            "Drag to another group name to switch columns." + P +
                            "Right click to change group." + P +
                            "There are 100 groups. You can display any three at one time."}},
        {"d", {"Dial Button", "Lift the handset and click here to dial this contact."}},
        {"e", {"Email Button", "Start an email to this contact."}},
        {"cc",
         {"Reminders", "Shows the number and email for the contact that the mouse is over plus "
                       "the start of any notes." +
                           P}},
        {"h", {"Quick Help", "Shows help for the item the mouse is over." + P}},
        {"g",
         {"Number/Address Change", "If a number or address changes and it is listed more than "
                                   "once in the program, change it here to update all entries." +
                                       P}},
        {"f",
         {"Name Search", "Click to search for a contact name." + P + "Shortcut key = Space Bar."}},
        {"o",
         {"Options", "Choose a hot key or screen edge button to activate." + P +
                         "Set auto-minimize and select modem comport."}},
        {"u", {"Upgrades", "Click here to check you have the latest version." + P}},
        {"tr", {"Trash Area", "Drag contacts or groups here to delete." + P}},
    };
    return t;
}

const Table& EditorTable() {
    static const Table t = {
        {"help",
         {"Quick Help",
          "Shows help for the item the mouse is over." + P +
              "After entering the contact details below, you can dial or email from here and "
              "keep notes." +
              P +
              "The number and email you enter below are the ones you can use directly from the "
              "main window." +
              P +
              "You can enter other numbers in the slots on the right and dial or email them from "
              "here."}},
        {"contact",
         {"Contact Name", "Enter or edit the contact name here." + P +
                              "The contact name is what is shown in the main window." + P}},
        {"number",
         {"Phone Number",
          "Numbers can be formatted with spaces,dashes or brackets" + P +
              "International dialing codes must be entered in full, ie 001 not +1" + P +
              "If you need a delay to get an outside line, use one or more commas - One comma = 2 "
              "seconds approx." +
              P + "Examples" + L + "9,234 234 2345" + L + "(234) 234 2345" + L + "234-234-2345"}},
        {"em", {"Email Address", "If the contact has an email address, enter it here."}},
        {"color",
         {"Highlight Color", "Select color to highlight the contact name on the main window."}},
        {"txt", {"Freehand Notes", "Keep any information you need about the contact here." + P}},
        {"d", {"Dial Button", "Lift the handset and click here to dial."}},
        {"e", {"Email Button", "Start an email to this email address."}},
        {"s",
         {"Exit Button", "Save and exit to main window." + P +
                             "You can also save and exit by clicking in the trash area or the top "
                             "right number display box."}},
        {"ss",
         {"Additional Contacts",
          "Click to add or edit." + P + "Drag to move or delete." + P +
              "You can use these slots for other numbers for the main contact." + P +
              "You can also add numbers that you might want to call while keeping notes on this "
              "contact." +
              P + "To move or copy to another main contact screen, use right click menu."}},
        {"dial", {"Dial Button", "Lift the handset and click here to dial this number."}},
        {"email", {"Email Button", "Start an email to this contact."}},
        {"trash",
         {"Trash Area", "Drop additional numbers here to delete." + P +
                            "You can also click here to save and exit."}},
        {"sf",
         {"Additional Numbers",
          "Shows the number and email for the additional contact that the mouse is over." + P +
              "You can also click here to save and exit."}},
        {"pr",
         {"Print the Notes", "Click the left hand side of the button to print in portrait." + P +
                                 "Click the right hand side of the button to print in landscape."}},
        {"bl", {QString(), QString()}},
    };
    return t;
}

const Table& OptionsTable() {
    static const Table t = {
        {"do",
         {"Contact Data Location",
          "Each Windows user has his own private contact data which no other user can access." + P +
              "Users with administrator privileges also have access to a common set of contact "
              "data." +
              P +
              "The common data is shared only by administrator users. It is not available to "
              "limited users."}},
        {"modem",
         {"Telephone Modem Com Port",
          "If you have one telephone line connected to your PC, leave auto-find selected." + P +
              "If you have more than one line, auto-find will dial out on the modem connected to "
              "the lowest com port number. " +
              P +
              "If that is not the modem you want to dial out on, select the com port for the "
              "modem you want to use."}},
        {"functionframe",
         {"Function Key Activation", "You can activate the program by function key." + P +
                                         "Choose a key that you do not regularly use in other "
                                         "programs."}},
        {"topoption",
         {"Screen Edge Button",
          "When you want to use the program, you can bring it to the foreground by clicking its "
          "icon in the task bar or by using the Windows keys Alt+Tab." +
              P +
              "For a faster method, select one or more of these buttons and an activation button "
              "will appear under the mouse whenever you touch the selected screen edge(s)." +
              L}},
        {"frame5",
         {"Auto-Minimize", "Select this option to have the program minimize automatically "
                           "whenever you dial a number or start an email from the main window."}},
        {"frame11",
         {"Quick help", "When quick help is turned off, the help area on the main window becomes "
                        "an easy hit minimize button."}},
        {"helpframe", {"Quick Help", "Shows help for the item that the mouse is over."}},
    };
    return t;
}

std::optional<HelpText> Find(const Table& t, const QString& key) {
    auto it = t.find(key);
    if (it == t.end()) return std::nullopt;
    return *it;
}

} // namespace

std::optional<HelpText> MainHelpText(const QString& key) {
    return Find(MainTable(), key);
}
std::optional<HelpText> EditorHelpText(const QString& key) {
    return Find(EditorTable(), key);
}

std::optional<HelpText> OptionsHelpText(const QString& key) {
    return Find(OptionsTable(), key);
}

std::optional<HelpText> QuickHelpState::take(const QString& key,
                                             std::optional<HelpText> (*table)(const QString&)) {
    if (key == last_) return std::nullopt;
    last_ = key;
    return table(key);
}

} // namespace tw
