// Numbers that come from outside the program: tel: and callto: links that a
// browser or another program hands over, and numbers given on the command
// line. Only what a modem may dial gets through.
#pragma once

#include <QString>
#include <optional>

namespace tw {

// The international call prefix a leading "+" stands for, unless the user
// sets another.
inline constexpr char kDefaultInternationalPrefix[] = "00";
// More dialable characters than any telephone number needs is no number.
inline constexpr int kMaxDialableLength = 40;

// True for a text that starts with "tel:" or "callto:", in any case.
bool IsTelLink(const QString& text);

// The dialable characters ("0123456789*#,") of a tel: or callto: link
// (RFC 3966: percent-escapes decoded, the visual separators "-", ".", "(",
// ")" and blanks dropped, parameters after ";" ignored but for one "ext=",
// which is dialled after a pause) or of a number given as it is. A "+" before
// the first digit becomes `internationalPrefix`. Anything else that is not
// dialable (letters, control characters, a "+" anywhere else, a number or an
// extension without a digit, a second extension, an overlong number) gives
// nothing and `why` says what was wrong.
std::optional<QString> DialableFromLink(const QString& text, const QString& internationalPrefix,
                                        QString* why);

// The tel: URI (RFC 3966) that hands a number to another phone program, built
// from the number as the user gave it (a number as shown or typed, or a tel:
// or callto: link): a "+" before the first digit kept, the digits, "*" and
// "#" (written "%23") in their order, an extension of a link as ";ext=";
// separators, pauses (","), letters and other parameters left out. Nothing
// when the number holds no digit. "tel:+44 20 7946 0000" and
// "+44 (20) 7946-0000" both give "tel:+442079460000".
std::optional<QString> TelUriToHandOver(const QString& given);

} // namespace tw
