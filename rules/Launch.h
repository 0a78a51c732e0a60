// Handing a mail address or a web link to the launcher lnch2.
#pragma once

#include <QString>

namespace tw {

// The URL LaunchMail hands over: "mailto:" followed by the address, or the
// address's own "mailto:" when its first seven characters are that in any mix
// of case. No trimming and no other check: "" gives "mailto:". What follows
// the prefix is an address and nothing else: the characters RFC 6068 reserves
// ("?", "&", "=", "#", "%", "/", "[", "]") are percent-encoded, so
// "a@b.c?bcc=x@y.z" writes to the one address and adds no header.
QString MailUrl(const QString& address);

// Hands MailUrl(address) over to the launcher.
void LaunchMail(const QString& address);

// Hands `url` over to the launcher as it is: writes it to "lnch.dat" in the
// private data folder (also when the common data is active) through
// OpenDataFileOrExit, as Windows-1252 bytes and cut to exactly its length, then
// starts lnch2 from the program's folder, detached and without arguments,
// and returns at once. A launcher that is missing or cannot be started is
// ignored: nothing is shown.
//
// A URL with a character Windows-1252 cannot hold is refused with the alert
// sound, and neither the file nor the launcher is touched: the code page's
// "?" in its place would open a different address than the one the user
// sees.
void LaunchUrl(const QString& url);

} // namespace tw
