#pragma once

// UTF-8 and UTF-16, for the core and the filter alike, on the standard library alone: what a
// surrogate is, a code point written as UTF-8, UTF-16 text written as UTF-8, UTF-8 read into
// UTF-16 up to its first byte that is not UTF-8, and that byte found without decoding.
//
// UTF-8 here is exactly the well-formed UTF-8 of the Unicode standard: no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut short. What a caller does with a byte that
// is not UTF-8 or a surrogate without its other half (refuse it, replace it, mark it) is the
// caller's own choice: these functions stop there and say where.

#include <cstddef>

namespace vantrel::internal {

constexpr char32_t replacementCharacter = 0xFFFD;

constexpr bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c < 0xE000;
}
// Whether a UTF-16 unit is the first or the second half of a surrogate pair.
constexpr bool isHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}
constexpr bool isLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c < 0xE000;
}

// The code point of a surrogate pair, and the pair of a code point above U+FFFF.
constexpr char32_t codePointOfPair(char16_t high, char16_t low)
{
    return 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
}
constexpr char16_t highSurrogateOf(char32_t codePoint)
{
    return char16_t(0xD800 + ((codePoint - 0x10000) >> 10));
}
constexpr char16_t lowSurrogateOf(char32_t codePoint)
{
    return char16_t(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
}

// The character at a position of UTF-16 text: the code point of a pair that starts there, else
// the unit itself (an unpaired surrogate stands for itself). It takes two units when it is above
// U+FFFF, one otherwise.
constexpr char32_t codePointAt(const char16_t *text, std::size_t size, std::size_t position)
{
    const char16_t unit = text[position];
    if (isHighSurrogate(unit) && position + 1 < size && isLowSurrogate(text[position + 1]))
        return codePointOfPair(unit, text[position + 1]);
    return unit;
}

// The most bytes a character takes in UTF-8.
constexpr std::size_t longestUtf8Sequence = 4;

// Writes a code point as UTF-8 at out, which has room for four bytes, and returns how many it
// wrote. A surrogate comes out in the three-byte form that UTF-8 forbids, so a caller that can
// meet an unpaired one decides first what it becomes.
inline std::size_t encodeUtf8(char32_t c, char *out)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | c >> 6);
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | c >> 12);
        out[1] = char(0x80 | (c >> 6 & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | c >> 18);
    out[1] = char(0x80 | (c >> 12 & 0x3F));
    out[2] = char(0x80 | (c >> 6 & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// Writes the UTF-16 text [in, end) as UTF-8 from out while a whole character still fits before
// outEnd, and returns where the writing ended; in is left at the first unit not written. It stops
// at a surrogate that has no other half in the text (a first half that ends the text included,
// since its other half may be still to come), which has no UTF-8 form.
char *encodeUtf8(const char16_t *&in, const char16_t *end, char *out, const char *outEnd);

// Whether a byte continues a UTF-8 sequence rather than beginning a character.
constexpr bool isUtf8Continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The bytes that a UTF-8 sequence beginning with this byte claims, by its high bits alone: 1 for
// ASCII and for a continuation byte, which begin no sequence.
constexpr int utf8SequenceLength(unsigned char lead)
{
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Reads one UTF-8 sequence that begins with a byte of 0x80 or above, before end. Returns its
// length with its code point, 0 where the bytes are not UTF-8, or -1 for a sequence that is UTF-8
// as far as it goes but that end cuts short.
inline int readUtf8Sequence(const unsigned char *in, const unsigned char *end, char32_t &codePoint)
{
    const unsigned char lead = *in;
    // The second byte's range rules out the overlong forms, the surrogates and what lies above
    // U+10FFFF; every later byte is any continuation byte.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    int length;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (in + i == end)
            return -1;
        const unsigned char next = in[i];
        if (next < low || next > high)
            return 0;
        low = 0x80;
        high = 0xBF;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    return length;
}

struct Utf8Decoding
{
    std::size_t units = 0;      // of UTF-16 written
    std::size_t validBytes = 0; // the offset of the first byte that is not UTF-8, else the length
};

// Decodes length bytes of UTF-8 into UTF-16 at out, which has room for length units (UTF-16
// never takes more units than UTF-8 takes bytes), up to the first byte that is not UTF-8.
Utf8Decoding decodeUtf8(const char *bytes, std::size_t length, char16_t *out);

// The offset of the first of length bytes that is not UTF-8 (the first byte of a sequence that
// is not, or is cut short by the end), or length where every byte is.
std::size_t firstInvalidUtf8(const char *bytes, std::size_t length);

// How many bytes of valid UTF-8 hold its first units of UTF-16 (at most length).
std::size_t utf8BytesOfUnits(const char *bytes, std::size_t length, std::size_t units);

} // namespace vantrel::internal
