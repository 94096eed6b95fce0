#include "encoding.h"

#include <algorithm>

namespace vantrel::cli {

namespace {

char16_t unitAt(Encoding encoding, const char *at)
{
    const auto first = uchar(at[0]);
    const auto second = uchar(at[1]);
    return encoding == Encoding::Utf16LittleEndian ? char16_t(first | second << 8)
                                                   : char16_t(first << 8 | second);
}

void appendUtf8(char32_t c, QByteArray &out)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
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
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (end - in < 4 && !sourceEnds)
                break; // its other half is still to come
            if (end - in >= 4) {
                const char16_t low = unitAt(encoding, in + 2);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    appendUtf8(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00), out);
                    in += 4;
                    continue;
                }
            }
            out += '\xFF';
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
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
    return in - begin;
}

} // namespace vantrel::cli
