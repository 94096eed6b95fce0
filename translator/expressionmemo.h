#pragma once

// What the expression rule found at each start it may be asked about again.
//
// Guarantee: no expression is parsed twice from the same start while its earlier text still
// stands, so that conditions, which try their alternatives from one start, stay linear in time;
// and the memo costs a fraction of a byte per input character, not a table as long as the input.
// Held by tst_translator's linear-time families and its rows that compare translations with and
// without the memo, and by the fuzzer's comparison of both.
//
// The grammar reads text again only where a condition tries its alternatives (a comparison, then
// a parenthesised condition, then a negation, all from the same start), and what it reads again
// are the expressions inside the parentheses. So only starts that follow "(" are remembered.

#include "postfixoutput.h"

#include <QtGlobal>

#include <vector>

namespace vantrel::internal {

class ExpressionMemo
{
public:
    struct Entry
    {
        // Where the expression ended, or one of the two states below.
        qsizetype end = notParsed;
        PostfixOutput::Receipt text; // where its text was written
    };
    static constexpr qsizetype notParsed = 0; // no expression ends at position 0
    static constexpr qsizetype notAnExpression = -1;

    // Numbers the openings of the input; a memo made disabled remembers nothing.
    ExpressionMemo(const char16_t *input, qsizetype length, bool enabled);

    // The entry of a start that follows "(", or null for any other start.
    Entry *find(qsizetype position)
    {
        if (m_openings.empty())
            return nullptr;
        const quint64 word = m_openings[size_t(position) / 64];
        const quint64 bit = quint64(1) << (position % 64);
        if (!(word & bit))
            return nullptr;
        const quint64 number = m_openingsBefore[size_t(position) / 64] + bitCount(word & (bit - 1));
        return &m_entries[size_t(number)];
    }

private:
    // The number of bits set, counted in place: without a processor-specific build the compiler
    // would call a library function for it.
    static quint64 bitCount(quint64 bits)
    {
        bits -= (bits >> 1) & 0x5555555555555555u;
        bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
        bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fu;
        return (bits * 0x0101010101010101u) >> 56;
    }

    // Bit p of m_openings says whether position p follows "("; m_openingsBefore counts them
    // before each word of bits, which numbers them without a table as long as the input.
    std::vector<quint64> m_openings; // empty when nothing is remembered
    std::vector<quint64> m_openingsBefore;
    std::vector<Entry> m_entries; // by number of opening
};

} // namespace vantrel::internal
