// The fixed-layout records of the data files, written to disk byte for byte:
// little-endian signed integers, 60-byte Windows-1252 text fields padded with
// spaces, no terminators and no padding between fields.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

namespace tw {

constexpr int kTextFieldSize = 60;
constexpr int kExtraCount = 25;
constexpr int kSlotsPerGroup = 30;
constexpr int kGroupCount = 100;

constexpr int32_t kWhite = 0x00FFFFFF;
constexpr int32_t kBlack = 0x00000000;
constexpr int32_t kPurple = 0x00800080;

// One stored text field: the raw bytes, kept as read so that a record copied
// from slot to slot stays byte-exact whatever it holds.
using TextField = std::array<char, kTextFieldSize>;

// Text followed by spaces up to 60 bytes; longer text keeps its first 60.
TextField MakeField(const QString& text);
// A field of 60 spaces.
TextField BlankField();
// The field's text without its trailing spaces.
QString FieldText(const TextField& f);
// The field's text without leading or trailing spaces (group names).
QString FieldTextTrimmed(const TextField& f);

// Spaces removed from the end, and from both ends (spaces only, not other
// white space).
QString TrimRightSpaces(const QString& s);
QString TrimSpaces(const QString& s);

struct ContactRecord {
    static constexpr int kSize = 4784;

    int32_t Color = kWhite;
    TextField Name{};
    TextField Number{};
    TextField Email{};
    std::array<int32_t, kExtraCount> ExtraColor{};
    std::array<TextField, kExtraCount> ExtraName{};
    std::array<TextField, kExtraCount> ExtraNumber{};
    std::array<TextField, kExtraCount> ExtraEmail{};

    QByteArray toBytes() const;
    // Reads a record from up to kSize bytes; bytes beyond n come from fill.
    static ContactRecord fromBytes(const QByteArray& bytes, const ContactRecord& fill);

    bool operator==(const ContactRecord&) const = default;
};

struct GroupNameRecord {
    static constexpr int kSize = 68;

    TextField Name{};
    int16_t Bold = 0;
    int16_t Italic = 0;
    int32_t Color = kWhite;

    QByteArray toBytes() const;
    static GroupNameRecord fromBytes(const QByteArray& bytes, const GroupNameRecord& fill);

    bool operator==(const GroupNameRecord&) const = default;
};

// The 36-byte settings record, in memory and as the whole of "Dial.ini".
struct SettingsRecord {
    static constexpr int kSize = 36;

    int32_t WindowTop = 0;
    int32_t WindowLeft = 0;
    int16_t Reserved = 0;
    int16_t Column1Group = 0;
    int16_t Column2Group = 0;
    int16_t Column3Group = 0;
    int16_t HelpOff = 0;
    int16_t ModemPort = 0;
    int16_t FunctionKey = 0;
    int16_t EdgeTop = 0;
    int16_t EdgeBottom = 0;
    int16_t EdgeLeft = 0;
    int16_t EdgeRight = 0;
    int16_t AutoMinimize = 0;
    int16_t LargeNotesFont = 0;
    int16_t DataLocation = 0;

    QByteArray toBytes() const;
    // Bytes beyond the end of a short input read as 0.
    static SettingsRecord fromBytes(const QByteArray& bytes);

    // The group shown in column 1, 2 or 3.
    int16_t& columnGroup(int column);
    int16_t columnGroup(int column) const;

    bool operator==(const SettingsRecord&) const = default;
};

// The empty slot and the unnamed group.
ContactRecord BlankContact();
GroupNameRecord BlankGroupName();

// The 15 highlight colours, in the order of every row of colour buttons.
extern const std::array<int32_t, 15> Palette;
// 1 when color is one of the Palette, else 0.
int IsPaletteColor(int32_t color);
// Index of color in the Palette, or -1.
int PaletteIndex(int32_t color);

} // namespace tw
