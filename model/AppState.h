// Values shared by the whole program for the length of a run: the folders,
// the settings record, the shared record buffers and the small hand-over
// values between forms.
#pragma once

#include "model/Records.h"

#include <QString>

namespace tw {

// One contact's colour, name, number and email as the contact clipboard
// holds them (the first four fields of a contact record). Empty while its
// name is blank, as it starts.
struct ContactClipRecord {
    int32_t Color = kWhite;
    TextField Name = BlankField();
    TextField Number = BlankField();
    TextField Email = BlankField();
};

struct AppState {
    QString AppTitle = QStringLiteral(" Tarnwick Contacts");

    // Folders, each ending in "/".
    QString ProgramFolder;
    QString WindowsFolder;
    QString CommonDataFolder;
    QString PrivateDataFolder;
    QString DataFolder;
    QString UserName;
    bool IsAdministrator = false;

    SettingsRecord Settings;

    // Hand-over value of the modal forms; 1 between a first-run settings load
    // and the first show of the main window.
    int16_t DialogValue = 0;
    // The column that opened the group picker.
    int16_t PickerColumn = 0;
    // Height of a window caption with its borders, in twips.
    int CaptionHeight = 0;
    QString InitialCaption;

    // The contact open in the editor (column 1 to 3, slot 0 to 29), and 1
    // while the editor is loaded.
    int16_t EditorTargetColumn = 0;
    int16_t EditorTargetSlot = 0;
    int16_t EditorOpen = 0;

    // The number DialNumber hands to the dialling window PhoneForm; empty
    // except while the window opens.
    QString DialingNumber;

    ContactRecord ContactBuffer;
    GroupNameRecord GroupNameBuffer;
    ContactClipRecord ContactClip;
};

AppState& app();
// Back to the state before start-up (tests).
void ResetAppState();

} // namespace tw
