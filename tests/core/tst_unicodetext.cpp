// The UTF-8 and UTF-16 codec of the core and the filter, with the C++ standard library alone, so
// that it runs wherever the core is cross-built: the boundaries of each form, the bytes that are
// not UTF-8, surrogates without their other half, and the eight-bytes-at-a-time path meeting
// other bytes at every position.

#include "unicodetext.h"

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using namespace vantrel::internal;

int failures = 0;

void fail(const std::string &what)
{
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++failures;
}

std::string hex(std::u16string_view units)
{
    std::string text;
    char unit[8];
    for (const char16_t c : units) {
        std::snprintf(unit, sizeof unit, " %04X", unsigned(c));
        text += unit;
    }
    return text.empty() ? " (none)" : text;
}

std::string hex(std::string_view bytes)
{
    std::string text;
    char byte[8];
    for (const char c : bytes) {
        std::snprintf(byte, sizeof byte, " %02X", unsigned(static_cast<unsigned char>(c)));
        text += byte;
    }
    return text.empty() ? " (none)" : text;
}

// Decodes the bytes and checks the units written and the place of the first byte that is not
// UTF-8, by both the decoder and the validating scan.
void checkDecoding(const std::string &name, std::string_view bytes, std::u16string_view units,
                   std::size_t validBytes)
{
    std::u16string out(bytes.size() + 1, u'\xFFFF');
    const Utf8Decoding decoding = decodeUtf8(bytes.data(), bytes.size(), &out[0]);
    if (decoding.validBytes != validBytes)
        fail(name + ": decodeUtf8 says the first byte that is not UTF-8 is at " +
             std::to_string(decoding.validBytes) + ", not " + std::to_string(validBytes));
    if (std::u16string_view(out.data(), decoding.units) != units)
        fail(name + ": decoded to" + hex(std::u16string_view(out.data(), decoding.units)) +
             ", not" + hex(units));
    if (out[bytes.size()] != u'\xFFFF')
        fail(name + ": wrote past the room of one unit per byte");
    const std::size_t scanned = firstInvalidUtf8(bytes.data(), bytes.size());
    if (scanned != validBytes)
        fail(name + ": firstInvalidUtf8 gives " + std::to_string(scanned) + ", not " +
             std::to_string(validBytes));
}

struct DecodeCase
{
    const char *name;
    std::string_view bytes;
    std::u16string_view units; // written before the first byte that is not UTF-8
    std::size_t validBytes;
};

using namespace std::string_view_literals;

const DecodeCase decodeCases[] = {
    {"nothing", ""sv, u""sv, 0},
    {"NUL", "\0"sv, u"\0"sv, 1},
    {"U+007F, the last of one byte", "\x7F"sv, u"\x7F"sv, 1},
    {"U+0080, the first of two bytes", "\xC2\x80"sv, u"\x80"sv, 2},
    {"U+07FF, the last of two bytes", "\xDF\xBF"sv, u"\x7FF"sv, 2},
    {"U+0800, the first of three bytes", "\xE0\xA0\x80"sv, u"\x800"sv, 3},
    {"U+D7FF, just below the surrogates", "\xED\x9F\xBF"sv, u"\xD7FF"sv, 3},
    {"U+E000, just above the surrogates", "\xEE\x80\x80"sv, u"\xE000"sv, 3},
    {"U+FFFF, the last of three bytes", "\xEF\xBF\xBF"sv, u"\xFFFF"sv, 3},
    {"U+10000, the first of four bytes", "\xF0\x90\x80\x80"sv, u"\xD800\xDC00"sv, 4},
    {"U+10FFFF, the last code point", "\xF4\x8F\xBF\xBF"sv, u"\xDBFF\xDFFF"sv, 4},
    {"each length in turn", "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x9C\x8B"sv, u"a\xE9\x20AC\xD835\xDF0B"sv,
     10},
    // Overlong forms: a code point in more bytes than it needs.
    {"overlong NUL", "ab\xC0\x80"sv, u"ab"sv, 2},
    {"overlong U+007F", "ab\xC1\xBF"sv, u"ab"sv, 2},
    {"overlong U+07FF in three bytes", "ab\xE0\x9F\xBF"sv, u"ab"sv, 2},
    {"overlong U+FFFF in four bytes", "ab\xF0\x8F\xBF\xBF"sv, u"ab"sv, 2},
    // Surrogates have no UTF-8 form, not even as a pair.
    {"surrogate U+D800", "1\xED\xA0\x80"sv, u"1"sv, 1},
    {"surrogate U+DFFF", "1\xED\xBF\xBF"sv, u"1"sv, 1},
    {"a pair of surrogates in UTF-8", "\xED\xA0\xBD\xED\xB8\x80"sv, u""sv, 0},
    // Above U+10FFFF.
    {"U+110000", "x\xF4\x90\x80\x80"sv, u"x"sv, 1},
    {"lead byte 0xF5", "x\xF5\x80\x80\x80"sv, u"x"sv, 1},
    {"byte 0xFE", "(1)\xFE"sv, u"(1)"sv, 3},
    {"byte 0xFF", "(1)\xFF"sv, u"(1)"sv, 3},
    // A continuation byte where a character begins.
    {"lone continuation byte", "x\xF0\x9D\x91\xA5\x80"sv, u"x\xD835\xDC65"sv, 5},
    {"continuation byte first", "\xBFx"sv, u""sv, 0},
    {"a sequence that is one byte too long", "\xC3\xA9\xA9"sv, u"\xE9"sv, 2},
    // Sequences cut short, by the end or by another character.
    {"two of three bytes at the end", "\xE2\x82"sv, u""sv, 0},
    {"three of four bytes at the end", "ab\xF0\x9F\x98"sv, u"ab"sv, 2},
    {"a lead byte at the end", "1+\xC3"sv, u"1+"sv, 2},
    {"a lead byte before ASCII", "1+\xC3("sv, u"1+"sv, 2},
    {"two of three bytes before ASCII", "\xE2\x82x"sv, u""sv, 0},
    {"a new lead byte inside a sequence", "\xE2\xC3\xA9"sv, u""sv, 0},
    // The eight-bytes-at-a-time path and what follows it.
    {"eight ASCII bytes", "abcdefgh"sv, u"abcdefgh"sv, 8},
    {"seven ASCII bytes, then two", "abcdefg\xC3\xA9"sv, u"abcdefg\xE9"sv, 9},
    {"a character across the eighth byte", "abcdef\xE2\x82\xACxyzabcdefgh"sv,
     u"abcdef\x20AC"
     u"xyzabcdefgh"sv,
     20},
    {"a character after eight ASCII bytes, then eight more", "abcdefgh\xC3\xA9ijklmnop"sv,
     u"abcdefgh\xE9ijklmnop"sv, 18},
    {"a byte that is not UTF-8 after sixteen", "abcdefghijklmnop\xFFqrstuvwx"sv,
     u"abcdefghijklmnop"sv, 16},
    {"overlong in the middle of eight", "abc\xC0\xAFxyz"sv, u"abc"sv, 3},
};

void decoding()
{
    for (const DecodeCase &c : decodeCases)
        checkDecoding(c.name, c.bytes, c.units, c.validBytes);

    // Every position of runs of ASCII around the eight-byte blocks: one byte that is not UTF-8,
    // and one character of two bytes, which is.
    for (std::size_t length = 1; length <= 25; ++length) {
        for (std::size_t at = 0; at < length; ++at) {
            const std::string ascii(length, 'x');
            const std::u16string units(length, u'x');
            std::string bytes = ascii;
            bytes[at] = '\x80';
            checkDecoding("0x80 at " + std::to_string(at) + " of " + std::to_string(length), bytes,
                          std::u16string_view(units).substr(0, at), at);
            bytes = ascii.substr(0, at) + "\xC3\xA9" + ascii.substr(at + 1);
            std::u16string expected = units;
            expected[at] = u'\xE9';
            checkDecoding("U+00E9 at " + std::to_string(at) + " of " + std::to_string(length),
                          bytes, expected, length + 1);
        }
    }
}

// What one sequence is, where it stands alone or the end cuts it short.
struct SequenceCase
{
    const char *name;
    std::string_view bytes;
    int length; // 0: not UTF-8; -1: UTF-8 as far as it goes, cut short by the end
    char32_t codePoint;
};

const SequenceCase sequenceCases[] = {
    {"two bytes", "\xC3\xA9"sv, 2, 0xE9},
    {"three bytes", "\xE2\x82\xAC"sv, 3, 0x20AC},
    {"four bytes", "\xF0\x9F\x98\x80"sv, 4, 0x1F600},
    {"a lead byte alone", "\xC3"sv, -1, 0},
    {"two of three", "\xE2\x82"sv, -1, 0},
    {"three of four", "\xF0\x9F\x98"sv, -1, 0},
    {"the shortest three-byte lead alone", "\xE0"sv, -1, 0},
    // Where the second byte already tells, a sequence cut short is not UTF-8 however it ends.
    {"overlong three bytes, cut short", "\xE0\x80"sv, 0, 0},
    {"overlong four bytes, cut short", "\xF0\x80"sv, 0, 0},
    {"a surrogate, cut short", "\xED\xA0"sv, 0, 0},
    {"above U+10FFFF, cut short", "\xF4\x90"sv, 0, 0},
    {"a continuation byte", "\x80"sv, 0, 0},
    {"lead byte 0xC0", "\xC0\x80"sv, 0, 0},
    {"lead byte 0xF5", "\xF5\x80\x80\x80"sv, 0, 0},
};

void sequences()
{
    for (const SequenceCase &c : sequenceCases) {
        const auto *const in = reinterpret_cast<const unsigned char *>(c.bytes.data());
        char32_t codePoint = 0;
        const int length = readUtf8Sequence(in, in + c.bytes.size(), codePoint);
        if (length != c.length)
            fail(std::string("sequence, ") + c.name + ": length " + std::to_string(length) +
                 ", not " + std::to_string(c.length));
        else if (length > 0 && codePoint != c.codePoint)
            fail(std::string("sequence, ") + c.name + ": code point " + std::to_string(codePoint));
    }
}

// Every code point written as UTF-8 and read back, and written from UTF-16; surrogates are not
// UTF-8, and alone they are not written from UTF-16.
void everyCodePoint()
{
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        char bytes[longestUtf8Sequence + 1] = {};
        const std::size_t length = encodeUtf8(c, bytes);
        const std::size_t expectedLength = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (length != expectedLength || bytes[longestUtf8Sequence] != 0) {
            fail("code point " + std::to_string(c) + " takes " + std::to_string(length) + " bytes");
            continue;
        }
        char16_t units[2] = {char16_t(c), 0};
        std::size_t unitCount = 1;
        if (c >= 0x10000) {
            units[0] = highSurrogateOf(c);
            units[1] = lowSurrogateOf(c);
            unitCount = 2;
            if (!isHighSurrogate(units[0]) || !isLowSurrogate(units[1]) ||
                codePointOfPair(units[0], units[1]) != c || codePointAt(units, 2, 0) != c)
                fail("the pair of code point " + std::to_string(c));
        }

        char16_t decoded[4] = {};
        const Utf8Decoding decoding = decodeUtf8(bytes, length, decoded);
        const bool valid = !isSurrogate(c);
        if ((decoding.validBytes == length) != valid ||
            (valid &&
             (decoding.units != unitCount || decoded[0] != units[0] || decoded[1] != units[1])))
            fail("code point " + std::to_string(c) + " read back as" +
                 hex(std::u16string_view(decoded, decoding.units)));
        if ((firstInvalidUtf8(bytes, length) == length) != valid)
            fail("code point " + std::to_string(c) + ": the scan disagrees with the decoder");

        const char16_t *in = units;
        char written[8] = {};
        const char *const end = encodeUtf8(in, units + unitCount, written, written + 8);
        const std::size_t expectedWritten = valid ? length : 0;
        if (std::string_view(written, std::size_t(end - written)) !=
                std::string_view(bytes, expectedWritten) ||
            in != units + (valid ? unitCount : 0))
            fail("code point " + std::to_string(c) +
                 " from UTF-16:" + hex(std::string_view(written, std::size_t(end - written))));
    }
}

struct EncodeCase
{
    const char *name;
    std::u16string_view units;
    std::size_t room;
    std::string_view bytes;
    std::size_t unitsWritten; // where it stopped
};

const EncodeCase encodeCases[] = {
    {"each length in turn", u"a\xE9\x20AC\xD835\xDF0B"sv, 16,
     "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x9C\x8B"sv, 5},
    {"a lone second half first", u"\xDC00x"sv, 16, ""sv, 0},
    {"a lone first half inside",
     u"a\xD800"
     u"b"sv,
     16, "a"sv, 1},
    {"a first half at the end, its other half perhaps still to come", u"ab\xD800"sv, 16, "ab"sv, 2},
    {"halves the wrong way round", u"\xDC00\xD800"sv, 16, ""sv, 0},
    {"two first halves", u"\xD800\xD800\xDC00"sv, 16, ""sv, 0},
    // A character is written only while the longest one still fits.
    {"room for one of the longest", u"\x20AC\x20AC"sv, 4, "\xE2\x82\xAC"sv, 1},
    {"room for the second once the first is written", u"\x20AC\x20AC"sv, 7,
     "\xE2\x82\xAC\xE2\x82\xAC"sv, 2},
    {"ASCII while four bytes are left", u"abcdef"sv, 5, "ab"sv, 2},
    {"no room", u"a"sv, 3, ""sv, 0},
};

void encoding()
{
    for (const EncodeCase &c : encodeCases) {
        std::string out(c.room + 1, '\x7F');
        const char16_t *in = c.units.data();
        const char *const end =
            encodeUtf8(in, c.units.data() + c.units.size(), &out[0], out.data() + c.room);
        const std::string_view written(out.data(), std::size_t(end - out.data()));
        if (written != c.bytes)
            fail(std::string("from UTF-16, ") + c.name + ": wrote" + hex(written) + ", not" +
                 hex(c.bytes));
        if (std::size_t(in - c.units.data()) != c.unitsWritten)
            fail(std::string("from UTF-16, ") + c.name + ": stopped after " +
                 std::to_string(in - c.units.data()) + " units, not " +
                 std::to_string(c.unitsWritten));
        if (out[c.room] != '\x7F')
            fail(std::string("from UTF-16, ") + c.name + ": wrote past its room");
    }
}

void codePointsInUtf16()
{
    const std::u16string_view text = u"a\xD83D\xDE00\xDC00\xD800"sv;
    const char32_t expected[] = {u'a', 0x1F600, 0xDE00, 0xDC00, 0xD800};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (codePointAt(text.data(), text.size(), i) != expected[i])
            fail("codePointAt " + std::to_string(i));
    }
}

// The bytes that hold the first units of UTF-16, for offsets in UTF-8.
void offsets()
{
    const std::string_view text = "a\xF0\x9F\x98\x80\xC3\xA9"
                                  "b"sv;
    const std::size_t expected[] = {0, 1, 5, 5, 7, 8, 8};
    for (std::size_t units = 0; units < std::size(expected); ++units) {
        const std::size_t bytes = utf8BytesOfUnits(text.data(), text.size(), units);
        if (bytes != expected[units])
            fail("the first " + std::to_string(units) + " units take " + std::to_string(bytes) +
                 " bytes, not " + std::to_string(expected[units]));
    }
}

} // namespace

int main()
{
    decoding();
    sequences();
    everyCodePoint();
    encoding();
    codePointsInUtf16();
    offsets();
    if (failures) {
        std::fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    std::puts("all checks passed");
    return 0;
}
