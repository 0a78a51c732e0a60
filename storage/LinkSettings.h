// "Links.ini" in the private data folder: the settings of numbers that come
// from outside the program (tel: links, the command line), kept apart from
// "Dial.ini", whose 36 bytes stay as they are.
#pragma once

#include <QString>

namespace tw {

// True when prefix is a usable international call prefix: 1 to 6 digits.
bool ValidInternationalPrefix(const QString& prefix);

// The international call prefix a leading "+" stands for: the user's
// [Dialling] InternationalPrefix when it is 1 to 6 digits, else "00".
QString InternationalPrefix(const QString& privateFolder);
// Stores the prefix; false when it is not 1 to 6 digits or cannot be written.
bool SetInternationalPrefix(const QString& privateFolder, const QString& prefix);

} // namespace tw
