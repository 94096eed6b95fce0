#pragma once

// The input as the rules read it, and the way back from the rules' positions to the raw text.
//
// Guarantee: the rules see the text with "**" spelled "^" and spaces, tabs and line breaks
// gone, and every place reported for a refused input is a line and column of the raw text,
// counted in characters, wide enough for any input the machine can hold. Held by
// tst_translator's normalisation rows and its stop-place table.

#include <QString>

namespace vantrel::internal {

// Spells the power operator "^" ("**" scanned left to right without overlap, before white space
// goes, so "2* *3" keeps its two stars) and removes spaces, tabs and line breaks.
QString normalise(const QString &raw);

// The position in the raw text of a position of the normalised text.
qsizetype rawPosition(const QString &raw, qsizetype normalisedPosition);

// Just past the last character of the raw text that is not a space, tab or line break: where
// an input that ends too early needed more.
qsizetype endOfContent(const QString &raw);

struct TextPlace
{
    qsizetype line = 1;
    qsizetype column = 1;
};

// The 1-based line and column (in characters, not UTF-16 units) of a position in the raw text.
TextPlace locate(const QString &raw, qsizetype position);

} // namespace vantrel::internal
