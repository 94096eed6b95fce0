/*
 * Strips spaces, tabs and line breaks from raw text and writes "**" as "^", then maps places in
 * the result back to the raw text. The result is never longer than the input but ends in a NUL, so
 * a buffer needs room for the raw length plus one. The UTF-16 loop, the ASCII loop and rawPosition
 * apply the same rules and must change together. locate counts in raw text, so a normalised
 * position has to go through rawPosition first.
 */
#include "sourcetext.h"

#include "unicodetext.h"

namespace vantrel::internal {

namespace {

bool isRemovedWhiteSpace(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\t' || c == u' ';
}

} // namespace

namespace {

// Reading runs ahead of writing, so in and out may be the same buffer.
char16_t *normaliseInto(const char16_t *in, std::ptrdiff_t length, char16_t *out)
{
    for (std::ptrdiff_t i = 0; i < length; ++i) {
        // Most characters are past "*" and stay as they are; everything removed is a control
        // character or the space.
        if (in[i] > u'*') {
            *out++ = in[i];
            continue;
        }
        if (in[i] <= u' ' && isRemovedWhiteSpace(in[i]))
            continue;
        // Pairs form from the left and only between raw neighbours: "***" gives "^*", while "* *"
        // leaves two stars.
        if (in[i] == u'*' && i + 1 < length && in[i + 1] == u'*') {
            *out++ = u'^';
            ++i;
        } else {
            *out++ = in[i];
        }
    }
    *out = u'\0';
    return out;
}

} // namespace

std::ptrdiff_t normaliseInto(std::u16string_view raw, char16_t *buffer)
{
    return normaliseInto(raw.data(), std::ptrdiff_t(raw.size()), buffer) - buffer;
}

std::ptrdiff_t normaliseInPlace(char16_t *text, std::size_t length)
{
    return normaliseInto(text, std::ptrdiff_t(length), text) - text;
}

std::ptrdiff_t normaliseAsciiInto(std::string_view raw, char *const buffer)
{
    const char *const in = raw.data();
    const std::ptrdiff_t length = std::ptrdiff_t(raw.size());
    char *out = buffer;
    for (std::ptrdiff_t i = 0; i < length; ++i) {
        // Plain char may be signed, which would make bytes from 0x80 up negative and slip past the
        // test below.
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c > '*') {
            // On -1 the buffer holds a partial result without a NUL.
            if (c >= 0x80)
                return -1;
            *out++ = char(c);
            continue;
        }
        if (c <= ' ' && isRemovedWhiteSpace(char16_t(c)))
            continue;
        if (c == '*' && i + 1 < length && in[i + 1] == '*') {
            *out++ = '^';
            ++i;
        } else {
            *out++ = char(c);
        }
    }
    *out = '\0';
    return out - buffer;
}

// Found by normalising again: only refused inputs need it.
std::ptrdiff_t rawPosition(std::u16string_view raw, std::ptrdiff_t normalisedPosition)
{
    const char16_t *const in = raw.data();
    const std::ptrdiff_t length = std::ptrdiff_t(raw.size());
    std::ptrdiff_t position = 0;
    for (std::ptrdiff_t i = 0; i < length; ++i) {
        if (isRemovedWhiteSpace(in[i]))
            continue;
        // Tested after white space is skipped, so the answer is a kept character: in "a ** b",
        // position 2 gives 5. A position at or past the normalised end gives the raw length.
        if (position == normalisedPosition)
            return i;
        ++position;
        if (in[i] == u'*' && i + 1 < length && in[i + 1] == u'*')
            ++i;
    }
    return length;
}

std::ptrdiff_t endOfContent(std::u16string_view raw)
{
    std::ptrdiff_t end = std::ptrdiff_t(raw.size());
    while (end > 0 && isRemovedWhiteSpace(raw[std::size_t(end - 1)]))
        --end;
    return end;
}

// The position must not exceed the raw length. A surrogate pair counts as one column, a lone
// surrogate as its own.
TextPlace locate(std::u16string_view raw, std::ptrdiff_t position)
{
    const char16_t *const in = raw.data();
    TextPlace place;
    for (std::ptrdiff_t i = 0; i < position; ++i) {
        if (in[i] == u'\n') {
            ++place.line;
            place.column = 1;
        } else if (!isLowSurrogate(in[i]) || i == 0 || !isHighSurrogate(in[i - 1])) {
            ++place.column;
        }
    }
    return place;
}

} // namespace vantrel::internal
