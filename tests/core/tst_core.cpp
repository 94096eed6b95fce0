// The translator's core through its C and C++ entries, with the C++ standard library and POSIX
// threads alone, so that it runs wherever the core is cross-built: the shared case table, the
// places of refused input, bad arguments, deep input, small caller stacks and threads.
//
// Usage: tst_core [LEVELS [--every-form]]; LEVELS sizes the deep input (1,000,000 when not given);
// --every-form also takes every nested form of the language as deep as its table says.

#include "grammar.h"
#include "nestings.h"
#include "reasoncases.h"
#include "reasons.h"
#include "stackroom.h"
#include "translation_testing.h"
#include "translatorcases.h"
#include <vantrel/translation.h>
#include <vantrel/vantrel.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

int failures = 0;

void fail(const std::string &what)
{
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++failures;
}

// UTF-8 to UTF-16, for the case table's valid text.
std::u16string utf16(std::string_view utf8)
{
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t count = lead < 0x80 ? 0 : lead < 0xe0 ? 1 : lead < 0xf0 ? 2 : 3;
        char32_t c = count == 0 ? lead : lead & (0x3f >> count);
        for (std::size_t k = 1; k <= count; ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
        if (c >= 0x10000) {
            out += char16_t(0xd800 + ((c - 0x10000) >> 10));
            out += char16_t(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            out += char16_t(c);
        }
        i += count + 1;
    }
    return out;
}

std::string ascii(const std::u16string &text)
{
    return std::string(text.begin(), text.end());
}

// What the C entry gives for UTF-8 text: the postfix text, or empty for any refusal.
std::string viaC(std::string_view input, vantrel_status *status = nullptr)
{
    vantrel_translation result;
    const vantrel_status returned = vantrel_translate(input.data(), input.size(), &result);
    std::string postfix;
    if (returned != result.status)
        fail("vantrel_translate returns a status other than the one it stores");
    if (result.status == VANTREL_OK) {
        postfix.assign(result.postfix, result.postfix_length);
        if (result.postfix[result.postfix_length] != '\0')
            fail("the postfix text is not NUL-terminated");
    } else if (result.postfix) {
        fail("a refused input has postfix text");
    }
    vantrel_translation_free(&result);
    if (status)
        *status = returned;
    return postfix;
}

std::string viaUtf16(const std::u16string &input)
{
    vantrel_translation result;
    vantrel_translate_utf16(reinterpret_cast<const uint16_t *>(input.data()), input.size(),
                            &result);
    std::string postfix = result.postfix ? std::string(result.postfix, result.postfix_length) : "";
    vantrel_translation_free(&result);
    return postfix;
}

// Every entry agrees with the table and with each other, with the memo and without it.
void caseTable()
{
    for (const translatorcases::Table &table : translatorcases::tables) {
        for (const translatorcases::Case &c : table) {
            const std::string name = std::string(table.name) + ": " + c.name;
            const std::string expected(c.postfix);
            const std::u16string input = utf16(c.input);
            if (viaC(c.input) != expected)
                fail(name + ": vantrel_translate gives \"" + viaC(c.input) + "\"");
            if (viaUtf16(input) != expected)
                fail(name + ": vantrel_translate_utf16 gives \"" + viaUtf16(input) + "\"");
            const vantrel::Translation core = vantrel::translate(input);
            if (ascii(core.postfix) != expected || core.accepted == expected.empty())
                fail(name + ": vantrel::translate gives \"" + ascii(core.postfix) + "\"");
            using vantrel::testing::Memoisation;
            const vantrel::Translation plain = vantrel::testing::translate(input, Memoisation::Off);
            if (plain.postfix != core.postfix || plain.stopLine != core.stopLine ||
                plain.stopColumn != core.stopColumn || plain.stopsAtEnd != core.stopsAtEnd)
                fail(name + ": the memo changes the outcome");
        }
    }
}

struct PlaceCase
{
    const char *name;
    std::string_view input;
    vantrel_status status;
    std::size_t line, column;
    int stopsAtEnd;
};

// UTF-8 that is refused, and where; a character of several bytes is one column.
constexpr PlaceCase utf8Places[] = {
    {"ends early", "1+", VANTREL_REFUSED, 1, 3, 1},
    {"ends early before white space", "1+ \n\t", VANTREL_REFUSED, 1, 3, 1},
    {"stray character", "1+2)", VANTREL_REFUSED, 1, 4, 0},
    {"third line", "1+\n2+\n)", VANTREL_REFUSED, 3, 1, 0},
    {"after a character outside the BMP", "a+\xf0\x9d\x91\xa5+?", VANTREL_REFUSED, 1, 3, 0},
    {"after two-byte characters", "\xc3\xa9\xc3\xa9", VANTREL_REFUSED, 1, 1, 0},
    {"NUL", std::string_view("1+\0", 3), VANTREL_REFUSED, 1, 3, 0},
    {"lead byte before ASCII", "1+\xc3(", VANTREL_INVALID_UTF8, 1, 3, 0},
    {"cut off at the end", "\xe2\x82", VANTREL_INVALID_UTF8, 1, 1, 0},
    {"overlong on line 2", "ab\n\xc0\x80", VANTREL_INVALID_UTF8, 2, 1, 0},
    {"overlong three bytes", "\xe0\x80\xaf", VANTREL_INVALID_UTF8, 1, 1, 0},
    {"surrogate", "1\xed\xa0\x80", VANTREL_INVALID_UTF8, 1, 2, 0},
    {"past U+10FFFF", "\xf4\x90\x80\x80", VANTREL_INVALID_UTF8, 1, 1, 0},
    {"lone continuation byte", "x\xf0\x9d\x91\xa5\x80", VANTREL_INVALID_UTF8, 1, 3, 0},
    {"byte 0xFF", "(1)\xff", VANTREL_INVALID_UTF8, 1, 4, 0},
};

// UTF-16, whose unpaired surrogates are characters no rule accepts.
struct Utf16PlaceCase
{
    const char *name;
    std::u16string_view input;
    std::size_t line, column;
};
constexpr char16_t loneHigh[] = {u'1', u'+', 0xd800, u'+', u'2'};
constexpr char16_t loneLow[] = {0xdc00};
constexpr char16_t reversedPair[] = {u'a', 0xdc65, 0xd835, u'b'};
constexpr char16_t pairInParentheses[] = {u'(', 0xd835, 0xdc65, u')', u'+', u'b', u')'};
constexpr Utf16PlaceCase utf16Places[] = {
    {"lone high surrogate", {loneHigh, 5}, 1, 3},
    {"lone low surrogate", {loneLow, 1}, 1, 1},
    {"reversed pair", {reversedPair, 4}, 1, 2},
    {"pair in parentheses", {pairInParentheses, 7}, 1, 2},
};

void refusedPlaces()
{
    for (const PlaceCase &c : utf8Places) {
        vantrel_translation result;
        vantrel_translate(c.input.data(), c.input.size(), &result);
        if (result.status != c.status || result.line != c.line || result.column != c.column ||
            result.stops_at_end != c.stopsAtEnd || result.postfix)
            fail(std::string("UTF-8 place, ") + c.name + ": status " +
                 std::to_string(result.status) + " at " + std::to_string(result.line) + ":" +
                 std::to_string(result.column));
        vantrel_translation_free(&result);
    }
    for (const Utf16PlaceCase &c : utf16Places) {
        vantrel_translation result;
        vantrel_translate_utf16(reinterpret_cast<const uint16_t *>(c.input.data()), c.input.size(),
                                &result);
        if (result.status != VANTREL_REFUSED || result.line != c.line || result.column != c.column)
            fail(std::string("UTF-16 place, ") + c.name + ": status " +
                 std::to_string(result.status) + " at " + std::to_string(result.line) + ":" +
                 std::to_string(result.column));
        const vantrel::Translation core = vantrel::translate(c.input);
        if (core.accepted || core.stopLine != c.line || core.stopColumn != c.column)
            fail(std::string("UTF-16 place through C++, ") + c.name);
        vantrel_translation_free(&result);
    }
}

// The reasons of the typical mistakes and their places through the C entry; the invalid UTF-8 has
// words of its own.
void reasons()
{
    for (const reasoncases::Case &c : reasoncases::mistakes) {
        vantrel_translation result;
        vantrel_translate(c.input.data(), c.input.size(), &result);
        const reasoncases::Place related = c.relatedPlace;
        // The offset counts the bytes before the place, which lies on the line and column.
        const std::string_view before = c.input.substr(0, result.offset);
        const std::size_t lineStart = before.rfind('\n') + 1;
        const std::size_t offsetColumn =
            utf16(before.substr(lineStart)).size() + 1 -
            std::size_t(
                std::count_if(before.begin() + std::ptrdiff_t(lineStart), before.end(), [](char b) {
                    return (static_cast<unsigned char>(b) & 0xf8) == 0xf0;
                }));
        if (!result.code || result.code != c.code || result.offset > c.input.size() ||
            std::size_t(std::count(before.begin(), before.end(), '\n')) + 1 !=
                std::size_t(c.stop.line) ||
            offsetColumn != std::size_t(c.stop.column) ||
            (result.related_code != nullptr) != !c.related.empty())
            fail(std::string("reason's name and offset, ") + c.name + ": " +
                 (result.code ? result.code : "NULL") + " at " + std::to_string(result.offset));
        if (result.status != VANTREL_REFUSED || result.reason != c.reason ||
            result.line != std::size_t(c.stop.line) ||
            result.column != std::size_t(c.stop.column) ||
            result.stops_at_end != (c.atEnd ? 1 : 0) || result.related != c.related ||
            result.related_line != std::size_t(related.line) ||
            result.related_column != std::size_t(related.column))
            fail(std::string("reason, ") + c.name + ": \"" + result.reason + "\" at " +
                 std::to_string(result.line) + ":" + std::to_string(result.column) + ", \"" +
                 result.related + "\" at " + std::to_string(result.related_line) + ":" +
                 std::to_string(result.related_column));
        vantrel_translation_free(&result);
    }
    vantrel_translation result;
    vantrel_translate("1+\xff", 3, &result);
    if (std::string_view(result.reason) != "invalid UTF-8")
        fail(std::string("reason of invalid UTF-8: ") + result.reason);
    vantrel_translate("1+2", 3, &result);
    if (result.reason[0] != '\0' || result.related[0] != '\0' || result.related_line != 0)
        fail("an accepted input has a reason");
    vantrel_translation_free(&result);
}

// An accepted input's warnings through the C interface: the first one with its name, place and
// words, and how many; the translation is that of the same input without them.
void warnings()
{
    for (const reasoncases::Warned &w : reasoncases::warnings) {
        vantrel_translation result;
        vantrel_translate(w.input.data(), w.input.size(), &result);
        const std::string_view before = w.input.substr(0, result.warning_offset);
        const std::size_t lineStart = before.rfind('\n') + 1;
        if (result.status != VANTREL_OK || result.postfix != w.postfix ||
            result.warning_count != std::size_t(w.count) || !result.warning_code ||
            result.warning_code != w.code || result.warning != w.message ||
            result.warning_line != std::size_t(w.place.line) ||
            result.warning_column != std::size_t(w.place.column) ||
            std::size_t(std::count(before.begin(), before.end(), '\n')) + 1 !=
                std::size_t(w.place.line) ||
            before.size() - lineStart + 1 != std::size_t(w.place.column))
            fail(std::string("warning, ") + w.name + ": " +
                 (result.warning_code ? result.warning_code : "NULL") + " \"" + result.warning +
                 "\" at " + std::to_string(result.warning_line) + ":" +
                 std::to_string(result.warning_column) + ", " +
                 std::to_string(result.warning_count) + " in all");
        vantrel_translation_free(&result);
    }
    for (std::string_view input : reasoncases::unwarned) {
        vantrel_translation result;
        vantrel_translate(input.data(), input.size(), &result);
        if (result.status != VANTREL_OK || result.warning_count != 0 || result.warning_code ||
            result.warning[0] != '\0')
            fail("a warning about " + std::string(input) + ": " + result.warning);
        vantrel_translation_free(&result);
    }
    // A refused input has a reason and no warning, and UTF-16 counts offsets in its own units.
    const std::u16string refused = u"\u00e9+foo(2)";
    vantrel_translation result;
    vantrel_translate_utf16(reinterpret_cast<const uint16_t *>(refused.data()), refused.size(),
                            &result);
    if (result.warning_count != 0 || result.warning_code || !result.code ||
        result.code != std::string_view("character-outside-language") || result.offset != 0)
        fail("a refused input's names");
    const std::u16string unknown = u"\U0001D465+foo(2)";
    vantrel_translate_utf16(reinterpret_cast<const uint16_t *>(unknown.data()), unknown.size(),
                            &result);
    if (!result.code || result.code != std::string_view("character-outside-language") ||
        result.offset != 0)
        fail("a character outside the BMP");
    vantrel_translate("x+foo(2)", 8, &result);
    if (!result.code || result.code != std::string_view("unknown-function") || result.offset != 2)
        fail("offset of an unknown function");
    vantrel_translate("\xf0\x9d\x91\xa5+foo(2)", 10, &result);
    if (!result.code || result.code != std::string_view("character-outside-language") ||
        result.offset != 0)
        fail("UTF-8 offset of a character outside the BMP");
    vantrel_translate("\xc3\xa9\xf0\x9d\x91\xa5", 6, &result);
    if (result.offset != 0 || result.column != 1)
        fail("UTF-8 offset of the first character");
    vantrel_translate("x\xf0\x9d\x91\xa5 sin(", 11, &result);
    if (result.offset != 1 || result.column != 2)
        fail("UTF-8 offset after a character outside the BMP");
    vantrel_translate("1+(2", 4, &result);
    if (!result.related_code || result.related_code != std::string_view("opened-here") ||
        result.related_offset != 2 || result.offset != 4)
        fail("offsets of an unclosed parenthesis and its note");
    vantrel_translate("1+\xff", 3, &result);
    if (!result.code || result.code != std::string_view("invalid-utf8") || result.offset != 2)
        fail("offset of invalid UTF-8");
}

// The bytes of UTF-8 that hold the first units of its UTF-16.
std::size_t bytesOfUnits(std::string_view utf8, std::size_t units)
{
    std::size_t i = 0;
    while (units > 0 && i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        units -= std::min<std::size_t>(units, bytes == 4 ? 2 : 1);
        i += bytes;
    }
    return i;
}

// Whether two names differ, either of them perhaps NULL.
bool differ(const char *a, const char *b)
{
    return (a == nullptr) != (b == nullptr) || (a && std::string_view(a) != b);
}

// The UTF-8 entry, which reads accepted ASCII as bytes, answers exactly as the UTF-16 entry on the
// same text: status, postfix text, places, reasons, names, offsets (each in its own units) and
// warnings.
void utf8AgreesWithUtf16()
{
    std::vector<std::string> inputs;
    for (const translatorcases::Table &table : translatorcases::tables) {
        for (const translatorcases::Case &c : table)
            inputs.emplace_back(c.input);
    }
    for (const reasoncases::Case &c : reasoncases::mistakes)
        inputs.emplace_back(c.input);
    for (const reasoncases::Warned &w : reasoncases::warnings)
        inputs.emplace_back(w.input);
    for (std::string_view input : reasoncases::unwarned)
        inputs.emplace_back(input);
    std::string ranges, deep(3000, '('), unclosed(3000, '(');
    for (int i = 0; i < 1000; ++i)
        ranges += "a[,];";
    deep += "1" + std::string(3000, ')');
    unclosed += "1";
    for (const std::string &input :
         {std::string("\xc3\xa9+1"), std::string("1+2 \xe2\x80\xae"), std::string("x\x01+1"),
          std::string("a\tb\r\n+1"), std::string("2* *3"), std::string("2**3**x"), ranges,
          ranges + "a", ranges + "sin 2", deep, deep + "+x y", unclosed, deep + "\xc3\xa9",
          std::string("1 ") + std::string(100000, '+') + "1", std::string("1.2.3+x"),
          std::string("if(a<b)then(1)else(2)"), std::string()})
        inputs.push_back(input);

    for (const std::string &input : inputs) {
        const std::u16string wide = utf16(input);
        vantrel_translation narrow, other;
        vantrel_translate(input.data(), input.size(), &narrow);
        vantrel_translate_utf16(reinterpret_cast<const uint16_t *>(wide.data()), wide.size(),
                                &other);
        const auto bytes = [&](std::size_t units) { return bytesOfUnits(input, units); };
        const std::string postfix =
            narrow.postfix ? std::string(narrow.postfix, narrow.postfix_length) : "";
        const std::string otherPostfix =
            other.postfix ? std::string(other.postfix, other.postfix_length) : "";
        if (narrow.status != other.status || postfix != otherPostfix ||
            (narrow.postfix && narrow.postfix[narrow.postfix_length] != '\0') ||
            narrow.line != other.line || narrow.column != other.column ||
            narrow.stops_at_end != other.stops_at_end ||
            std::string_view(narrow.reason) != other.reason ||
            narrow.related_line != other.related_line ||
            narrow.related_column != other.related_column ||
            std::string_view(narrow.related) != other.related || differ(narrow.code, other.code) ||
            differ(narrow.related_code, other.related_code) ||
            narrow.offset != bytes(other.offset) ||
            narrow.related_offset != bytes(other.related_offset) ||
            narrow.warning_count != other.warning_count ||
            differ(narrow.warning_code, other.warning_code) ||
            narrow.warning_line != other.warning_line ||
            narrow.warning_column != other.warning_column ||
            narrow.warning_offset != bytes(other.warning_offset) ||
            std::string_view(narrow.warning) != other.warning)
            fail("UTF-8 and UTF-16 differ on \"" + input.substr(0, 60) + "\": status " +
                 std::to_string(narrow.status) + " / " + std::to_string(other.status) +
                 ", warnings " + std::to_string(narrow.warning_count) + " / " +
                 std::to_string(other.warning_count) + ", \"" + postfix.substr(0, 60) + "\" / \"" +
                 otherPostfix.substr(0, 60) + "\"");
        vantrel_translation_free(&narrow);
        vantrel_translation_free(&other);
    }
}

// The quick look before the close reading of an accepted input never rules out one that has
// something to warn about: over many inputs made of the pieces warnings are about.
void quickLookMissesNothing()
{
    const char16_t *const pieces[] = {u" ",   u"\n",  u"\t",  u".",   u"e",  u"E",  u"d",  u"D",
                                      u"+",   u"-",   u"*",   u"/",   u"^",  u"(",  u")",  u",",
                                      u";",   u"=",   u"1",   u"2",   u"x",  u"a",  u"%",  u"#",
                                      u"sin", u"log", u"max", u"2.5", u"1e", u"e+", u"d-", u"x1"};
    const auto argumentsOf = [](std::u16string_view name) {
        for (const char16_t *function :
             {u"sqrt", u"ln", u"exp", u"sin", u"cos", u"tan", u"cot", u"arcsin", u"arccos",
              u"arctan", u"arccot", u"int", u"abs", u"floor", u"ceil", u"log"}) {
            if (name == function)
                return 1;
        }
        return name == u"min" || name == u"max" ? 2 : 0;
    };
    std::uint32_t state = 12345; // a fixed sequence, the same on every run
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    int accepted = 0, warned = 0;
    for (int n = 0; n < 40000; ++n) {
        std::u16string input;
        for (std::uint32_t k = 0, length = 1 + next() % 8; k < length; ++k)
            input += pieces[next() % (sizeof pieces / sizeof pieces[0])];
        const vantrel::Translation translation = vantrel::translate(input);
        if (!translation.accepted)
            continue;
        ++accepted;
        const std::size_t found = vantrel::internal::findWarnings(
            input, argumentsOf, [](const vantrel::internal::FoundWarning &, void *) {}, nullptr,
            false);
        warned += found > 0;
        // Accepted input is ASCII, which the C interface's quick look reads as bytes.
        const std::string bytes(input.begin(), input.end());
        if (found > 0 && !vantrel::internal::mayHaveWarnings<char16_t>(input, argumentsOf))
            fail("the quick look rules out a warning about " + bytes);
        if (found > 0 &&
            !vantrel::internal::mayHaveWarnings<char>(bytes, vantrel::internal::argumentsOf))
            fail("the quick look on bytes rules out a warning about " + bytes);
    }
    if (accepted < 1000 || warned < 100)
        fail("too few inputs to hold the quick look to the close reading: " +
             std::to_string(accepted) + " accepted, " + std::to_string(warned) + " warned");
}

// Every name has an explanation, and no two rows share a name.
void catalogue()
{
    std::vector<std::string_view> names;
    for (std::size_t i = 0; vantrel_code(i); ++i) {
        const std::string_view name = vantrel_code(i);
        const char *explanation = vantrel_explanation(vantrel_code(i));
        if (!explanation || !*explanation)
            fail("no explanation of " + std::string(name));
        if (name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != name.npos)
            fail("a name not in kebab case: " + std::string(name));
        if (std::find(names.begin(), names.end(), name) != names.end())
            fail("two rows named " + std::string(name));
        names.push_back(name);
    }
    if (vantrel_explanation("no-such-name") || vantrel_explanation(nullptr))
        fail("an explanation of no name");
    for (const reasoncases::Case &c : reasoncases::mistakes) {
        if (std::find(names.begin(), names.end(), c.code) == names.end())
            fail("a reason outside the catalogue: " + std::string(c.code));
    }
}

// NULL with length 0 is the empty input; what cannot be an input or hold a result is said so.
void badArguments()
{
    const std::string empty = viaC("");
    vantrel_translation result;
    if (vantrel_translate(nullptr, 0, &result) != VANTREL_OK ||
        std::string(result.postfix, result.postfix_length) != empty)
        fail("NULL UTF-8 with length 0 is not the empty input");
    vantrel_translation_free(&result);
    if (vantrel_translate_utf16(nullptr, 0, &result) != VANTREL_OK ||
        std::string(result.postfix, result.postfix_length) != empty)
        fail("NULL UTF-16 with length 0 is not the empty input");
    vantrel_translation_free(&result);
    vantrel_translation_free(&result); // freeing twice is harmless
    vantrel_translation_free(nullptr);
    if (vantrel_translate(nullptr, 3, &result) != VANTREL_INVALID_ARGUMENT || result.postfix)
        fail("NULL UTF-8 with a length is taken");
    if (vantrel_translate_utf16(nullptr, 3, &result) != VANTREL_INVALID_ARGUMENT)
        fail("NULL UTF-16 with a length is taken");
    if (vantrel_translate("1", 1, nullptr) != VANTREL_INVALID_ARGUMENT ||
        vantrel_translate_utf16(nullptr, 0, nullptr) != VANTREL_INVALID_ARGUMENT)
        fail("a NULL result is written to");
    if (std::string_view(vantrel_version()) != VANTREL_VERSION_STRING)
        fail("vantrel_version differs from the header's version");
}

// Lengths no memory can hold, as a caller's bug may pass them: out of memory before a character
// is read, never an exception, an abort or a translation of what lies beyond the text.
void absurdLengths()
{
    // On a 64-bit machine: 2^59, 2^62 - 2 to 2^63 - 3 (where the allocator's array sizes
    // overflow), PTRDIFF_MAX, and on to SIZE_MAX, whose one more overflows.
    constexpr std::size_t most = std::size_t(-1);
    constexpr std::size_t lengths[] = {
        vantrel::internal::longestInput + 1,
        most / 4 - 1,
        most / 4 + 1,
        most / 2 - 2,
        std::size_t(PTRDIFF_MAX),
        most / 2 + 2,
        most - 1,
        most,
    };
    const char utf8[] = "1+2";
    const char16_t utf16[] = u"1+2";
    for (const std::size_t length : lengths) {
        const std::string what = " with length " + std::to_string(length);
        vantrel_translation result;
        if (vantrel_translate(utf8, length, &result) != VANTREL_OUT_OF_MEMORY || result.postfix ||
            std::string_view(result.reason) != "out of memory")
            fail("vantrel_translate" + what + ": status " + std::to_string(result.status));
        vantrel_translation_free(&result);
        if (vantrel_translate_utf16(reinterpret_cast<const uint16_t *>(utf16), length, &result) !=
                VANTREL_OUT_OF_MEMORY ||
            result.postfix || std::string_view(result.reason) != "out of memory")
            fail("vantrel_translate_utf16" + what + ": status " + std::to_string(result.status));
        vantrel_translation_free(&result);
        const vantrel::Translation core = vantrel::translate(std::u16string_view(utf16, length));
        if (core.accepted || !core.outOfMemory || !core.postfix.empty())
            fail("vantrel::translate" + what);
    }
}

using vantrel::internal::StackRoom;

// An input's depth where any thread has room for it: with fresh segments, the depth itself;
// built without them (the backend none), no more than a default thread's stack holds.
constexpr std::size_t deepOnAnyThread(std::size_t levels)
{
    return StackRoom::freshSegments ? levels : std::min<std::size_t>(levels, 2000);
}

// levels nested sums, "1+(1+(...(1)...))", and their postfix text, built separately.
std::string nestedSums(std::size_t levels)
{
    std::string text;
    for (std::size_t i = 0; i < levels; ++i)
        text += "1+(";
    text += '1';
    text.append(levels, ')');
    return text;
}
std::string nestedSumsPostfix(std::size_t levels)
{
    std::string text;
    for (std::size_t i = 0; i <= levels; ++i)
        text += " 1";
    for (std::size_t i = 0; i < levels; ++i)
        text += " +";
    return text;
}

#if VANTREL_STACK_SWITCHES
void deepInput(std::size_t levels)
{
    if (viaC(nestedSums(levels)) != nestedSumsPostfix(levels))
        fail("nested sums, " + std::to_string(levels) + " levels");
    const std::string parentheses = std::string(levels, '(') + "1" + std::string(levels, ')');
    if (viaC(parentheses) != " 1")
        fail("nested parentheses, " + std::to_string(levels) + " levels");
}
#endif

// A thread keeps the working memory of its last call for the next one: calls of every size in
// turn, and the whole case table again after them, give what fresh memory would.
void callsInTurn()
{
    // Range definitions take four times their length in postfix text, past the room the
    // working memory has for it, so the text continues on the heap.
    std::string ranges, rangesPostfix;
    for (int i = 0; i < 20000; ++i) {
        ranges += "a[,];";
        rangesPostfix += " -1e99 1e99 %a RANGE";
    }
    ranges += "1";
    rangesPostfix += " 1";
    const std::size_t levels[] = {3, deepOnAnyThread(120000), 10, 2000, 0, 40};
    for (std::size_t level : levels) {
        if (viaC(nestedSums(level)) != nestedSumsPostfix(level))
            fail("nested sums, " + std::to_string(level) + " levels, in turn with others");
        if (viaUtf16(utf16(nestedSums(level))) != nestedSumsPostfix(level))
            fail("nested sums in UTF-16, " + std::to_string(level) + " levels, in turn");
        if (viaC(ranges) != rangesPostfix || viaUtf16(utf16(ranges)) != rangesPostfix)
            fail("postfix text four times as long as its input");
    }
    caseTable();
}

#if VANTREL_STACK_SWITCHES
// Every nested form of the language as deep as its table says: the budget's promise, whatever the
// compiler and optimisation.
void deepForms()
{
    for (const nestings::Nesting &form : nestings::forms) {
        vantrel_status status = VANTREL_OK;
        if (viaC(form.input(form.levels), &status) != form.output(form.levels))
            fail(std::string(form.name) + ", " + std::to_string(form.levels) + " levels: status " +
                 std::to_string(status));
    }
}
#endif

#if VANTREL_STACK_SWITCHES
struct DeepJob
{
    std::size_t levels;
    bool translated = false;
};

void *deepJob(void *data)
{
    auto *job = static_cast<DeepJob *>(data);
    job->translated = viaC(nestedSums(job->levels)) == nestedSumsPostfix(job->levels);
    return nullptr;
}

// A caller stack just larger than what the translation may take of it.
void smallCallerStack(std::size_t levels)
{
    const long minimum = sysconf(_SC_THREAD_STACK_MIN);
    const std::size_t size =
        std::max<std::size_t>(StackRoom::callerStackUse + StackRoom::reserve + 16 * 1024,
                              minimum > 0 ? std::size_t(minimum) : 0);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (pthread_attr_setstacksize(&attributes, size) != 0) {
        fail("cannot ask for a stack of " + std::to_string(size) + " bytes");
        return;
    }
    DeepJob job{levels};
    pthread_t thread;
    if (pthread_create(&thread, &attributes, deepJob, &job) != 0) {
        fail("cannot start a thread");
        return;
    }
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    if (!job.translated)
        fail("nested sums on a " + std::to_string(size) + "-byte stack");
}
#endif

#if !VANTREL_STACK_SWITCHES
// Runs job on a thread with a stack of the given size (0: the default), and says whether it ran.
bool onThread(std::size_t stackSize, void *(*job)(void *), void *data)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize && pthread_attr_setstacksize(&attributes, stackSize) != 0) {
        fail("cannot ask for a stack of " + std::to_string(stackSize) + " bytes");
        return false;
    }
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, job, data) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        fail("cannot start a thread");
        return false;
    }
    pthread_join(thread, nullptr);
    return true;
}

struct DepthJob
{
    std::size_t levels;
    vantrel_status sums = VANTREL_OK, parentheses = VANTREL_OK;
};

// The status of levels nested sums and of levels nested parentheses, each checked against its
// postfix text when accepted.
void *depthJob(void *data)
{
    auto *job = static_cast<DepthJob *>(data);
    if (viaC(nestedSums(job->levels), &job->sums) != nestedSumsPostfix(job->levels) &&
        job->sums == VANTREL_OK)
        fail("nested sums, " + std::to_string(job->levels) + " levels: wrong postfix text");
    const std::string parentheses =
        std::string(job->levels, '(') + "1" + std::string(job->levels, ')');
    if (viaC(parentheses, &job->parentheses) != " 1" && job->parentheses == VANTREL_OK)
        fail("nested parentheses, " + std::to_string(job->levels) + " levels: wrong postfix text");
    return nullptr;
}

// Built without fresh segments (the backend none), deep input stays on the caller's stack: it
// translates within the budget that stack gives, and beyond it is refused as nested too deeply,
// never a crash, on the main thread, a thread with default attributes and one with a small stack.
void deepInputOnCallersStack(std::size_t levels)
{
    struct Row
    {
        const char *thread;
        std::size_t stackSize; // 0: the default
        std::size_t levels;
        vantrel_status expected;
    };
    const Row rows[] = {
        {"the main thread", 0, 2000, VANTREL_OK},
        {"a default thread", 0, 2000, VANTREL_OK},
        {"the main thread", 0, levels, VANTREL_NESTED_TOO_DEEPLY},
        {"a default thread", 0, levels, VANTREL_NESTED_TOO_DEEPLY},
        {"a 256 KiB thread", 256 * 1024, levels, VANTREL_NESTED_TOO_DEEPLY},
        {"a 256 KiB thread", 256 * 1024, 20, VANTREL_OK},
    };
    for (const Row &row : rows) {
        DepthJob job{row.levels};
        if (row.thread == std::string_view("the main thread"))
            depthJob(&job);
        else if (!onThread(row.stackSize, depthJob, &job))
            continue;
        if (job.sums != row.expected || job.parentheses != row.expected)
            fail(std::to_string(row.levels) + " levels on " + row.thread + ": status " +
                 std::to_string(job.sums) + " (sums), " + std::to_string(job.parentheses) +
                 " (parentheses), not " + std::to_string(row.expected));
    }

    // Every nested form at its table's depth, the costliest on the stack included, is refused
    // before the stack runs out, with the levelBytes the budget counts per level.
    for (const std::size_t stackSize : {std::size_t(256 * 1024), std::size_t(0)}) {
        struct FormJob
        {
            const nestings::Nesting *form;
            vantrel_status status = VANTREL_OK;
        };
        for (const nestings::Nesting &form : nestings::forms) {
            FormJob job{&form};
            const auto run = [](void *data) -> void * {
                auto *formJob = static_cast<FormJob *>(data);
                const nestings::Nesting &nesting = *formJob->form;
                viaC(nesting.input(nesting.levels), &formJob->status);
                return nullptr;
            };
            if (onThread(stackSize, run, &job) && job.status != VANTREL_NESTED_TOO_DEEPLY)
                fail(std::string(form.name) + ", " + std::to_string(form.levels) +
                     " levels on a thread of " + std::to_string(stackSize) + " bytes: status " +
                     std::to_string(job.status));
        }
    }

    // The documented depth: on a thread of a known size, the room below the translation's first
    // frame is the size less the guard's allowance and the frames above it.
    constexpr std::size_t stackSize = 1024 * 1024;
    constexpr std::size_t guardAllowance = 64 * 1024, framesAbove = 16 * 1024;
    const std::size_t fewest = StackRoom::levelsWithin(stackSize - guardAllowance - framesAbove);
    const std::size_t most = StackRoom::levelsWithin(stackSize - guardAllowance);
    DepthJob within{fewest - 1}, beyond{most + 1};
    if (onThread(stackSize, depthJob, &within) && onThread(stackSize, depthJob, &beyond) &&
        (within.parentheses != VANTREL_OK || beyond.parentheses != VANTREL_NESTED_TOO_DEEPLY))
        fail("on a 1 MiB thread: " + std::to_string(fewest - 1) + " levels give status " +
             std::to_string(within.parentheses) + ", " + std::to_string(most + 1) +
             " levels status " + std::to_string(beyond.parentheses));
}

#endif

// A storage whose resize is a cancellation point, as a caller's that logs or waits may be.
class CancellingStorage final : public vantrel::PostfixStorage
{
public:
    char16_t *resize(std::size_t size) override
    {
        if (cancelOnFirstResize && resizes == 0)
            pthread_cancel(pthread_self());
        pthread_testcancel();
        ++resizes;
        text.resize(size);
        return text.data();
    }
    bool cancelOnFirstResize = false;
    std::u16string text;
    int resizes = 0;
};

struct CancelledJob
{
    bool cancelBefore; // pending before the translation, else requested during it
    std::size_t levels;
    pthread_t self{};
    bool translated = false;
    bool viaC = false;
    int resizes = 0;
    bool cleanedUp = false;
};

void *cancelledJob(void *data)
{
    auto *job = static_cast<CancelledJob *>(data);
    pthread_cleanup_push([](void *done) { *static_cast<bool *>(done) = true; }, &job->cleanedUp);
    if (job->cancelBefore)
        pthread_cancel(pthread_self());
    CancellingStorage storage;
    storage.cancelOnFirstResize = !job->cancelBefore;
    const std::u16string input = utf16(nestedSums(job->levels));
    const vantrel::StoredVerdict verdict = vantrel::translate(input, storage);
    job->resizes = storage.resizes;
    job->translated = verdict.accepted && ascii(storage.text.substr(0, verdict.postfixLength)) ==
                                              nestedSumsPostfix(job->levels);
    job->viaC = ::viaC(nestedSums(job->levels)) == nestedSumsPostfix(job->levels);
    pthread_testcancel();
    job->translated = false; // not reached: the cancellation acts at the first point after
    pthread_cleanup_pop(0);
    return nullptr;
}

// A deferred cancellation waits for the translation, whose storage's resize is a cancellation
// point, and takes effect at the thread's first cancellation point after it, with every cleanup.
void deferredCancellation()
{
    for (const bool before : {true, false}) {
        const std::string what = before ? "pending cancellation" : "cancellation in resize";
        CancelledJob job{before, deepOnAnyThread(20000)};
        pthread_t thread;
        if (pthread_create(&thread, nullptr, cancelledJob, &job) != 0) {
            fail("cannot start a thread");
            return;
        }
        void *result = nullptr;
        pthread_join(thread, &result);
        if (result != PTHREAD_CANCELED || !job.cleanedUp)
            fail(what + ": the thread was not cancelled at the point after the translation");
        if (!job.translated || job.resizes < 2)
            fail(what + ": the translation did not finish (" + std::to_string(job.resizes) +
                 " resizes)");
        if (!job.viaC)
            fail(what + ": the C entry did not finish");
    }
}

// Threads translating at once each get their own results.
void threads()
{
    std::vector<std::thread> workers;
    std::vector<int> wrong(4, 0);
    for (std::size_t t = 0; t < wrong.size(); ++t) {
        workers.emplace_back([t, &wrong] {
            for (int round = 0; round < 20; ++round) {
                const std::size_t levels = 50 * t + std::size_t(round);
                if (viaC(nestedSums(levels)) != nestedSumsPostfix(levels))
                    ++wrong[t];
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    for (std::size_t t = 0; t < wrong.size(); ++t) {
        if (wrong[t])
            fail("thread " + std::to_string(t) + " got " + std::to_string(wrong[t]) +
                 " wrong results");
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::size_t levels = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    const bool everyForm = argc > 2 && std::string_view(argv[2]) == "--every-form";
    caseTable();
    refusedPlaces();
    reasons();
    warnings();
    utf8AgreesWithUtf16();
    quickLookMissesNothing();
    catalogue();
    badArguments();
    absurdLengths();
    callsInTurn();
#if VANTREL_STACK_SWITCHES
    deepInput(levels);
    smallCallerStack(levels);
    if (everyForm)
        deepForms();
#else
    (void)everyForm;
    deepInputOnCallersStack(levels);
#endif
    threads();
    deferredCancellation();
    if (failures) {
        std::fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    std::puts("all checks passed");
    return 0;
}
