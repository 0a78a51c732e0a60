// Windows-1252, the single-byte code page of every stored text field.
#pragma once

#include <QByteArray>
#include <QString>

namespace tw {

// Each byte becomes one character. The five bytes the code page leaves
// undefined map to the C1 control of the same value, as Windows maps them.
QString DecodeCp1252(const char* bytes, qsizetype n);
inline QString DecodeCp1252(const QByteArray& b) {
    return DecodeCp1252(b.constData(), b.size());
}

// True when the code page has a byte for the character c.
bool Cp1252CanHold(char32_t c);

// Each character becomes one byte; a character the code page cannot hold
// becomes "?". A surrogate pair counts as one character.
QByteArray EncodeCp1252(const QString& text);

// text without the characters the code page cannot hold (a surrogate pair is
// one character, a lone surrogate is left out too); the rest keeps its order.
QString KeepCp1252(const QString& text);

} // namespace tw
