#pragma once

// What the expression rule found at each start it may be asked about again.
//
// Guarantee: no expression is parsed twice from the same start while its earlier text still
// stands, so that conditions, which try their alternatives from one start, stay linear in time;
// and the memo costs a quarter of a byte per input character plus 16 bytes per "(", for input
// of any size, in the call's working memory (workingmemory.h). Held by tst_translator's linear-time
// families and its rows that compare translations with and without the memo, and by the fuzzer's
// comparison of both.
//
// The grammar reads text again only where a condition tries its alternatives (a comparison, then
// a parenthesised condition, then a negation, all from the same start), and what it reads again
// are the expressions inside the parentheses. So only starts that follow "(" are remembered.

#include "postfixoutput.h"
#include "workingmemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <unordered_map>

namespace vantrel::internal {

class ExpressionMemo
{
    // Entries are 16 bytes: 32-bit fields hold what any input below 2 GiB needs, and the few
    // values that do not fit go to m_wide, under the entry's start.
    struct Entry
    {
        std::int32_t end = notParsed;
        std::uint32_t from = 0, to = 0, overwritesThen = 0;
    };
    static constexpr std::int32_t notParsed = 0; // no expression ends at position 0
    static constexpr std::int32_t refused = -1;  // not an expression
    static constexpr std::int32_t wide = -2;

public:
    // What is known of the expression at one start.
    struct Known
    {
        std::ptrdiff_t end; // where it ended
        OutputReceipt text; // where its text was written
    };

    // The memo's slot for one start that follows "(".
    class Slot
    {
    public:
        Slot() = default;
        bool parsed() const { return m_entry->end > 0 || m_entry->end == wide; }
        bool notAnExpression() const { return m_entry->end == refused; }
        Known known() const
        {
            if (m_entry->end == wide)
                return m_memo->wideKnown(m_position);
            return {m_entry->end,
                    {std::ptrdiff_t(m_entry->from), std::ptrdiff_t(m_entry->to),
                     m_entry->overwritesThen}};
        }
        void remember(const Known &known)
        {
            if (m_entry->end != wide && fitsNarrow(known))
                *m_entry = {std::int32_t(known.end), std::uint32_t(known.text.from),
                            std::uint32_t(known.text.to), std::uint32_t(known.text.overwritesThen)};
            else
                m_memo->rememberWide(m_entry, m_position, known);
        }
        void rememberNotAnExpression() { m_entry->end = refused; }

    private:
        friend class ExpressionMemo;
        Slot(ExpressionMemo *memo, Entry *entry, std::ptrdiff_t position)
            : m_memo(memo), m_entry(entry), m_position(position)
        {
        }
        ExpressionMemo *m_memo = nullptr;
        Entry *m_entry = nullptr;
        std::ptrdiff_t m_position = 0;
    };

    // The room the memo takes in the working memory for an input of the given length with at
    // most the given number of "(".
    static std::size_t room(std::size_t length, std::size_t openings)
    {
        return 2 * WorkingMemory::room<std::uint64_t>(length / 64 + 1) +
               WorkingMemory::room<Entry>(openings);
    }

    // Numbers the openings of the input, of which there are at most the given number, in its
    // room of the working memory; a memo made without memory remembers nothing.
    // The input is in code units of either width.
    template <typename Unit>
    ExpressionMemo(const Unit *input, std::ptrdiff_t length, WorkingMemory *memory,
                   std::size_t openings);

    // Whether a start follows "(", and so has a slot.
    bool remembers(std::ptrdiff_t position) const
    {
        return m_openings &&
               (m_openings[size_t(position) / 64] & (std::uint64_t(1) << (position % 64)));
    }

    // The slot of a start that follows "(", or false for any other start.
    bool find(std::ptrdiff_t position, Slot &slot)
    {
        if (!m_openings)
            return false;
        const std::uint64_t word = m_openings[size_t(position) / 64];
        const std::uint64_t bit = std::uint64_t(1) << (position % 64);
        if (!(word & bit))
            return false;
        const std::uint64_t number =
            m_openingsBefore[size_t(position) / 64] + bitCount(word & (bit - 1));
        slot = Slot(this, &m_entries[size_t(number)], position);
        return true;
    }

private:
    static bool fitsNarrow(const Known &known)
    {
        return known.end <= 0x7fffffff && std::uint64_t(known.text.to) <= 0xffffffffu &&
               known.text.overwritesThen <= 0xffffffffu;
    }
    // Numbers the openings marked in m_openings.
    void countOpenings(std::size_t words);
    Known wideKnown(std::ptrdiff_t position) const;
    void rememberWide(Entry *entry, std::ptrdiff_t position, const Known &known);

    // The number of bits set, counted in place: without a processor-specific build the compiler
    // would call a library function for it.
    static std::uint64_t bitCount(std::uint64_t bits)
    {
        bits -= (bits >> 1) & 0x5555555555555555u;
        bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
        bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fu;
        return (bits * 0x0101010101010101u) >> 56;
    }

    // Bit p of m_openings says whether position p follows "("; m_openingsBefore counts them
    // before each word of bits, which numbers them without a table as long as the input.
    std::uint64_t *m_openings = nullptr; // null when nothing is remembered
    std::uint64_t *m_openingsBefore = nullptr;
    Entry *m_entries = nullptr; // by number of opening
    std::unordered_map<std::ptrdiff_t, Known> m_wide;
};

template <typename Unit>
ExpressionMemo::ExpressionMemo(const Unit *input, std::ptrdiff_t length, WorkingMemory *memory,
                               std::size_t openings)
{
    if (!memory)
        return;
    const std::size_t words = size_t(length) / 64 + 1;
    m_openings = memory->take<std::uint64_t>(words);
    m_openingsBefore = memory->take<std::uint64_t>(words);
    m_entries = memory->take<Entry>(openings);
    std::fill_n(m_openings, words, 0);
    // The openings are found as the standard library finds a character, which for bytes is
    // memchr: most input has few of them.
    const std::basic_string_view<Unit> text(input, std::size_t(length));
    for (std::size_t i = text.find(Unit('(')); i != text.npos; i = text.find(Unit('('), i + 1))
        m_openings[(i + 1) / 64] |= std::uint64_t(1) << ((i + 1) % 64);
    countOpenings(words);
}

} // namespace vantrel::internal
