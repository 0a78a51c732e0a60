/*
 * Keeps the fixed-size settings record in Dial.ini inside the private data folder.
 * LoadSettingsOrExit fills app().Settings from the file, or from first-start defaults written at
 * once when the file is empty. It then saves, repairs out-of-range fields and moves a window that
 * would open off screen. PeekSettingsOrExit builds the same repaired record without creating or
 * writing the file, and SaveSettingsOrExit writes app().Settings back at offset 0.
 */
#include "storage/Settings.h"

#include "model/AppState.h"
#include "platform/Platform.h"
#include "storage/FileIO.h"

#include <cerrno>
#include <fcntl.h>

namespace tw {

namespace {

QString SettingsPath() {
    return app().PrivateDataFolder + QStringLiteral("Dial.ini");
}

// The record of a first start.
SettingsRecord FirstSettings() {
    SettingsRecord s;
    s.Column1Group = 0;
    s.Column2Group = 1;
    s.Column3Group = 2;
    s.DataLocation = 1;
    return s;
}

// A value outside [lo, hi] becomes the given repair value, not the nearer bound: a FunctionKey of
// 13 becomes 1, not 12.
void Clamp(int16_t& v, int lo, int hi, int16_t repaired) {
    if (v < lo || v > hi) v = repaired;
}

} // namespace

void RepairSettings(SettingsRecord& s) {
    Clamp(s.DataLocation, 0, 1, 1);
    Clamp(s.Column1Group, 0, kGroupCount - 1, 0);
    Clamp(s.Column2Group, 0, kGroupCount - 1, 1);
    Clamp(s.Column3Group, 0, kGroupCount - 1, 2);
    Clamp(s.ModemPort, 0, 7, 0);
    Clamp(s.FunctionKey, 1, 12, 1);
    Clamp(s.HelpOff, 0, 1, 0);
    for (int16_t* f :
         {&s.EdgeTop, &s.EdgeBottom, &s.EdgeLeft, &s.EdgeRight, &s.AutoMinimize, &s.LargeNotesFont})
        Clamp(*f, 0, 1, 0);
    s.Reserved = 0;
}

LoadedSettings LoadSettingsOrExit() {
    AppState& a = app();
    LoadedSettings loaded;
    {
        DataFile f = OpenDataFileOrExit(SettingsPath());
        if (f.size() > 0) {
            a.Settings = SettingsRecord::fromBytes(f.read(0, SettingsRecord::kSize));
        } else {
            loaded.firstStart = true;
            a.Settings = FirstSettings();
            f.write(0, a.Settings.toBytes());
        }
    }
    // Runs before RepairSettings, so what is written here is the record as read (or the defaults),
    // with out-of-range fields still as they were.
    SaveSettingsOrExit();
    RepairSettings(a.Settings);

    const Screen& screen = *services().screen;
    SettingsRecord& s = a.Settings;
    // A position within 1000 twips of the bottom or right edge, or beyond it, resets both to 0 and
    // saves. For example, on a screen 15360 twips wide a WindowLeft of 14500 exceeds 14360 and is
    // reset.
    if (s.WindowTop > screen.heightTwips() - 1000 || s.WindowLeft > screen.widthTwips() - 1000) {
        s.WindowTop = 0;
        s.WindowLeft = 0;
        SaveSettingsOrExit();
    }
    // Negative positions are raised to 0 in memory only, with no save.
    if (s.WindowTop < 0) s.WindowTop = 0;
    if (s.WindowLeft < 0) s.WindowLeft = 0;
    return loaded;
}

SettingsRecord PeekSettingsOrExit() {
    const QString path = SettingsPath();
    SettingsRecord s = FirstSettings();
    // Read only, and never through a link at its name, as every data file.
    const int fd = OpenNoFollow(path, O_RDONLY | O_NONBLOCK, 0);
    // A missing file is no failure here: the first-start defaults set above stand, and any other
    // open error ends the program.
    if (fd < 0 && errno != ENOENT) ExitOnDataFileFailure(FileError::FromErrno(path, errno), "read");
    if (fd >= 0) {
        const DataFile f(fd, path);
        if (f.size() > 0) s = SettingsRecord::fromBytes(f.read(0, SettingsRecord::kSize));
    }
    RepairSettings(s);
    return s;
}

void SaveSettingsOrExit() {
    DataFile f = OpenDataFileOrExit(SettingsPath());
    f.write(0, app().Settings.toBytes());
}

} // namespace tw
