/*
 * Replaces one phone number or email address across the contacts of every existing group file. The
 * old box text becomes a key: its dialable characters for numbers, or trimmed lowercase text for
 * addresses. Each main and additional field that matches the key gets the new value. All groups go
 * through one GroupFilesChange that is committed once after the last group, and the number of
 * fields changed is returned for the message.
 */
#include "rules/GlobalChange.h"

#include "rules/ModemProtocol.h"

#include "model/AppState.h"
#include "storage/DataPaths.h"
#include "storage/FileIO.h"
#include "storage/GroupRecords.h"

#include <functional>

namespace tw {

namespace {

QString TrimLeftSpaces(const QString& s) {
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' ')) ++i;
    return s.mid(i);
}

bool NumberMatches(const TextField& stored, const QString& key) {
    // Strip of the stored text equals the key. The dialable characters are
    // all ASCII, so the stored bytes are compared as they are.
    if (key.isEmpty()) return false;
    // Trailing spaces are cut first, so a field of only spaces never matches.
    qsizetype n = kTextFieldSize;
    while (n > 0 && stored[size_t(n - 1)] == ' ') --n;
    if (n == 0) return false;
    qsizetype k = 0;
    // Characters that are not dialable are skipped, and dialable ones must follow the key in
    // order. A stored number whose dialable characters run one past the key fails at that extra
    // character, because k already equals the key size.
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = char16_t(uint8_t(stored[size_t(i)]));
        if (!IsDialableChar(QChar(c))) continue;
        if (k == key.size() || key[k] != QChar(c)) return false;
        ++k;
    }
    return k == key.size();
}

bool AddressMatches(const TextField& stored, const QString& key) {
    const QString text = FieldText(stored);
    // The key is already lowercased by AddressKey, so this is a case-insensitive match. A blank
    // stored field never matches, so a blank old box changes nothing.
    return !text.isEmpty() && text.toLower() == key;
}

// Gives `value` to the main field and every additional field of r that
// `matches` accepts; returns how many.
template <typename Matches>
int ChangeFields(ContactRecord& r, TextField ContactRecord::*main,
                 std::array<TextField, kExtraCount> ContactRecord::*extras, const Matches& matches,
                 const TextField& value) {
    int count = 0;
    const auto change = [&](TextField& f) {
        if (!matches(f)) return;
        f = value;
        ++count;
    };
    change(r.*main);
    for (TextField& f : r.*extras) change(f);
    return count;
}

int ChangeEverywhere(const std::function<int(ContactRecord&)>& changeRecord) {
    const QString& folder = app().DataFolder;
    GroupFilesChange files(folder);
    int count = 0;
    for (int g = 0; g < kGroupCount; ++g) {
        // Missing group files are skipped, so no group file is created by a change.
        if (!FileExists(GroupFilePath(folder, g))) continue;
        count += files.change(g, [&changeRecord](GroupRecords& records) {
            int n = 0;
            for (ContactRecord& r : records) n += changeRecord(r);
            return n;
        });
    }
    files.commit();
    return count;
}

} // namespace

QString Strip(const QString& text) {
    // The same reduction as before dialling.
    return DialableNumber(text);
}

QString NumberKey(const QString& oldBox) {
    return Strip(oldBox);
}

bool NumberChangeRefused(const QString& oldBox) {
    return NumberKey(oldBox).isEmpty();
}

TextField NumberValue(const QString& newBox) {
    // Only leading spaces are removed here, while AddressValue trims both ends.
    return MakeField(TrimLeftSpaces(newBox));
}

QString AddressKey(const QString& oldBox) {
    return TrimSpaces(oldBox).toLower();
}

TextField AddressValue(const QString& newBox) {
    return MakeField(TrimSpaces(newBox));
}

int ChangeNumbers(ContactRecord& r, const QString& key, const TextField& value) {
    return ChangeFields(
        r, &ContactRecord::Number, &ContactRecord::ExtraNumber,
        [&key](const TextField& f) { return NumberMatches(f, key); }, value);
}

int ChangeAddresses(ContactRecord& r, const QString& key, const TextField& value) {
    return ChangeFields(
        r, &ContactRecord::Email, &ContactRecord::ExtraEmail,
        [&key](const TextField& f) { return AddressMatches(f, key); }, value);
}

int ChangeNumberEverywhere(const QString& oldBox, const QString& newBox) {
    const QString key = NumberKey(oldBox);
    // A blank key could match nothing anyway. Returning here also keeps the group files from being
    // opened and committed for zero changes.
    if (key.isEmpty()) return 0;
    const TextField value = NumberValue(newBox);
    return ChangeEverywhere([&](ContactRecord& r) { return ChangeNumbers(r, key, value); });
}

int ChangeAddressEverywhere(const QString& oldBox, const QString& newBox) {
    const QString key = AddressKey(oldBox);
    const TextField value = AddressValue(newBox);
    return ChangeEverywhere([&](ContactRecord& r) { return ChangeAddresses(r, key, value); });
}

QString ChangesMadeText(int count) {
    return QStringLiteral(" %1 changes made.").arg(count);
}

} // namespace tw
