// Values shared by the whole program for the length of a run: the folders,
// the settings record, the title and the contact clipboard. Windows take
// their inputs and give back their results; nothing passes between them here.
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

    // Height of a window caption with its borders, in twips.
    int CaptionHeight = 0;
    QString InitialCaption;

    ContactClipRecord ContactClip;
};

AppState& app();
// Back to the state before start-up (tests).
void ResetAppState();

} // namespace tw
