/*
 * Turns contact records into vCards and back, and runs the export of the whole book to one file
 * and the import of a file into one group. CardFromContact writes the main fields ungrouped and
 * each additional entry as properties of a group entry1 to entry25, then notes, category and the
 * group, slot and colour marks. CardReader reads them back in a fixed order: entry groups claim
 * their entries, readMain picks the main TEL and EMAIL, and readLoose spreads the rest over the
 * entries left. Any problem with a card keeps it out of an import, and messages gather in the
 * ExchangeResult.
 */
#include "rules/Exchange.h"

#include "model/AppState.h"
#include "model/Cp1252.h"
#include "rules/EditorRules.h"
#include "storage/BoardLoad.h"
#include "storage/ContactFiles.h"
#include "storage/DataPaths.h"
#include "storage/ExchangeFiles.h"
#include "storage/Folders.h"
#include "storage/GroupFiles.h"
#include "storage/Settings.h"

#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cstring>
#include <set>

namespace tw {

namespace {

const QString kFn = QStringLiteral("FN");
const QString kTel = QStringLiteral("TEL");
const QString kEmail = QStringLiteral("EMAIL");
const QString kNote = QStringLiteral("NOTE");
const QString kLabel = QStringLiteral("X-ABLABEL");
const QString kColor = QStringLiteral("X-TARNWICK-COLOR");
// X-TARNWICK-GROUP and -SLOT carry a contact's place counted from 1; the colour properties carry 8
// hexadecimal digits.
const QString kGroup = QStringLiteral("X-TARNWICK-GROUP");
const QString kSlot = QStringLiteral("X-TARNWICK-SLOT");

// Properties a contact takes, or that say nothing a contact could keep.
const std::set<QString> kTaken = {QStringLiteral("VERSION"),
                                  kFn,
                                  QStringLiteral("N"),
                                  kTel,
                                  kEmail,
                                  kNote,
                                  QStringLiteral("CATEGORIES"),
                                  QStringLiteral("PRODID"),
                                  QStringLiteral("REV"),
                                  QStringLiteral("UID"),
                                  QStringLiteral("KIND"),
                                  kLabel,
                                  kColor,
                                  kGroup,
                                  kSlot};

// Card messages after which the rest are only counted.
constexpr int kMaxCardMessages = 100;
// Names of properties left out that the report names; the rest are counted.
constexpr int kMaxLeftOutShown = 30;

// Only group, name and value are set; everything else keeps VCardProperty's defaults.
VCardProperty Property(const QString& group, const QString& name, const QString& value) {
    VCardProperty p;
    p.group = group;
    p.name = name;
    p.value = value;
    return p;
}

// Entry 0 is group "entry1" and entry 24 is "entry25".
QString EntryGroup(int index) {
    return QStringLiteral("entry%1").arg(index + 1);
}

// The entry (from 0) of a group named "entry1" to "entry25" (in any case);
// -1 for any other.
int EntryOfGroup(const QString& group) {
    // Only 1 or 2 digits after "entry" are taken: "entry7" gives 6 and "Entry12" gives 11.
    // "entry07", "entry0", "entry26" and "entry1a" give -1.
    const qsizetype digits = group.size() - 5;
    if (digits < 1 || digits > 2 || !group.startsWith(QLatin1String("entry"), Qt::CaseInsensitive))
        return -1;
    int n = 0;
    for (qsizetype i = 5; i < group.size(); ++i) {
        const char16_t c = group[i].unicode();
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return group[5] != QLatin1Char('0') && n >= 1 && n <= kExtraCount ? n - 1 : -1;
}

QString ColorText(int32_t color) {
    // Cast to unsigned so a negative colour prints in two's complement: -1 gives "FFFFFFFF" and
    // 0xFF00 gives "0000FF00". The result is always 8 upper-case digits.
    return QStringLiteral("%1").arg(uint32_t(color), 8, 16, QLatin1Char('0')).toUpper();
}

// Exactly 8 hexadecimal digits, with blanks around allowed. The text is read unsigned and cast
// back, so "FFFFFFFF" gives -1 and ColorText's output reads back unchanged.
std::optional<int32_t> ColorOf(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{8}$"));
    if (!re.match(text.trimmed()).hasMatch()) return std::nullopt;
    return int32_t(text.trimmed().toUInt(nullptr, 16));
}

bool IsControl(char32_t c, bool lineBreaksToo) {
    // A tab is never a control here. A carriage return always is, and a line feed only when
    // lineBreaksToo.
    if (c == '\t') return false;
    if (c == '\n') return lineBreaksToo;
    return c < 0x20 || c == 0x7F;
}

// text without the control characters a card cannot carry (a tab stays, and
// line breaks when allowed); says so in warnings when any were left out.
QString Carry(const QString& text, const QString& what, bool lineBreaks, QStringList* warnings) {
    QString out;
    out.reserve(text.size());
    bool dropped = false;
    // Goes by UTF-16 units. Surrogates lie above 0x7F, so they are kept.
    for (const QChar c : text) {
        if (IsControl(c.unicode(), !lineBreaks))
            dropped = true;
        else
            out.append(c);
    }
    // The verb agrees with the subject: "the notes hold", "the name holds".
    if (dropped && warnings)
        *warnings << QStringLiteral("%1 %2 control characters, which a card cannot carry: "
                                    "they are left out")
                         .arg(what, lineBreaks ? QStringLiteral("hold") : QStringLiteral("holds"));
    return out;
}

QString CodePoint(char32_t c) {
    return QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
}

// Why text cannot be stored as it is in a 60-byte field (or, for notes, in a
// notes file), said of `subject`; empty when it can.
QString StoreProblem(const QString& text, const QString& subject, bool notes) {
    const QString holds = notes ? QStringLiteral("hold") : QStringLiteral("holds");
    // Only the first bad code point is reported. In notes a line feed is allowed but a carriage
    // return is not; in a field neither is.
    for (const char32_t c : text.toUcs4()) {
        if (IsControl(c, !notes))
            return QStringLiteral("%1 %2 a control character (%3)")
                .arg(subject, holds, CodePoint(c));
        if (!Cp1252CanHold(c))
            return QStringLiteral("%1 %2 \u201C%3\u201D (%4), which Windows-1252 cannot hold")
                .arg(subject, holds, ShownText(QString::fromUcs4(&c, 1)), CodePoint(c));
    }
    // Spaces at the end are what a field is padded with anyway.
    const qsizetype size = TrimRightSpaces(text).size();
    if (!notes && size > kTextFieldSize)
        return QStringLiteral("%1 is %2 bytes long, more than the %3 a field holds")
            .arg(subject)
            .arg(size)
            .arg(kTextFieldSize);
    return {};
}

// "Mobile" of an Apple label "_$!<Mobile>!$_"; other labels as they are.
QString PlainLabel(const QString& label) {
    // Example: "_$!<Mobile>!$_" is 14 long, and mid(4, 6) gives "Mobile".
    if (label.startsWith(QLatin1String("_$!<")) && label.endsWith(QLatin1String(">!$_")))
        return label.mid(4, label.size() - 8);
    return label;
}

bool IsPreferred(const VCardProperty& p) {
    // Either a TYPE value of pref or a PREF value of exactly "1"; PREF=2 does not count as
    // preferred.
    return p.hasParamValue(QStringLiteral("TYPE"), QStringLiteral("pref")) ||
           p.paramValues(QStringLiteral("PREF")).contains(QStringLiteral("1"));
}

QString TelephoneText(const VCardProperty& p) {
    const QString v = p.value.trimmed();
    // Example: " tel:+44 20" gives "+44 20"; a value without the prefix comes back untrimmed.
    return v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive) ? v.mid(4) : p.value;
}

// The TYPE of a property as an entry's name: its values but the preference
// and the kinds every email has.
QString TypeLabel(const VCardProperty& p) {
    QStringList kept;
    // Compared without regard to case. Example: TYPE values work, pref and INTERNET give "work";
    // values home and voice give "home,voice".
    for (const QString& t : p.paramValues(QStringLiteral("TYPE")))
        if (t.compare(QLatin1String("pref"), Qt::CaseInsensitive) != 0 &&
            t.compare(QLatin1String("internet"), Qt::CaseInsensitive) != 0 &&
            t.compare(QLatin1String("x400"), Qt::CaseInsensitive) != 0)
            kept << t;
    return kept.join(QLatin1Char(','));
}

// What a card gives one entry.
struct EntryText {
    // Optional, so a property seen with an empty value differs from none, and a second one of the
    // same kind can be caught.
    std::optional<QString> name, number, email;
    std::optional<int32_t> color;
};

class CardReader {
  public:
    // Holds a reference to the card, and main_ holds pointers into its properties, so the reader
    // must not outlive the card.
    explicit CardReader(const VCard& card) : card_(card) {}

    CardContact read() {
        // The order of the steps matters. readEntries marks the entries the card's entry groups
        // take, readMain records the main TEL and EMAIL, and readLoose skips both. readMarks runs
        // last to name the properties left out.
        c_.record = BlankContact();
        checkVersion();
        readName();
        readEntries();
        readMain();
        readLoose();
        readNotes();
        readMarks();
        return c_;
    }

  private:
    void problem(const QString& text) { c_.problems << text; }

    // The value of p as text, or nothing (with the problem) when it cannot be
    // read.
    std::optional<QString> text(const VCardProperty& p, const QString& what) {
        // The raw value is used only when the parser found no error in it.
        if (p.valueError.isEmpty()) return p.value;
        problem(QStringLiteral("%1 (line %2) cannot be read: %3")
                    .arg(what)
                    .arg(p.line)
                    .arg(p.valueError));
        return std::nullopt;
    }

    // On a problem the field keeps its blank, and the problem alone keeps the card out of an
    // import.
    void put(TextField& field, const QString& value, const QString& what) {
        const QString why = StoreProblem(value, what, false);
        if (why.isEmpty())
            field = MakeField(value);
        else
            problem(why);
    }

    void checkVersion() {
        // A card with no VERSION passes; each VERSION present is trimmed and checked.
        for (const VCardProperty& p : card_.properties) {
            if (p.name != QLatin1String("VERSION")) continue;
            const QString v = p.value.trimmed();
            if (v != QLatin1String("2.1") && v != QLatin1String("3.0") && v != QLatin1String("4.0"))
                problem(QStringLiteral("its VERSION %1 is not one this program reads")
                            .arg(ShownText(v)));
        }
    }

    void readName() {
        // Only the first FN counts. If it cannot be read, only its own problem is added. If it is
        // blank, c_.name keeps the blank and the loop falls through to "no name". Otherwise the
        // name is stored, or a problem is added when it does not fit a field.
        for (const VCardProperty& p : card_.properties) {
            if (p.name != kFn) continue;
            const std::optional<QString> name = text(p, QStringLiteral("the name (FN)"));
            if (!name) return;
            c_.name = *name;
            if (TrimRightSpaces(*name).isEmpty()) break;
            put(c_.record.Name, *name, QStringLiteral("the name"));
            return;
        }
        problem(QStringLiteral("it has no name (FN)"));
    }

    void readEntries() {
        std::array<EntryText, kExtraCount> entries;
        for (const VCardProperty& p : card_.properties) {
            const int e = EntryOfGroup(p.group);
            if (e < 0) continue;
            EntryText& t = entries[size_t(e)];
            // Any property of an entry group claims the entry, even one that cannot be read or is
            // of a kind not taken here, so readLoose never fills that entry.
            used_[size_t(e)] = true;
            const QString what = QStringLiteral("entry %1").arg(e + 1);
            std::optional<QString>* slot = nullptr;
            if (p.name == kLabel) slot = &t.name;
            if (p.name == kTel) slot = &t.number;
            if (p.name == kEmail) slot = &t.email;
            if (slot) {
                // Of two same properties in one entry, the first is kept and the second only
                // reported.
                if (slot->has_value()) {
                    problem(QStringLiteral("%1 has two %2 properties").arg(what, p.name));
                    continue;
                }
                const std::optional<QString> v =
                    text(p, QStringLiteral("the %1 of %2").arg(p.name.toLower(), what));
                // A readable TEL is stored with any "tel:" prefix stripped.
                if (v) *slot = p.name == kTel ? TelephoneText(p) : *v;
            } else if (p.name == kColor) {
                // An unreadable colour leaves the entry's colour as BlankContact set it.
                t.color = ColorOf(p.value);
                if (!t.color)
                    problem(QStringLiteral("the colour of %1 (\u201C%2\u201D) is not 8 "
                                           "hexadecimal digits")
                                .arg(what, ShownText(p.value)));
            }
        }
        // Second pass, entry by entry, so problems come out in entry order whatever the card's
        // property order.
        for (int e = 0; e < kExtraCount; ++e) {
            const EntryText& t = entries[size_t(e)];
            const QString of = QStringLiteral(" of entry %1").arg(e + 1);
            if (t.name)
                put(c_.record.ExtraName[size_t(e)], *t.name, QStringLiteral("the name") + of);
            if (t.number)
                put(c_.record.ExtraNumber[size_t(e)], *t.number, QStringLiteral("the number") + of);
            if (t.email)
                put(c_.record.ExtraEmail[size_t(e)], *t.email, QStringLiteral("the email") + of);
            if (t.color) c_.record.ExtraColor[size_t(e)] = *t.color;
        }
    }

    // The first TEL and EMAIL outside the entry groups: a preferred one
    // first, then one outside any group.
    void readMain() {
        // Preference outweighs being ungrouped: preferred and grouped scores 2, ungrouped 1, both
        // 3. Ties keep the earlier property, since only a higher rank replaces it.
        const auto rank = [](const VCardProperty& p) {
            return (IsPreferred(p) ? 2 : 0) + (p.group.isEmpty() ? 1 : 0);
        };
        for (const QString& name : {kTel, kEmail}) {
            const VCardProperty* main = nullptr;
            for (const VCardProperty& p : card_.properties) {
                if (p.name != name || EntryOfGroup(p.group) >= 0) continue;
                if (!main || rank(p) > rank(*main)) main = &p;
            }
            if (!main) continue;
            // Recorded before the value is read, so an unreadable main property is not taken again
            // as an extra.
            main_.insert(main);
            const bool tel = name == kTel;
            const std::optional<QString> v =
                text(*main, tel ? QStringLiteral("the number") : QStringLiteral("the email"));
            if (!v) continue;
            if (tel)
                put(c_.record.Number, TelephoneText(*main), QStringLiteral("the number"));
            else
                put(c_.record.Email, *v, QStringLiteral("the email"));
        }
    }

    // Every other TEL and EMAIL, each into the next entry left.
    void readLoose() {
        // Labels of non-entry groups, such as an X-ABLabel sharing a group with a TEL, are keyed
        // by lower-cased group name so the match ignores case. Unreadable labels are skipped, and
        // a later label of the same group replaces an earlier one.
        QMap<QString, QString> labels;
        for (const VCardProperty& p : card_.properties)
            if (p.name == kLabel && !p.group.isEmpty() && EntryOfGroup(p.group) < 0 &&
                p.valueError.isEmpty())
                labels.insert(p.group.toLower(), PlainLabel(p.value));
        int next = 0;
        int missing = 0;
        for (const VCardProperty& p : card_.properties) {
            if ((p.name != kTel && p.name != kEmail) || EntryOfGroup(p.group) >= 0 ||
                main_.count(&p))
                continue;
            while (next < kExtraCount && used_[size_t(next)]) ++next;
            // TEL and EMAIL beyond the free entries are only counted. The count becomes one
            // problem, which keeps the card out of an import.
            if (next == kExtraCount) {
                ++missing;
                continue;
            }
            const size_t e = size_t(next);
            // Marked before the value is read, so an unreadable property still uses up its entry,
            // which stays blank.
            used_[e] = true;
            const QString of = QStringLiteral(" of entry %1").arg(next + 1);
            const bool tel = p.name == kTel;
            const std::optional<QString> v =
                text(p, (tel ? QStringLiteral("the number") : QStringLiteral("the email")) + of);
            if (!v) continue;
            if (tel)
                put(c_.record.ExtraNumber[e], TelephoneText(p), QStringLiteral("the number") + of);
            else
                put(c_.record.ExtraEmail[e], *v, QStringLiteral("the email") + of);
            const QString label = p.group.isEmpty() ? QString() : labels.value(p.group.toLower());
            // Example: an ungrouped TEL;TYPE=cell gives an entry named "cell". A grouped TEL whose
            // group's label is "_$!<Home>!$_" gives "Home".
            put(c_.record.ExtraName[e], label.isEmpty() ? TypeLabel(p) : label,
                QStringLiteral("the name") + of);
        }
        if (missing > 0)
            problem(QStringLiteral("it has %1 more numbers and emails than a contact has "
                                   "additional entries for (%2)")
                        .arg(missing)
                        .arg(kExtraCount));
    }

    void readNotes() {
        QStringList parts;
        for (const VCardProperty& p : card_.properties) {
            if (p.name != kNote) continue;
            if (const std::optional<QString> v = text(p, QStringLiteral("the notes"))) parts << *v;
        }
        // Several NOTE properties join with line feeds. CR LF and lone CR then become LF, which
        // StoreProblem allows in notes.
        QString notes = parts.join(QLatin1Char('\n'));
        notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        notes.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (const QString why = StoreProblem(notes, QStringLiteral("the notes"), true);
            !why.isEmpty()) {
            problem(why);
            return;
        }
        c_.notes = NotesToFile(notes);
        // Too large is only a problem; c_.notes still holds the converted bytes. Example: 8 MB and
        // 1 byte is reported as 9 MB.
        if (c_.notes.size() > kMaxEditorNotesBytes)
            problem(QStringLiteral("the notes are %1 MB, more than the %2 MB the editor opens")
                        .arg((c_.notes.size() + (1 << 20) - 1) >> 20)
                        .arg(kMaxEditorNotesBytes >> 20));
    }

    // The contact's colour and where it came from.
    void readMarks() {
        for (const VCardProperty& p : card_.properties) {
            // Only ungrouped properties give the colour and place. A grouped colour outside the
            // entry groups is neither read nor named as left out, being in kTaken.
            if (!p.group.isEmpty()) continue;
            if (p.name == kColor) {
                const std::optional<int32_t> color = ColorOf(p.value);
                if (color)
                    c_.record.Color = *color;
                else
                    problem(QStringLiteral("its colour (\u201C%1\u201D) is not 8 hexadecimal "
                                           "digits")
                                .arg(ShownText(p.value)));
            } else if (p.name == kGroup || p.name == kSlot) {
                const bool group = p.name == kGroup;
                bool ok = false;
                const int n = p.value.trimmed().toInt(&ok);
                const int top = group ? kGroupCount : kSlotsPerGroup;
                // Numbers counted from 1 are stored from 0. "0", "abc" or one above the top is a
                // problem.
                if (!ok || n < 1 || n > top)
                    problem(QStringLiteral("its %1 (\u201C%2\u201D) is not a number from 1 to %3")
                                .arg(p.name, ShownText(p.value))
                                .arg(top));
                else
                    (group ? c_.group : c_.slot) = n - 1;
            } else if (!kTaken.count(p.name)) {
                leaveOut(p.name);
            }
        }
        // Grouped properties a contact cannot take are named too, including those in entry groups
        // that readEntries passed over.
        for (const VCardProperty& p : card_.properties)
            if (!p.group.isEmpty() && !kTaken.count(p.name)) leaveOut(p.name);
        // When either part is below 0 both become -1, so a place is never half kept.
        if (c_.group < 0 || c_.slot < 0) c_.group = c_.slot = -1;
    }

    // Adds a property's name to those left out, once.
    void leaveOut(const QString& name) {
        // Names enter c_.leftOut once each, in the order first met.
        if (leftOutNames_.insert(name).second) c_.leftOut << name;
    }

    const VCard& card_;
    CardContact c_;
    std::set<QString> leftOutNames_;
    // Entries taken by an entry group or a TEL or EMAIL.
    std::array<bool, kExtraCount> used_{};
    // Addresses of the chosen main TEL and EMAIL within card_.properties.
    std::set<const VCardProperty*> main_;
};

} // namespace

std::optional<VCard> CardFromContact(const ContactRecord& record, const QByteArray& notes,
                                     const GroupNameRecord& groupName, int group, int slot,
                                     QStringList* warnings) {
    // Fields are carried without line breaks and notes with them. Each field that drops characters
    // adds its own warning.
    const QString name = Carry(FieldText(record.Name), QStringLiteral("the name"), false, warnings);
    if (name.isEmpty()) {
        if (warnings) *warnings << QStringLiteral("no name a card can carry: not exported");
        return std::nullopt;
    }
    VCard card;
    QList<VCardProperty>& props = card.properties;
    props << Property({}, kFn, name);
    const QString number =
        Carry(FieldText(record.Number), QStringLiteral("the number"), false, warnings);
    if (!number.isEmpty()) props << Property({}, kTel, number);
    const QString email =
        Carry(FieldText(record.Email), QStringLiteral("the email"), false, warnings);
    if (!email.isEmpty()) props << Property({}, kEmail, email);

    for (int e = 0; e < kExtraCount; ++e) {
        const size_t i = size_t(e);
        const QString n = FieldText(record.ExtraName[i]);
        const QString t = FieldText(record.ExtraNumber[i]);
        const QString m = FieldText(record.ExtraEmail[i]);
        // An entry with no text and the white colour is left off the card. Any other entry always
        // gets its colour, white included.
        if (n.isEmpty() && t.isEmpty() && m.isEmpty() && record.ExtraColor[i] == kWhite) continue;
        const QString group = EntryGroup(e);
        const QString of = QStringLiteral(" of entry %1").arg(e + 1);
        if (const QString v = Carry(n, QStringLiteral("the name") + of, false, warnings);
            !v.isEmpty())
            props << Property(group, QStringLiteral("X-ABLabel"), v);
        if (const QString v = Carry(t, QStringLiteral("the number") + of, false, warnings);
            !v.isEmpty())
            props << Property(group, kTel, v);
        if (const QString v = Carry(m, QStringLiteral("the email") + of, false, warnings);
            !v.isEmpty())
            props << Property(group, kEmail, v);
        props << Property(group, kColor, ColorText(record.ExtraColor[i]));
    }

    QString text = DecodeCp1252(notes);
    // The counts tell whether every break is half of a CR LF pair. "a\r\nb" has 2 breaks and 1
    // pair, and 2 = 2*1. "a\r\nb\nc" has 3 breaks and 1 pair, so its lone LF stays LF, any lone CR
    // becomes LF, and a warning is added.
    const qsizetype breaks = text.count(QLatin1Char('\r')) + text.count(QLatin1Char('\n'));
    const qsizetype pairs = text.count(QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (breaks != 2 * pairs) {
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (warnings)
            *warnings << QStringLiteral("the notes hold line breaks other than CR LF: they are "
                                        "written as line breaks, which come back as CR LF");
    }
    text = Carry(text, QStringLiteral("the notes"), true, warnings);
    if (!text.isEmpty()) props << Property({}, kNote, text);

    // The trimmed group name is the only category; an empty name writes no CATEGORIES.
    const QString category = Carry(FieldTextTrimmed(groupName.Name),
                                   QStringLiteral("the group's name"), false, warnings);
    if (!category.isEmpty()) props << Property({}, QStringLiteral("CATEGORIES"), category);
    // Place and colour are always written, the place counted from 1.
    props << Property({}, kGroup, QString::number(group + 1));
    props << Property({}, kSlot, QString::number(slot + 1));
    props << Property({}, kColor, ColorText(record.Color));
    return card;
}

CardContact ContactFromCard(const VCard& card) {
    return CardReader(card).read();
}

namespace {

// A name from a card or a record, quoted and safe to print.
QString Quoted(const QString& s) {
    return QStringLiteral("\u201C%1\u201D").arg(ShownText(s));
}

// 1 gives "1 card"; 0 and 2 give the plural.
QString Plural(int n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Adds a message about one card, up to kMaxCardMessages; the rest are counted.
class CardMessages {
  public:
    explicit CardMessages(QStringList& errors) : errors_(errors) {}
    void add(const QString& text) {
        // shown_ counts every message added; past kMaxCardMessages the rest are counted only in
        // hidden_.
        if (shown_ < kMaxCardMessages)
            errors_ << text;
        else
            ++hidden_;
        ++shown_;
    }
    ~CardMessages() {
        // The count is appended once, when the object ends, so it comes after the shown messages.
        if (hidden_ > 0)
            errors_ << QStringLiteral("... and %1 more").arg(Plural(hidden_, "card", "cards"));
    }
    // Copying is forbidden: each copy would append its own count to the same list.
    CardMessages(const CardMessages&) = delete;
    CardMessages& operator=(const CardMessages&) = delete;

  private:
    QStringList& errors_;
    int shown_ = 0;
    int hidden_ = 0;
};

} // namespace

ExchangeResult ExportVCards(const QString& folder, const QString& path) {
    ExchangeResult r;
    // An export into the data folder is refused before anything is read.
    if (PathLiesIn(path, folder)) {
        r.errors
            << QStringLiteral("%1 lies in the data folder; export to a file elsewhere").arg(path);
        return r;
    }
    const std::vector<GroupNameRecord> names = ReadStoredGroupNamesOrExit(folder);
    QByteArray out;
    int groups = 0;
    for (int g = 0; g < kGroupCount; ++g) {
        const std::array<ContactRecord, kSlotsPerGroup> records = ReadGroupRecordsOrExit(folder, g);
        bool any = false;
        for (int s = 0; s < kSlotsPerGroup; ++s) {
            const ContactRecord& record = records[size_t(s)];
            // Slots with a blank name are empty and give no card and no message.
            if (FieldText(record.Name).isEmpty()) continue;
            QStringList warnings;
            const StoredNotes notes =
                ReadStoredNotesOrExit(NotesFilePath(folder, g, s), kMaxEditorNotesBytes);
            // Notes over the editor's limit are not read whole, and the warning says they are left
            // out of the card.
            if (!notes.whole)
                warnings << QStringLiteral("its notes are %1 MB, more than the %2 MB a card "
                                           "takes: they are left out")
                                .arg((notes.size + (1 << 20) - 1) >> 20)
                                .arg(kMaxEditorNotesBytes >> 20);
            const std::optional<VCard> card =
                CardFromContact(record, notes.bytes, names[size_t(g)], g, s, &warnings);
            // Warnings are reported even for a card that is exported, tagged with its place from 1
            // and its name.
            for (const QString& w : warnings)
                r.errors << QStringLiteral("group %1, slot %2 (%3): %4")
                                .arg(g + 1)
                                .arg(s + 1)
                                .arg(Quoted(FieldText(record.Name)), w);
            if (!card) continue;
            // Every card is gathered in memory and written by one call at the end.
            out += WriteVCard(*card);
            ++r.done;
            any = true;
        }
        if (any) ++groups;
    }
    // On a failed write the count is reset, so no contact counts as exported and no report line is
    // given.
    if (const Status written = WriteExportFile(path, out); !written) {
        r.errors << QStringLiteral("%1 cannot be written: %2").arg(path, written.error().reason);
        r.done = 0;
        return r;
    }
    r.report << QStringLiteral("Exported %1 from %2 to %3.")
                    .arg(Plural(r.done, "contact", "contacts"), Plural(groups, "group", "groups"),
                         path);
    return r;
}

ExchangeResult ImportVCards(const QString& folder, const QString& path, int group) {
    ExchangeResult r;
    const Result<QByteArray> file = ReadImportFile(path);
    if (!file) {
        r.errors << QStringLiteral("%1 is not imported: %2").arg(path, file.error().reason);
        return r;
    }
    VCardReader reader(*file);
    // The group's records are read once here to find its empty slots. Cards are then parsed one at
    // a time.
    const std::array<ContactRecord, kSlotsPerGroup> records = ReadGroupRecordsOrExit(folder, group);
    std::array<bool, kSlotsPerGroup> empty{};
    // claimed stops two cards naming the same slot from both taking it; the second is treated like
    // any other card.
    std::array<bool, kSlotsPerGroup> claimed{};
    int emptyCount = 0;
    for (int s = 0; s < kSlotsPerGroup; ++s) {
        empty[size_t(s)] = FieldText(records[size_t(s)].Name).isEmpty();
        emptyCount += empty[size_t(s)] ? 1 : 0;
    }

    // One pass over the cards, holding no more of them than can fit: those
    // that go back to their own slots, and the first of the others.
    std::vector<CardContact> own;
    std::vector<CardContact> others;
    int otherCount = 0;
    int cardNo = 0;
    {
        CardMessages messages(r.errors);
        VCard card;
        while (reader.next(card)) {
            ++cardNo;
            QString where = QStringLiteral("card %1 (line %2)").arg(cardNo).arg(card.line);
            // A card the parser could not read is skipped and counted.
            if (!card.error.isEmpty()) {
                ++r.skipped;
                messages.add(QStringLiteral("%1: %2; not imported").arg(where, card.error));
                continue;
            }
            CardContact c = ContactFromCard(card);
            if (!c.name.isEmpty()) where += QLatin1Char(' ') + Quoted(c.name);
            // Any problem, even one field that does not fit, keeps the whole card out.
            if (!c.problems.isEmpty()) {
                ++r.skipped;
                messages.add(QStringLiteral("%1: %2; not imported")
                                 .arg(where, c.problems.join(QStringLiteral("; "))));
                continue;
            }
            const size_t slot = size_t(c.slot);
            // The && order means slot is used as an index only after c.slot >= 0 holds. Only a
            // card that names this group and an empty, unclaimed slot goes back there.
            if (c.group == group && c.slot >= 0 && empty[slot] && !claimed[slot]) {
                claimed[slot] = true;
                own.push_back(std::move(c));
            } else {
                ++otherCount;
                // Cards beyond the empty count are only counted. Example: 3 empty slots, 1 card
                // for its own slot and 5 others. 3 others are held, 2 find unclaimed slots, and 3
                // do not fit.
                if (int(others.size()) < emptyCount) others.push_back(std::move(c));
            }
        }
    }
    // A read error of the file replaces all card messages and clears the skipped count; nothing
    // has been saved yet.
    if (const Status read = reader.status(); !read) {
        r.errors =
            QStringList{QStringLiteral("%1 is not imported: %2").arg(path, read.error().reason)};
        r.skipped = 0;
        return r;
    }

    // Where each card goes, in slot order.
    std::vector<std::pair<int, const CardContact*>> plan;
    // Pointers into own and others, which no longer change, so they stay valid while the plan is
    // used.
    for (const CardContact& c : own) plan.emplace_back(c.slot, &c);
    size_t nextOther = 0;
    // Others take the unclaimed empty slots from the lowest up, in the order they were read.
    for (int s = 0; s < kSlotsPerGroup && nextOther < others.size(); ++s)
        if (empty[size_t(s)] && !claimed[size_t(s)]) plan.emplace_back(s, &others[nextOther++]);
    r.notFitted = otherCount - int(nextOther);
    // Saves go in slot order; the slots in the plan are all distinct.
    std::sort(plan.begin(), plan.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    QMap<QString, int> leftOut;
    for (const auto& [slot, c] : plan) {
        // Another copy of the program may have filled the slot since it was
        // read: a contact is never overwritten.
        if (!FieldText(ReadGroupRecordOrExit(folder, group, slot).Name).isEmpty()) {
            ++r.notFitted;
            r.errors << QStringLiteral("slot %1 was filled by another copy of the program while "
                                       "the file was read: %2 is not imported")
                            .arg(slot + 1)
                            .arg(Quoted(c->name));
            continue;
        }
        // A failed save stops the import, and contacts saved before it stay.
        if (const Status saved = SaveContactWithNotes(folder, group, slot, c->record, c->notes);
            !saved) {
            r.errors << QStringLiteral("%1 could not be saved in slot %2 (%3: %4); the import "
                                       "stops here")
                            .arg(Quoted(c->name))
                            .arg(slot + 1)
                            .arg(saved.error().path, saved.error().reason);
            break;
        }
        ++r.done;
        // Each left-out name counts the saved cards that had it.
        for (const QString& name : c->leftOut) ++leftOut[name];
    }

    r.report << QStringLiteral("Imported %1 into group %2; %3 did not fit; %4 skipped.")
                    .arg(Plural(r.done, "contact", "contacts"))
                    .arg(group + 1)
                    .arg(r.notFitted)
                    .arg(r.skipped);
    if (!leftOut.isEmpty()) {
        QStringList parts;
        // QMap walks the names in key order. After 30, the rest become one "and N more".
        for (auto it = leftOut.cbegin(); it != leftOut.cend(); ++it) {
            if (parts.size() == kMaxLeftOutShown) {
                parts << QStringLiteral("and %1 more").arg(leftOut.size() - kMaxLeftOutShown);
                break;
            }
            parts << QStringLiteral("%1 (%2)").arg(ShownText(it.key()),
                                                   Plural(it.value(), "card", "cards"));
        }
        r.report << QStringLiteral("Not kept, as a contact has no place for them: %1.")
                        .arg(parts.join(QStringLiteral(", ")));
    }
    // notFitted covers both cards with no room and slots filled meanwhile.
    if (r.notFitted > 0)
        r.errors << QStringLiteral("%1 did not fit: group %2 has no empty slot left for them")
                        .arg(Plural(r.notFitted, "card", "cards"))
                        .arg(group + 1);
    return r;
}

// Sets up the app state an exchange needs: folder paths, settings, administrator status and
// DataFolder. It fails when the shared data folder is missing or a group move is pending.
Result<QString> FindExchangeDataFolder() {
    AppState& a = app();
    ResolveFolders();
    a.Settings = PeekSettingsOrExit();
    a.IsAdministrator = AdministratorProbe();
    // Without administrator rights, DataLocation is forced to 0 before the folder is chosen.
    if (!a.IsAdministrator) a.Settings.DataLocation = 0;
    if (SharedDataFolderMissing())
        return FileError::Because(
            a.CommonDataFolder,
            QStringLiteral("the shared data folder %1 cannot be found").arg(a.CommonDataFolder));
    // DataFolder is set before the pending-move check, so it stays set even when that check fails.
    a.DataFolder = ChosenDataFolder();
    if (GroupMovePending(a.DataFolder))
        return FileError::Because(a.DataFolder,
                                  QStringLiteral("a group move in %1 was interrupted; start "
                                                 "Tarnwick Contacts once to complete it")
                                      .arg(a.DataFolder));
    return a.DataFolder;
}

} // namespace tw
