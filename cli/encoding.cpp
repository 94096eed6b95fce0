/*
 * Tells UTF-16 from UTF-8 by a source's first bytes and turns UTF-16 into UTF-8 chunk by chunk.
 * The filter asks markedEncoding first and unmarkedUtf16 only where that answers UTF-8. It then
 * passes each chunk to utf16ToUtf8 and puts the unused bytes in front of the next one, as nothing
 * is remembered here between calls.
 */
#include "encoding.h"

#include "unicodetext.h"

#include <algorithm>

namespace vantrel::cli {

namespace {

char16_t unitAt(Encoding encoding, const char *at)
{
    // Where char is signed, a byte from 0x80 up would extend its sign over the other half; as
    // uchar, AC 20 in little-endian order gives 0x20AC.
    const auto first = uchar(at[0]);
    const auto second = uchar(at[1]);
    return encoding == Encoding::Utf16LittleEndian ? char16_t(first | second << 8)
                                                   : char16_t(first << 8 | second);
}

void appendUtf8(char32_t c, QByteArray &out)
{
    char bytes[internal::longestUtf8Sequence];
    out.append(bytes, qsizetype(internal::encodeUtf8(c, bytes)));
}

} // namespace

Encoding markedEncoding(const char *begin, const char *end)
{
    if (end - begin < 2)
        return Encoding::Utf8;
    if (uchar(begin[0]) == 0xFF && uchar(begin[1]) == 0xFE)
        return Encoding::Utf16LittleEndian;
    if (uchar(begin[0]) == 0xFE && uchar(begin[1]) == 0xFF)
        return Encoding::Utf16BigEndian;
    return Encoding::Utf8;
}

const char *unmarkedUtf16(const char *begin, const char *end)
{
    // Two characters at least, and no more than the start is looked at.
    const qsizetype looked = std::min<qsizetype>(end - begin, 256) & ~qsizetype(1);
    if (looked < 4)
        return nullptr;
    bool little = true;
    bool big = true;
    for (qsizetype i = 0; i < looked; i += 2) {
        // A pair with two zero bytes or none clears both flags, so a single such pair makes the
        // result null.
        little = little && begin[i] != 0 && begin[i + 1] == 0;
        big = big && begin[i] == 0 && begin[i + 1] != 0;
    }
    return little ? "UTF-16LE" : big ? "UTF-16BE" : nullptr;
}

qsizetype utf16ToUtf8(Encoding encoding, const char *begin, const char *end, bool sourceEnds,
                      QByteArray &out)
{
    const char *in = begin;
    while (end - in >= 2) {
        const char16_t unit = unitAt(encoding, in);
        if (internal::isHighSurrogate(unit)) {
            if (end - in < 4 && !sourceEnds)
                break; // its other half is still to come
            if (end - in >= 4) {
                const char16_t low = unitAt(encoding, in + 2);
                if (internal::isLowSurrogate(low)) {
                    appendUtf8(internal::codePointOfPair(unit, low), out);
                    in += 4;
                    continue;
                }
            }
            // Only this unit is used up, so the next is read on its own: D800 0041 becomes FF 41.
            out += '\xFF';
        } else if (internal::isLowSurrogate(unit)) {
            out += '\xFF';
        } else {
            appendUtf8(unit, out);
        }
        in += 2;
    }
    if (sourceEnds && in < end) {
        out += '\xFF'; // half a character at the end
        in = end;
    }
    // A high surrogate or odd byte held back is not counted: 41 00 3D D8 returns 2 while more may
    // come.
    return in - begin;
}

} // namespace vantrel::cli
