/*
 * Converts between UTF-16 and UTF-8 and measures UTF-8 in UTF-16 units. Both UTF-8 scanners skip
 * ASCII eight bytes at a time and hand other sequences to readUtf8Sequence, so they agree on where
 * valid text ends. Nothing is kept between calls; text that cannot be converted is reported by
 * position, for the caller to deal with.
 */
#include "unicodetext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vantrel::internal {

namespace {

// Whether the eight bytes from in are all ASCII. Most input is, and testing eight bytes at once
// is what keeps decoding it cheap.
inline bool eightAscii(const unsigned char *in)
{
    // The copy through memcpy allows any alignment; byte order is irrelevant, since the mask tests
    // the top bit of every byte.
    std::uint64_t eight;
    std::memcpy(&eight, in, 8);
    return (eight & 0x8080808080808080u) == 0;
}

} // namespace

char *encodeUtf8(const char16_t *&from, const char16_t *end, char *out, const char *outEnd)
{
    // A local copy of the position, since every byte written through out could otherwise be
    // the caller's pointer and would make the compiler read it back.
    const char16_t *in = from;
    // Four free bytes are required even before an ASCII character, so up to three may stay unused
    // at the end.
    for (; in < end && outEnd - out >= std::ptrdiff_t(longestUtf8Sequence); ++in) {
        const char16_t unit = *in;
        if (unit < 0x80) {
            *out++ = char(unit);
        } else if (!isSurrogate(unit)) {
            out += encodeUtf8(unit, out);
        } else if (isHighSurrogate(unit) && in + 1 < end && isLowSurrogate(in[1])) {
            out += encodeUtf8(codePointOfPair(unit, in[1]), out);
            ++in;
        } else {
            break;
        }
    }
    from = in;
    return out;
}

Utf8Decoding decodeUtf8(const char *bytes, std::size_t length, char16_t *const buffer)
{
    const auto *const in = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char *const end = in + length;
    char16_t *out = buffer;
    std::size_t i = 0;
    while (i < length) {
        while (length - i >= 8 && eightAscii(in + i)) {
            // Eight units fit, because the units written so far never outnumber the bytes read.
            for (std::size_t k = 0; k < 8; ++k)
                out[k] = in[i + k];
            out += 8;
            i += 8;
        }
        // The fast loop may have consumed the last byte, and in[i] would then lie past the end.
        if (i == length)
            break;
        if (in[i] < 0x80) {
            *out++ = in[i++];
            continue;
        }
        char32_t codePoint = 0;
        const int sequenceLength = readUtf8Sequence(in + i, end, codePoint);
        if (sequenceLength <= 0)
            return {std::size_t(out - buffer), i};
        // U+1F600, four bytes, becomes the two units D83D DE00.
        if (codePoint >= 0x10000) {
            *out++ = highSurrogateOf(codePoint);
            *out++ = lowSurrogateOf(codePoint);
        } else {
            *out++ = char16_t(codePoint);
        }
        i += std::size_t(sequenceLength);
    }
    return {std::size_t(out - buffer), length};
}

std::size_t firstInvalidUtf8(const char *bytes, std::size_t length)
{
    const auto *const in = reinterpret_cast<const unsigned char *>(bytes);
    const unsigned char *const end = in + length;
    std::size_t i = 0;
    while (i < length) {
        while (length - i >= 8 && eightAscii(in + i))
            i += 8;
        if (i == length)
            break;
        if (in[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const int sequenceLength = readUtf8Sequence(in + i, end, codePoint);
        if (sequenceLength <= 0)
            return i;
        i += std::size_t(sequenceLength);
    }
    return length;
}

std::size_t utf8BytesOfUnits(const char *bytes, std::size_t length, std::size_t units)
{
    std::size_t i = 0;
    while (units > 0 && i < length) {
        const int sequenceLength = utf8SequenceLength(static_cast<unsigned char>(bytes[i]));
        // The minimum keeps the unsigned count from wrapping when it ends inside a pair: with one
        // unit left, a four-byte character is still counted whole.
        units -= std::min<std::size_t>(units, sequenceLength == 4 ? 2 : 1);
        i += std::size_t(sequenceLength);
    }
    // A lead byte may claim more bytes than remain.
    return std::min(i, length);
}

} // namespace vantrel::internal
