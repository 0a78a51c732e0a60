#include "rules/CardSync.h"

#include "model/Cp1252.h"

#include <QRegularExpression>
#include <QUuid>
#include <array>
#include <set>

namespace tw {

namespace {

const QString kTel = QStringLiteral("TEL");
const QString kEmail = QStringLiteral("EMAIL");
const QString kColor = QStringLiteral("X-TARNWICK-COLOR");
const QString kGroup = QStringLiteral("X-TARNWICK-GROUP");
const QString kSlot = QStringLiteral("X-TARNWICK-SLOT");
const QString kCategories = QStringLiteral("CATEGORIES");

// The entry (from 0) of a group "entry1" to "entry25", in any case; -1 for
// any other (as the mapping reads them).
int EntryOfGroup(const QString& group) {
    static const QRegularExpression re(QStringLiteral("^entry([1-9][0-9]?)$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(group);
    if (!m.hasMatch()) return -1;
    const int n = m.captured(1).toInt();
    return n <= kExtraCount ? n - 1 : -1;
}

bool IsPreferred(const VCardProperty& p) {
    return p.hasParamValue(QStringLiteral("TYPE"), QStringLiteral("pref")) ||
           p.paramValues(QStringLiteral("PREF")).contains(QStringLiteral("1"));
}

// One property of a card: its lines as they were (CR LF at each end), the
// property read from them, or the lines that replace it.
struct Line {
    QByteArray raw;
    VCardProperty p;
    bool parsed = false;
    bool removed = false;
};

// Adds the physical line l to the property being read when it continues it
// (folded, or after a quoted-printable soft break); false when l is no
// continuation.
bool Continues(const QByteArray& l, QByteArray& raw, QByteArray& logical) {
    const bool folded = !l.isEmpty() && (l[0] == ' ' || l[0] == '\t');
    const bool softBreak =
        logical.endsWith('=') &&
        logical.left(logical.indexOf(':')).toUpper().contains("QUOTED-PRINTABLE");
    if (raw.isEmpty() || !(folded || softBreak)) return false;
    raw += l + "\r\n";
    logical += folded ? l.mid(1) : l;
    if (softBreak) logical.remove(logical.size() - l.size() - 1, 1);
    return true;
}

// The lines of the first card in bytes, without BEGIN and END; false when
// there is none.
bool SplitCard(const QByteArray& bytes, QList<Line>& lines) {
    QList<QByteArray> physical = bytes.split('\n');
    for (QByteArray& l : physical)
        if (l.endsWith('\r')) l.chop(1);
    bool inCard = false;
    bool ended = false;
    QByteArray raw, logical;
    const auto flush = [&]() {
        if (raw.isEmpty()) return;
        Line line;
        line.raw = raw;
        line.parsed = ParseContentLine(logical, line.p);
        lines << line;
        raw.clear();
        logical.clear();
    };
    for (qsizetype i = 0; i < physical.size() && !ended; ++i) {
        const QByteArray& l = physical[i];
        if (!inCard) {
            if (l.trimmed().compare("BEGIN:VCARD", Qt::CaseInsensitive) == 0) inCard = true;
            continue;
        }
        if (Continues(l, raw, logical)) continue;
        flush();
        if (l.trimmed().compare("END:VCARD", Qt::CaseInsensitive) == 0) {
            ended = true;
            break;
        }
        if (l.trimmed().isEmpty()) continue;
        raw = l + "\r\n";
        logical = l;
    }
    flush();
    return ended;
}

VCardProperty Prop(const QString& group, const QString& name, const QString& value) {
    VCardProperty p;
    p.group = group;
    p.name = name;
    p.value = value;
    return p;
}

Line LineOf(const VCardProperty& p) {
    Line l;
    l.p = p;
    l.parsed = true;
    l.raw = ContentLine(p);
    return l;
}

// The properties of `card` (the export's card of the contact) named `name`
// in `group` (case-insensitively).
QList<VCardProperty> Props(const VCard& card, const QString& group, const QString& name) {
    QList<VCardProperty> out;
    for (const VCardProperty& p : card.properties)
        if (p.group.compare(group, Qt::CaseInsensitive) == 0 &&
            p.name.compare(name, Qt::CaseInsensitive) == 0)
            out << p;
    return out;
}

bool EntryDiffers(const ContactRecord& a, const ContactRecord& b, size_t e) {
    return a.ExtraName[e] != b.ExtraName[e] || a.ExtraNumber[e] != b.ExtraNumber[e] ||
           a.ExtraEmail[e] != b.ExtraEmail[e] || a.ExtraColor[e] != b.ExtraColor[e];
}

// Categories of a value as the reader gives it: split at commas.
QStringList CategoryValues(const QString& value) {
    QStringList out;
    for (const QString& v : value.split(QLatin1Char(',')))
        if (!v.trimmed().isEmpty()) out << v.trimmed();
    return out;
}

class CardMerger {
  public:
    CardMerger(QList<Line> lines, const CardEdit& edit, const VCard& ours)
        : lines_(std::move(lines)), edit_(edit), ours_(ours) {}

    QByteArray merge() {
        findOrigins();
        mergeName();
        mergeMain(kTel, mainTel_, edit_.before.record.Number, edit_.after.record.Number);
        mergeMain(kEmail, mainEmail_, edit_.before.record.Email, edit_.after.record.Email);
        mergeEntries();
        mergeNotes();
        setSingle(kColor, edit_.before.record.Color != edit_.after.record.Color);
        setSingle(kGroup, true);
        setSingle(kSlot, true);
        mergeCategories();
        ensureUid();
        QByteArray out = "BEGIN:VCARD\r\n";
        for (const Line& l : lines_)
            if (!l.removed) out += l.raw;
        for (const Line& l : added_) out += l.raw;
        out += "END:VCARD\r\n";
        return out;
    }

  private:
    bool is(const Line& l, const QString& name) const {
        return l.parsed && !l.removed && l.p.name == name;
    }

    // Where each field of the contact came from, as the mapping reads a card.
    void findOrigins() {
        findMainLines();
        findLooseEntries();
    }

    // The name, the main number and email, and the entries written as groups.
    void findMainLines() {
        const auto rank = [](const VCardProperty& p) {
            return (IsPreferred(p) ? 2 : 0) + (p.group.isEmpty() ? 1 : 0);
        };
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            const Line& l = lines_[i];
            if (!l.parsed) continue;
            if (l.p.name == QLatin1String("FN") && fn_ < 0) fn_ = i;
            const int e = EntryOfGroup(l.p.group);
            if (e >= 0) {
                entryGroup_[size_t(e)] = true;
                continue;
            }
            if (l.p.name == kTel && (mainTel_ < 0 || rank(l.p) > rank(lines_[mainTel_].p)))
                mainTel_ = i;
            if (l.p.name == kEmail && (mainEmail_ < 0 || rank(l.p) > rank(lines_[mainEmail_].p)))
                mainEmail_ = i;
        }
    }

    // The other numbers and emails: the entries that no group holds, in order.
    void findLooseEntries() {
        std::array<bool, kExtraCount> used = entryGroup_;
        int next = 0;
        for (qsizetype i = 0; i < lines_.size(); ++i) {
            const Line& l = lines_[i];
            if (!l.parsed || (l.p.name != kTel && l.p.name != kEmail) ||
                EntryOfGroup(l.p.group) >= 0 || i == mainTel_ || i == mainEmail_)
                continue;
            while (next < kExtraCount && used[size_t(next)]) ++next;
            if (next == kExtraCount) break;
            used[size_t(next)] = true;
            loose_[size_t(next)] = i;
        }
    }

    void mergeName() {
        if (edit_.before.record.Name == edit_.after.record.Name) return;
        const QList<VCardProperty> fn = Props(ours_, {}, QStringLiteral("FN"));
        if (fn.isEmpty()) return;
        if (fn_ >= 0) {
            replaceValue(fn_, fn.first().value);
        } else {
            added_ << LineOf(fn.first());
        }
        // N says the same name in parts no contact knows: it becomes the
        // whole name, so that an address book that shows N shows the new one.
        for (Line& l : lines_)
            if (is(l, QStringLiteral("N"))) {
                const QString parts =
                    EscapeText(fn.first().value).replace(QLatin1Char(';'), QStringLiteral("\\;")) +
                    QStringLiteral(";;;;");
                // Written as it is: its semicolons part the fields.
                l.raw = ContentLineWith(l.p, parts);
            }
    }

    // A content line of p with `escaped` written as it is.
    static QByteArray ContentLineWith(const VCardProperty& p, const QString& escaped) {
        VCardProperty copy = p;
        copy.value.clear();
        QByteArray line = ContentLine(copy);
        line.chop(2);
        // Unfold what ContentLine folded (a value-less line is short), then
        // fold the whole again.
        line.replace("\r\n ", "");
        line += escaped.toUtf8();
        QByteArray out;
        qsizetype start = 0;
        while (line.size() - start > 75) {
            qsizetype cut = start + 75;
            while (cut > start && (uchar(line[cut]) & 0xC0) == 0x80) --cut;
            out += line.mid(start, cut - start) + "\r\n ";
            start = cut;
        }
        out += line.mid(start) + "\r\n";
        return out;
    }

    void replaceValue(qsizetype i, const QString& value) {
        Line& l = lines_[i];
        VCardProperty p = l.p;
        // Only the value changes: the group and the parameters stay; an
        // encoding the value no longer has goes.
        p.params.removeIf([](const VCardParam& param) {
            return param.name == QLatin1String("ENCODING") ||
                   param.name == QLatin1String("CHARSET");
        });
        p.value = value;
        l.p = p;
        l.raw = ContentLine(p);
    }

    // The main number or email: changed in its line, taken out when emptied,
    // added when new.
    void mergeMain(const QString& name, qsizetype at, const TextField& before,
                   const TextField& after) {
        if (before == after) return;
        const QList<VCardProperty> ours = Props(ours_, {}, name);
        if (ours.isEmpty()) {
            if (at >= 0) lines_[at].removed = true;
            return;
        }
        QString value = ours.first().value;
        if (at >= 0) {
            if (lines_[at].p.value.trimmed().startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                value = QStringLiteral("tel:") + value;
            replaceValue(at, value);
        } else {
            added_ << LineOf(ours.first());
        }
    }

    void mergeEntries() {
        const ContactRecord& b = edit_.before.record;
        const ContactRecord& a = edit_.after.record;
        for (size_t e = 0; e < size_t(kExtraCount); ++e) {
            if (!EntryDiffers(b, a, e)) continue;
            const QString group = QStringLiteral("entry%1").arg(e + 1);
            if (const qsizetype at = loose_[e]; at >= 0) {
                if (replaceLooseValue(e, at, group)) continue;
                removeLoose(at);
            } else if (entryGroup_[e]) {
                for (Line& l : lines_)
                    if (l.parsed && EntryOfGroup(l.p.group) == int(e)) l.removed = true;
            }
            for (const VCardProperty& p : ours_.properties)
                if (p.group == group) added_ << LineOf(p);
        }
    }

    // Entry e, read from the loose line `at`: when only the value of that
    // line changed, the new value in it (true); false when the entry is to
    // be written anew.
    bool replaceLooseValue(size_t e, qsizetype at, const QString& group) {
        const ContactRecord& b = edit_.before.record;
        const ContactRecord& a = edit_.after.record;
        const Line& l = lines_[at];
        const bool tel = l.p.name == kTel;
        const bool onlyValue =
            b.ExtraName[e] == a.ExtraName[e] && b.ExtraColor[e] == a.ExtraColor[e] &&
            (tel ? b.ExtraEmail[e] == a.ExtraEmail[e] : b.ExtraNumber[e] == a.ExtraNumber[e]);
        const QList<VCardProperty> ours = Props(ours_, group, l.p.name);
        if (!onlyValue || ours.isEmpty()) return false;
        QString value = ours.first().value;
        if (tel && l.p.value.trimmed().startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            value = QStringLiteral("tel:") + value;
        replaceValue(at, value);
        return true;
    }

    // Takes out a TEL or EMAIL outside the entries, with its label when
    // nothing else is left in its group.
    void removeLoose(qsizetype at) {
        Line& l = lines_[at];
        l.removed = true;
        if (l.p.group.isEmpty()) return;
        for (const Line& o : lines_)
            if (o.parsed && !o.removed && (o.p.name == kTel || o.p.name == kEmail) &&
                o.p.group.compare(l.p.group, Qt::CaseInsensitive) == 0)
                return;
        for (Line& o : lines_)
            if (o.parsed && o.p.group.compare(l.p.group, Qt::CaseInsensitive) == 0)
                o.removed = true;
    }

    void mergeNotes() {
        if (edit_.before.notes == edit_.after.notes) return;
        const QList<VCardProperty> ours = Props(ours_, {}, QStringLiteral("NOTE"));
        bool placed = false;
        for (Line& l : lines_) {
            if (!is(l, QStringLiteral("NOTE"))) continue;
            if (!placed && !ours.isEmpty()) {
                replaceValueOf(l, ours.first().value);
                placed = true;
            } else {
                l.removed = true;
            }
        }
        if (!placed && !ours.isEmpty()) added_ << LineOf(ours.first());
    }

    void replaceValueOf(Line& l, const QString& value) {
        for (qsizetype i = 0; i < lines_.size(); ++i)
            if (&lines_[i] == &l) replaceValue(i, value);
    }

    // A property of ours without a group (colour, place): written when
    // `changed` or missing, in the place of the first such line.
    void setSingle(const QString& name, bool changed) {
        const QList<VCardProperty> ours = Props(ours_, {}, name);
        bool seen = false;
        for (Line& l : lines_) {
            if (!is(l, name) || !l.p.group.isEmpty()) continue;
            if (seen || ours.isEmpty()) {
                l.removed = true;
                continue;
            }
            seen = true;
            if (changed && l.p.value.trimmed() != ours.first().value)
                replaceValueOf(l, ours.first().value);
        }
        if (!seen && !ours.isEmpty()) added_ << LineOf(ours.first());
    }

    void mergeCategories() {
        const QString oldName = edit_.oldGroupName.trimmed();
        const QList<VCardProperty> ours = Props(ours_, {}, kCategories);
        const QString newName = ours.isEmpty() ? QString() : ours.first().value;
        bool hasNew = false;
        for (Line& l : lines_) {
            if (!is(l, kCategories)) continue;
            QStringList values = CategoryValues(l.p.value);
            if (!oldName.isEmpty() && oldName != newName && values.contains(oldName)) {
                values.removeAll(oldName);
                l.removed = true;
                // The other categories of the line stay, each on a line of
                // its own (a value written whole would escape their commas).
                for (const QString& v : values) added_ << LineOf(Prop(l.p.group, kCategories, v));
            }
            if (values.contains(newName)) hasNew = true;
        }
        if (!newName.isEmpty() && !hasNew) added_ << LineOf(ours.first());
    }

    void ensureUid() {
        for (qsizetype i = 0; i < lines_.size(); ++i)
            if (is(lines_[i], QStringLiteral("UID")) && lines_[i].p.group.isEmpty()) {
                if (edit_.newUid && !edit_.uid.isEmpty()) replaceValue(i, edit_.uid);
                return;
            }
        if (!edit_.uid.isEmpty()) added_ << LineOf(Prop({}, QStringLiteral("UID"), edit_.uid));
    }

    QList<Line> lines_;
    QList<Line> added_;
    const CardEdit& edit_;
    const VCard& ours_;
    qsizetype fn_ = -1;
    qsizetype mainTel_ = -1;
    qsizetype mainEmail_ = -1;
    std::array<bool, kExtraCount> entryGroup_{};
    std::array<qsizetype, kExtraCount> loose_ = [] {
        std::array<qsizetype, kExtraCount> a{};
        a.fill(-1);
        return a;
    }();
};

const QRegularExpression& EntriesOverProblem() {
    static const QRegularExpression re(
        QStringLiteral("^it has \\d+ more numbers and emails than a contact has additional"));
    return re;
}

} // namespace

QString NewCardUid() {
    return QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::optional<QByteArray> NewSlotCard(const ContactVersion& contact,
                                      const GroupNameRecord& groupName, int group, int slot,
                                      const QString& uid, QStringList* warnings) {
    std::optional<VCard> card =
        CardFromContact(contact.record, contact.notes, groupName, group, slot, warnings);
    if (!card) return std::nullopt;
    card->properties.prepend(Prop({}, QStringLiteral("UID"), uid));
    return WriteVCard(*card);
}

QByteArray MergedCard(const QByteArray& serverCard, const CardEdit& edit, QStringList* warnings) {
    const std::optional<VCard> ours = CardFromContact(
        edit.after.record, edit.after.notes, edit.groupName, edit.group, edit.slot, warnings);
    QList<Line> lines;
    if (!SplitCard(serverCard, lines)) {
        VCard fresh = ours.value_or(VCard{});
        fresh.properties.prepend(Prop({}, QStringLiteral("UID"), edit.uid));
        return WriteVCard(fresh);
    }
    return CardMerger(std::move(lines), edit, ours.value_or(VCard{})).merge();
}

ServerCard ReadServerCard(const QByteArray& bytes) {
    ServerCard out;
    const Result<QList<VCard>> cards = ReadVCards(bytes);
    if (!cards) {
        out.reasons << cards.error().reason;
        return out;
    }
    if (cards->size() != 1) {
        out.reasons << QStringLiteral("it holds %1 cards instead of one").arg(cards->size());
        return out;
    }
    const VCard& card = cards->first();
    if (!card.error.isEmpty()) {
        out.reasons << card.error;
        return out;
    }
    for (const VCardProperty& p : card.properties)
        if (p.name == QLatin1String("UID") && p.group.isEmpty()) {
            out.uid = p.value.trimmed();
            break;
        }
    out.contact = ContactFromCard(card);
    for (const QString& problem : out.contact.problems)
        if (!EntriesOverProblem().match(problem).hasMatch()) out.reasons << problem;
    out.fits = out.reasons.isEmpty();
    return out;
}

} // namespace tw
