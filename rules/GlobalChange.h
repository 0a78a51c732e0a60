// Replacing one telephone number or one email address in every main and
// additional entry of every contact of the data folder.
#pragma once

#include "model/Records.h"

#include <QString>

namespace tw {

// The characters of text that a modem dials ("1234567890,#*"), in their
// order; every other character is dropped.
QString Strip(const QString& text);

// A number change: stored numbers whose dialable characters are exactly
// those of the old number (`key`, from NumberKey) take `value`.
QString NumberKey(const QString& oldBox);
// True when the old number has no dialable character: such a change would
// match every stored number without one and is refused.
bool NumberChangeRefused(const QString& oldBox);
// The new number as typed, without leading spaces.
TextField NumberValue(const QString& newBox);
// An address change: stored addresses that equal the old one (`key`, from
// AddressKey) in lower case, trailing spaces aside, take `value`.
QString AddressKey(const QString& oldBox);
// The new address without surrounding spaces.
TextField AddressValue(const QString& newBox);

// Changes the main number and the 25 additional numbers of r that match key;
// an empty number never matches, and an empty key matches nothing. Returns
// how many changed.
int ChangeNumbers(ContactRecord& r, const QString& key, const TextField& value);
// The same for the main address and the 25 additional addresses.
int ChangeAddresses(ContactRecord& r, const QString& key, const TextField& value);

// The whole change over every existing group file of the data folder, each
// file written anew only when something in it changed. Return the count; a
// refused number change reads and writes nothing and returns 0.
int ChangeNumberEverywhere(const QString& oldBox, const QString& newBox);
int ChangeAddressEverywhere(const QString& oldBox, const QString& newBox);

// The report: the count with one leading space, then " changes made.".
QString ChangesMadeText(int count);

} // namespace tw
