/*
 * Converts between Unicode text and Windows-1252, one byte per character. Bytes below 0x80 and
 * from 0xA0 to 0xFF map to the code point of equal value, and bytes 0x80 to 0x9F go through kHigh.
 * ByteFor is the single encoder behind Cp1252CanHold, EncodeCp1252 and KeepCp1252, so the three
 * agree on what the code page holds.
 */
#include "model/Cp1252.h"

#include <QList>
#include <array>

namespace tw {

namespace {

// 0x80..0x9F; 0 marks the bytes Windows leaves undefined.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

int ByteFor(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return int(c);
    for (int i = 0; i < 32; ++i) {
        char16_t m = kHigh[size_t(i)];
        // An undefined byte (entry 0) encodes only to its own C1 code point, so U+0081 gives 0x81
        // and decoding then encoding returns the same bytes.
        if (m == 0 ? c == char32_t(0x80 + i) : c == m) return 0x80 + i;
    }
    return -1;
}

} // namespace

bool Cp1252CanHold(char32_t c) {
    return ByteFor(c) >= 0;
}

QString DecodeCp1252(const char* bytes, qsizetype n) {
    QString out;
    out.resize(n);
    QChar* d = out.data();
    for (qsizetype i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        char16_t c = b;
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0) c = kHigh[b - 0x80];
        d[i] = QChar(c);
    }
    return out;
}

QByteArray EncodeCp1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (uint c : text.toUcs4()) {
        int b = ByteFor(c);
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

QString KeepCp1252(const QString& text) {
    QString out;
    out.reserve(text.size());
    // toUcs4 turns a lone surrogate into U+FFFD, which the code page lacks.
    for (char32_t c : text.toUcs4())
        if (Cp1252CanHold(c)) out.append(QChar(char16_t(c)));
    return out;
}

} // namespace tw
