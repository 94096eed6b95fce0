/*
 * Numbers the openings, and moves a result between its entry and the map as its size requires.
 */
#include "expressionmemo.h"

#include <algorithm>
#include <memory>

namespace vantrel::internal {

void ExpressionMemo::countOpenings(std::size_t words)
{
    std::uint64_t count = 0;
    for (size_t word = 0; word < words; ++word) {
        // With 3 openings in word 0, word 1 gets 3, so its first opening has entry 3.
        m_openingsBefore[word] = count;
        count += bitCount(m_openings[word]);
    }
    std::uninitialized_value_construct_n(m_entries, std::size_t(count));
}

ExpressionMemo::Known ExpressionMemo::wideKnown(std::ptrdiff_t position) const
{
    return m_wide.at(position);
}

void ExpressionMemo::rememberWide(Entry *entry, std::ptrdiff_t position, const Known &known)
{
    if (fitsNarrow(known)) {
        m_wide.erase(position);
        *entry = {std::int32_t(known.end), std::uint32_t(known.text.from),
                  std::uint32_t(known.text.to), std::uint32_t(known.text.overwritesThen)};
    } else {
        // Stored before the entry is marked wide, so a failed allocation leaves no mark without a
        // result.
        m_wide[position] = known;
        entry->end = wide;
    }
}

} // namespace vantrel::internal
