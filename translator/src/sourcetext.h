#pragma once

// The input as the rules read it, and the way back from the rules' positions to the raw text.
//
// Guarantee: the rules see the text with "**" spelled "^" and spaces, tabs and line breaks
// gone, and every place reported for a refused input is a line and column of the raw text,
// counted in characters, wide enough for any input the machine can hold. Held by
// tst_translator's normalisation rows and its stop-place table.

#include <cstddef>
#include <string_view>

namespace vantrel::internal {

// Normalises the text in a buffer of at least length + 1 characters in place, and returns the
// normalised length; a NUL follows it.
std::ptrdiff_t normaliseInPlace(char16_t *text, std::size_t length);

// Normalises bytes of UTF-8 as normaliseInto does UTF-16, into a buffer of at least
// raw.size() + 1 bytes, as long as they are ASCII: returns -1 at the first that is not, which
// the rules would refuse anyway (they match only ASCII) and which may not be UTF-8.
std::ptrdiff_t normaliseAsciiInto(std::string_view raw, char *buffer);

// Spells the power operator "^" ("**" scanned left to right without overlap, before white space
// goes, so "2* *3" keeps its two stars) and removes spaces, tabs and line breaks, writing the
// text the rules read into a buffer of at least raw.size() + 1 characters, ended by a NUL that no
// rule matches; returns its length.
std::ptrdiff_t normaliseInto(std::u16string_view raw, char16_t *buffer);

// The position in the raw text of a position of the normalised text.
std::ptrdiff_t rawPosition(std::u16string_view raw, std::ptrdiff_t normalisedPosition);

// Just past the last character of the raw text that is not a space, tab or line break: where
// an input that ends too early needed more.
std::ptrdiff_t endOfContent(std::u16string_view raw);

struct TextPlace
{
    std::size_t line = 1;
    std::size_t column = 1;
};

// The 1-based line and column (in characters, not UTF-16 units) of a position in the raw text.
TextPlace locate(std::u16string_view raw, std::ptrdiff_t position);

} // namespace vantrel::internal
