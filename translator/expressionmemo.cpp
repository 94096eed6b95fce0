/*
 * Numbers the starts after "(" once, then keeps each start's result in a compact entry, or in a
 * map when a value is too large.
 */
#include "expressionmemo.h"

#include <limits>

namespace vantrel::internal {

ExpressionMemo::ExpressionMemo(const char16_t *input, qsizetype length, bool enabled)
{
    if (!enabled)
        return;
    // Bits go up to position length: a "(" as the last of 64 characters sets bit 0 of word 1.
    m_openings.assign(size_t(length) / 64 + 1, 0);
    for (qsizetype i = 0; i < length; ++i) {
        if (input[i] == u'(')
            m_openings[size_t(i + 1) / 64] |= quint64(1) << ((i + 1) % 64);
    }
    m_openingsBefore.resize(m_openings.size());
    quint64 count = 0;
    for (size_t word = 0; word < m_openings.size(); ++word) {
        // Taken before this word is added: words with 2, 0 and 1 bits give 0, 2 and 2.
        m_openingsBefore[word] = count;
        count += bitCount(m_openings[word]);
    }
    m_entries.resize(size_t(count));
}

ExpressionMemo::Known ExpressionMemo::Slot::known() const
{
    if (m_entry->end == wide)
        return m_memo.m_wide.at(m_position);
    return {m_entry->end, {m_entry->from, m_entry->to, m_entry->overwritesThen}};
}

void ExpressionMemo::Slot::remember(const Known &known)
{
    constexpr quint64 narrowLimit = std::numeric_limits<quint32>::max();
    const bool fits = known.end <= std::numeric_limits<qint32>::max() &&
                      quint64(known.text.to) <= narrowLimit &&
                      known.text.overwritesThen <= narrowLimit;
    if (fits) {
        if (m_entry->end == wide)
            m_memo.m_wide.erase(m_position);
        *m_entry = {qint32(known.end), quint32(known.text.from), quint32(known.text.to),
                    quint32(known.text.overwritesThen)};
    } else {
        // Stored before the entry is marked, so a failed allocation leaves no new mark without a
        // value for known().
        m_memo.m_wide[m_position] = known;
        m_entry->end = wide;
    }
}

} // namespace vantrel::internal
