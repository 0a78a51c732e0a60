/*
 * Maps each quick-help key of the main window, the contact editor and the options dialog to a
 * title and a body for the help panel. Each overload is a switch over one enum. Bodies are built
 * by joining literals with the paragraph and line breaks defined below. The header's
 * QuickHelpState::take calls these overloads, and only when the key differs from the one it
 * handled last, so each text is built once per change of hovered control.
 */
#include "rules/QuickHelp.h"

namespace tw {

namespace {

// Paragraph and line breaks of the help bodies.
const QString P = QStringLiteral("\r\n\r\n");
// L is one CR LF line break and P is two, giving an empty line between paragraphs. Bodies that end
// in P or L keep those breaks after their last sentence.
const QString L = QStringLiteral("\r\n");

} // namespace

// Every enumerator of MainHelp has its own case, so the fallback after the switch is reached only
// by a value outside the enum, such as an integer cast to MainHelp.
HelpText QuickHelpText(MainHelp key) {
    switch (key) {
    case MainHelp::EmptyContactSlot:
        // The empty and the filled slot share this first sentence. Only the filled slot adds the
        // drag and right-drag paragraphs, since an empty slot has nothing to move or copy.
        return {"Contact Name", "Click to add or edit a contact." + P};
    case MainHelp::FilledContactSlot:
        return {"Contact Name", "Click to add or edit a contact." + P + "Drag to move or delete." +
                                    P + "Right Drag to copy."};
    // Joins the two drag hints with L rather than P, so they read as consecutive lines of one
    // paragraph.
    case MainHelp::GroupHead:
        return {"Group Name", "Click to name or re-name group." + P +
                                  "Drag to trash to delete all contacts in group." + L +
                                  "Drag to another group name to switch columns." + P +
                                  "Right click to change group." + P +
                                  "There are 100 groups. You can display any three at one time."};
    case MainHelp::DialButton:
        return {"Dial Button", "Lift the handset and click here to dial this contact."};
    case MainHelp::EmailButton:
        return {"Email Button", "Start an email to this contact."};
    case MainHelp::DetailsPane:
        return {"Reminders",
                "Shows the number and email for the contact that the mouse is over plus "
                "the start of any notes." +
                    P};
    case MainHelp::HelpPanel:
        return {"Quick Help", "Shows help for the item the mouse is over." + P};
    case MainHelp::GlobalChangeButton:
        return {"Number/Address Change",
                "If a number or address changes and it is listed more than "
                "once in the program, change it here to update all entries." +
                    P};
    case MainHelp::NameSearchButton:
        return {"Name Search",
                "Click to search for a contact name." + P + "Shortcut key = Space Bar."};
    case MainHelp::OptionsButton:
        return {"Options", "Choose a hot key or screen edge button to activate." + P +
                               "Set auto-minimize and select modem comport."};
    case MainHelp::UpgradesButton:
        return {"Upgrades", "Click here to check you have the latest version." + P};
    case MainHelp::Trash:
        return {"Trash Area", "Drag contacts or groups here to delete." + P};
    }
    // Reached only for a value outside MainHelp. The title and body are then default-constructed
    // empty QStrings, which empties the panel.
    return {};
}

// Texts for the contact editor. Blank returns two empty strings, so controls mapped to it clear
// the panel instead of keeping the previous item's text.
HelpText QuickHelpText(EditorHelp key) {
    switch (key) {
    case EditorHelp::HelpPanel:
        return {
            "Quick Help",
            "Shows help for the item the mouse is over." + P +
                "After entering the contact details below, you can dial or email from here and "
                "keep notes." +
                P +
                "The number and email you enter below are the ones you can use directly from the "
                "main window." +
                P +
                "You can enter other numbers in the slots on the right and dial or email them from "
                "here."};
    case EditorHelp::ContactName:
        return {"Contact Name", "Enter or edit the contact name here." + P +
                                    "The contact name is what is shown in the main window." + P};
    case EditorHelp::Number:
        // The examples after "Examples" are separated by L, putting one example number on each
        // line directly under the heading.
        return {"Phone Number",
                "Numbers can be formatted with spaces,dashes or brackets" + P +
                    "International dialing codes must be entered in full, ie 001 not +1" + P +
                    "If you need a delay to get an outside line, use one or more commas - One "
                    "comma = 2 "
                    "seconds approx." +
                    P + "Examples" + L + "9,234 234 2345" + L + "(234) 234 2345" + L +
                    "234-234-2345"};
    case EditorHelp::Email:
        return {"Email Address", "If the contact has an email address, enter it here."};
    case EditorHelp::ColorChoice:
        return {"Highlight Color",
                "Select color to highlight the contact name on the main window."};
    case EditorHelp::Notes:
        return {"Freehand Notes", "Keep any information you need about the contact here." + P};
    case EditorHelp::DialContactButton:
        return {"Dial Button", "Lift the handset and click here to dial."};
    case EditorHelp::EmailContactButton:
        return {"Email Button", "Start an email to this email address."};
    case EditorHelp::SaveAndCloseButton:
        return {"Exit Button",
                "Save and exit to main window." + P +
                    "You can also save and exit by clicking in the trash area or the top "
                    "right number display box."};
    case EditorHelp::EntrySlot:
        return {
            "Additional Contacts",
            "Click to add or edit." + P + "Drag to move or delete." + P +
                "You can use these slots for other numbers for the main contact." + P +
                "You can also add numbers that you might want to call while keeping notes on this "
                "contact." +
                P + "To move or copy to another main contact screen, use right click menu."};
    case EditorHelp::DialEntryButton:
        return {"Dial Button", "Lift the handset and click here to dial this number."};
    case EditorHelp::EmailEntryButton:
        return {"Email Button", "Start an email to this contact."};
    case EditorHelp::Trash:
        return {"Trash Area", "Drop additional numbers here to delete." + P +
                                  "You can also click here to save and exit."};
    case EditorHelp::EntryDetails:
        return {"Additional Numbers",
                "Shows the number and email for the additional contact that the mouse is over." +
                    P + "You can also click here to save and exit."};
    case EditorHelp::PrintButton:
        return {"Print the Notes",
                "Click the left hand side of the button to print in portrait." + P +
                    "Click the right hand side of the button to print in landscape."};
    case EditorHelp::Blank:
        // Explicit empty title and body: the same result as the fallback below, but reached on
        // purpose through an enumerator.
        return {QString(), QString()};
    }
    // Reached only for a value outside EditorHelp, and returns an empty title and body.
    return {};
}

// Texts for the options dialog rows, keyed by OptionsHelp, with the same empty fallback as the
// other two overloads.
HelpText QuickHelpText(OptionsHelp key) {
    switch (key) {
    case OptionsHelp::DataLocation:
        return {
            "Contact Data Location",
            "Each Windows user has his own private contact data which no other user can access." +
                P +
                "Users with administrator privileges also have access to a common set of contact "
                "data." +
                P +
                "The common data is shared only by administrator users. It is not available to "
                "limited users."};
    case OptionsHelp::ModemPort:
        return {
            "Telephone Modem Com Port",
            "If you have one telephone line connected to your PC, leave auto-find selected." + P +
                "If you have more than one line, auto-find will dial out on the modem connected to "
                "the lowest com port number. " +
                P +
                "If that is not the modem you want to dial out on, select the com port for the "
                "modem you want to use."};
    case OptionsHelp::FunctionKey:
        return {"Function Key Activation",
                "You can activate the program by function key." + P +
                    "Choose a key that you do not regularly use in other "
                    "programs."};
    case OptionsHelp::ScreenEdges:
        return {
            "Screen Edge Button",
            "When you want to use the program, you can bring it to the foreground by clicking its "
            "icon in the task bar or by using the Windows keys Alt+Tab." +
                P +
                "For a faster method, select one or more of these buttons and an activation button "
                "will appear under the mouse whenever you touch the selected screen edge(s)." +
                L};
    case OptionsHelp::AutoMinimize:
        return {"Auto-Minimize",
                "Select this option to have the program minimize automatically "
                "whenever you dial a number or start an email from the main window."};
    case OptionsHelp::QuickHelpSwitch:
        return {"Quick help",
                "When quick help is turned off, the help area on the main window becomes "
                "an easy hit minimize button."};
    case OptionsHelp::HelpPanel:
        return {"Quick Help", "Shows help for the item that the mouse is over."};
    }
    // Reached only for a value outside OptionsHelp. The caller then receives empty strings.
    return {};
}

} // namespace tw
