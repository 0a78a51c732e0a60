/*
 * Turns the fixed-layout records into their little-endian disk bytes and back, and builds text
 * fields, blank records and palette lookups. Each toBytes writes the fields in declaration order
 * through Writer. Each fromBytes first pads a short input to kSize, with a fill record's bytes or
 * with zeros for settings, through Complete, then reads the fields back in the same order through
 * Reader, so the write and read orders must stay in step. ContactRecord skips both and copies its
 * memory whole when kContactIsItsBytes holds.
 */
#include "model/Records.h"

#include "model/Cp1252.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace tw {

const std::array<int32_t, 15> Palette = {
    0x00FFFFFF, 0x00C0C0FF, 0x00C0E0FF, 0x00C0FFC0, 0x00C0C0C0, 0x008080FF, 0x0080FFFF, 0x0080FF80,
    0x00808080, 0x000000FF, 0x0000FFFF, 0x0000FF00, 0x00FFFFC0, 0x00FF8080, 0x00FF0000};

// A linear search that returns the first match's position: 0x00FF0000 gives 14, and kBlack, absent
// from the table, gives -1.
int PaletteIndex(int32_t color) {
    auto it = std::find(Palette.begin(), Palette.end(), color);
    return it == Palette.end() ? -1 : int(it - Palette.begin());
}

int IsPaletteColor(int32_t color) {
    return PaletteIndex(color) >= 0 ? 1 : 0;
}

TextField BlankField() {
    TextField f;
    f.fill(' ');
    return f;
}

TextField MakeField(const QString& text) {
    TextField f = BlankField();
    QByteArray b = EncodeCp1252(text);
    // Cuts at 60 bytes, not characters. Every character, a surrogate pair included, becomes one
    // byte, so a 70-character name keeps its first 60, and unmappable characters become '?'.
    std::memcpy(f.data(), b.constData(), size_t(std::min<qsizetype>(b.size(), kTextFieldSize)));
    return f;
}

QString TrimRightSpaces(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    return s.left(n);
}

QString TrimSpaces(const QString& s) {
    QString r = TrimRightSpaces(s);
    qsizetype i = 0;
    while (i < r.size() && r[i] == QLatin1Char(' ')) ++i;
    return r.mid(i);
}

QString FieldText(const TextField& f) {
    // Only the byte 0x20 reads as a space: the padding is cut before decoding.
    qsizetype n = kTextFieldSize;
    while (n > 0 && f[size_t(n - 1)] == ' ') --n;
    return DecodeCp1252(f.data(), n);
}

QString FieldTextTrimmed(const TextField& f) {
    // Decodes all 60 bytes and trims afterwards; no byte but 0x20 decodes to a space, so this
    // equals FieldText trimmed on the left.
    return TrimSpaces(DecodeCp1252(f.data(), kTextFieldSize));
}

namespace {

// Little-endian field writer and reader over a byte buffer.
class Writer {
  public:
    explicit Writer(int size) { bytes_.reserve(size); }
    void i16(int16_t v) { le(uint16_t(v), 2); }
    void i32(int32_t v) { le(uint32_t(v), 4); }
    void text(const TextField& f) { bytes_.append(f.data(), kTextFieldSize); }
    QByteArray bytes() const { return bytes_; }

  private:
    // Emits the low byte first: i16(-2) casts to 0xFFFE and appends 0xFE, then 0xFF.
    void le(uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bytes_.append(char((v >> (8 * i)) & 0xFF));
    }
    QByteArray bytes_;
};

class Reader {
  public:
    // Keeps a reference and checks no bounds, so the buffer must outlive the reader and hold every
    // byte read. fromBytes ensures both by reading a Complete result of exactly kSize.
    explicit Reader(const QByteArray& b) : b_(b) {}
    int16_t i16() { return int16_t(le(2)); }
    int32_t i32() { return int32_t(le(4)); }
    TextField text() {
        TextField f;
        std::memcpy(f.data(), b_.constData() + pos_, kTextFieldSize);
        pos_ += kTextFieldSize;
        return f;
    }

  private:
    uint32_t le(int n) {
        uint32_t v = 0;
        // The cast to uint8_t keeps a byte such as 0xFE from sign-extending before the shift; i16
        // then casts 0xFFFE back to -2.
        for (int i = 0; i < n; ++i) v |= uint32_t(uint8_t(b_[pos_ + i])) << (8 * i);
        pos_ += n;
        return v;
    }
    const QByteArray& b_;
    qsizetype pos_ = 0;
};

// The first `size` bytes of `bytes`, completed from `fill` where it is short.
QByteArray Complete(const QByteArray& bytes, const QByteArray& fill, int size) {
    // Starting from fill gives the result fill's length, so fill must have at least size bytes;
    // input beyond size is ignored.
    QByteArray out = fill;
    std::memcpy(out.data(), bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), size)));
    return out;
}

// On a little-endian machine a contact record's memory is its file layout,
// field for field with nothing between them: it is read and written in one copy.
constexpr bool kContactIsItsBytes =
    std::endian::native == std::endian::little && std::is_standard_layout_v<ContactRecord> &&
    std::is_trivially_copyable_v<ContactRecord> && sizeof(ContactRecord) == ContactRecord::kSize &&
    offsetof(ContactRecord, Name) == 4 && offsetof(ContactRecord, ExtraColor) == 184 &&
    offsetof(ContactRecord, ExtraName) == 284 && offsetof(ContactRecord, ExtraNumber) == 1784 &&
    offsetof(ContactRecord, ExtraEmail) == 3284;

} // namespace

QByteArray ContactRecord::toBytes() const {
    // The fast path's offsets match the Writer path's sums: 4 + 3×60 = 184, + 25×4 = 284, + 25×60
    // = 1784, + 25×60 = 3284, + 25×60 = 4784.
    if constexpr (kContactIsItsBytes) return QByteArray(reinterpret_cast<const char*>(this), kSize);
    Writer w(kSize);
    w.i32(Color);
    w.text(Name);
    w.text(Number);
    w.text(Email);
    for (int32_t c : ExtraColor) w.i32(c);
    for (const auto& f : ExtraName) w.text(f);
    for (const auto& f : ExtraNumber) w.text(f);
    for (const auto& f : ExtraEmail) w.text(f);
    return w.bytes();
}

ContactRecord ContactRecord::fromBytes(const QByteArray& bytes, const ContactRecord& fill) {
    if constexpr (kContactIsItsBytes) {
        ContactRecord c;
        // Fill is copied only for short input; a full input then overwrites every byte.
        if (bytes.size() < kSize) c = fill;
        std::memcpy(static_cast<void*>(&c), bytes.constData(),
                    size_t(std::min<qsizetype>(bytes.size(), kSize)));
        return c;
    }
    QByteArray all = Complete(bytes, fill.toBytes(), kSize);
    Reader r(all);
    ContactRecord c;
    c.Color = r.i32();
    c.Name = r.text();
    c.Number = r.text();
    c.Email = r.text();
    for (auto& v : c.ExtraColor) v = r.i32();
    for (auto& f : c.ExtraName) f = r.text();
    for (auto& f : c.ExtraNumber) f = r.text();
    for (auto& f : c.ExtraEmail) f = r.text();
    return c;
}

QByteArray GroupNameRecord::toBytes() const {
    Writer w(kSize);
    w.text(Name);
    w.i16(Bold);
    w.i16(Italic);
    w.i32(Color);
    return w.bytes();
}

GroupNameRecord GroupNameRecord::fromBytes(const QByteArray& bytes, const GroupNameRecord& fill) {
    QByteArray all = Complete(bytes, fill.toBytes(), kSize);
    Reader r(all);
    GroupNameRecord g;
    g.Name = r.text();
    g.Bold = r.i16();
    g.Italic = r.i16();
    g.Color = r.i32();
    return g;
}

QByteArray SettingsRecord::toBytes() const {
    Writer w(kSize);
    w.i32(WindowTop);
    w.i32(WindowLeft);
    // This list's order must match the pointer list in fromBytes: 4 + 4 + 14×2 = 36 bytes.
    for (int16_t v :
         {Reserved, Column1Group, Column2Group, Column3Group, HelpOff, ModemPort, FunctionKey,
          EdgeTop, EdgeBottom, EdgeLeft, EdgeRight, AutoMinimize, LargeNotesFont, DataLocation})
        w.i16(v);
    return w.bytes();
}

SettingsRecord SettingsRecord::fromBytes(const QByteArray& bytes) {
    QByteArray all = Complete(bytes, QByteArray(kSize, '\0'), kSize);
    Reader r(all);
    SettingsRecord s;
    s.WindowTop = r.i32();
    s.WindowLeft = r.i32();
    for (int16_t* f : {&s.Reserved, &s.Column1Group, &s.Column2Group, &s.Column3Group, &s.HelpOff,
                       &s.ModemPort, &s.FunctionKey, &s.EdgeTop, &s.EdgeBottom, &s.EdgeLeft,
                       &s.EdgeRight, &s.AutoMinimize, &s.LargeNotesFont, &s.DataLocation})
        *f = r.i16();
    return s;
}

int16_t& SettingsRecord::columnGroup(int column) {
    // Any column other than 1 or 2, 0 or 4 included, selects column 3.
    return column == 1 ? Column1Group : column == 2 ? Column2Group : Column3Group;
}

int16_t SettingsRecord::columnGroup(int column) const {
    return column == 1 ? Column1Group : column == 2 ? Column2Group : Column3Group;
}

ContactRecord BlankContact() {
    // Unlike a default-constructed record, whose text fields are zero bytes and extra colours 0,
    // every field here is spaces and every colour white.
    ContactRecord c;
    c.Color = kWhite;
    c.Name = c.Number = c.Email = BlankField();
    c.ExtraColor.fill(kWhite);
    c.ExtraName.fill(BlankField());
    c.ExtraNumber.fill(BlankField());
    c.ExtraEmail.fill(BlankField());
    return c;
}

GroupNameRecord BlankGroupName() {
    GroupNameRecord g;
    g.Name = BlankField();
    g.Bold = 0;
    g.Italic = 0;
    g.Color = kWhite;
    return g;
}

} // namespace tw
