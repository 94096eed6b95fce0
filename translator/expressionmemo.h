#pragma once

// What the expression rule found at each start it may be asked about again.
//
// Guarantee: no expression is parsed twice from the same start while its earlier text still
// stands, so that conditions, which try their alternatives from one start, stay linear in time;
// and the memo costs a fraction of a byte per input character plus 16 bytes per "(", for input
// of any size. Held by tst_translator's linear-time families and its rows that compare
// translations with and without the memo, and by the fuzzer's comparison of both.
//
// The grammar reads text again only where a condition tries its alternatives (a comparison, then
// a parenthesised condition, then a negation, all from the same start), and what it reads again
// are the expressions inside the parentheses. So only starts that follow "(" are remembered.

#include "postfixoutput.h"

#include <QtGlobal>

#include <unordered_map>
#include <vector>

namespace vantrel::internal {

class ExpressionMemo
{
    // Entries are 16 bytes: 32-bit fields hold what any input below 2 GiB needs, and the few
    // values that do not fit go to m_wide, under the entry's start.
    struct Entry
    {
        qint32 end = notParsed;
        quint32 from = 0, to = 0, overwritesThen = 0;
    };
    static constexpr qint32 notParsed = 0; // no expression ends at position 0
    static constexpr qint32 refused = -1; // not an expression
    static constexpr qint32 wide = -2;

public:
    // What is known of the expression at one start.
    struct Known
    {
        qsizetype end;               // where it ended
        PostfixOutput::Receipt text; // where its text was written
    };

    // The memo's slot for one start that follows "(".
    class Slot
    {
    public:
        bool parsed() const { return m_entry->end > 0 || m_entry->end == wide; }
        bool notAnExpression() const { return m_entry->end == refused; }
        Known known() const;
        void remember(const Known &known);
        void rememberNotAnExpression() { m_entry->end = refused; }

    private:
        friend class ExpressionMemo;
        Slot(ExpressionMemo &memo, Entry *entry, qsizetype position)
            : m_memo(memo), m_entry(entry), m_position(position)
        {
        }
        ExpressionMemo &m_memo;
        Entry *m_entry;
        qsizetype m_position;
    };

    // Numbers the openings of the input; a memo made disabled remembers nothing.
    ExpressionMemo(const char16_t *input, qsizetype length, bool enabled);

    // Whether a start follows "(", and so has a slot.
    bool remembers(qsizetype position) const
    {
        return !m_openings.empty() &&
               (m_openings[size_t(position) / 64] & (quint64(1) << (position % 64)));
    }

    // The slot of a start that remembers() says has one.
    Slot slot(qsizetype position)
    {
        const quint64 word = m_openings[size_t(position) / 64];
        const quint64 bit = quint64(1) << (position % 64);
        const quint64 number = m_openingsBefore[size_t(position) / 64] + bitCount(word & (bit - 1));
        return Slot(*this, &m_entries[size_t(number)], position);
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
    std::unordered_map<qsizetype, Known> m_wide;
};

} // namespace vantrel::internal
