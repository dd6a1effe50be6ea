/*
 * Decodes the name file's bytes, preferring strict UTF-8 and falling back to Latin-1 byte by byte
 * for invalid bytes. DecodeNameFileBytes first runs Qt's stateless UTF-8 decoder. Only when that
 * decoder reports an error does it rescan with Utf8Sequence, which checks one sequence at a time.
 */
#include "model/namefile/encoding.h"

#include <QStringDecoder>

namespace {

// Length of the valid UTF-8 sequence at `at` with its code point, or 0:
// no overlong forms, no surrogates, nothing above U+10FFFF.
int Utf8Sequence(const unsigned char* p, qsizetype left, char32_t& code)
{
    const unsigned char lead = p[0];
    int length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // The lead byte sets the length and the smallest code point that length may hold. For example,
    // C3 A9 has length 2 and gives (0x03 << 6) | 0x29 = U+00E9.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // Example: C0 80 decodes to 0, which is below the two-byte minimum of 0x80, so the overlong
    // form is rejected.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString DecodeNameFileBytes(const QByteArray& bytes, bool& exact)
{
    exact = true;
    // The usual file is all UTF-8: the toolkit's decoder reads it fastest.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    text.clear();
    // No sequence yields more UTF-16 units than it has bytes, so this reserve is always enough.
    text.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype at = 0; at < size;) {
        char32_t code = 0;
        const int length = Utf8Sequence(p + at, size - at, code);
        // Only the bad byte is taken as Latin-1, and scanning resumes at the next byte. So E9 78
        // gives U+00E9, then "x".
        if (length == 0) {
            exact = false;
            text.append(QChar(char16_t(p[at])));
            ++at;
            continue;
        }
        if (code < 0x10000) {
            text.append(QChar(char16_t(code)));
        } else {
            text.append(QChar(QChar::highSurrogate(code)));
            text.append(QChar(QChar::lowSurrogate(code)));
        }
        at += length;
    }
    return text;
}
