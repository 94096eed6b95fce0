#include "expressionmemo.h"

#include <algorithm>
#include <memory>

namespace vantrel::internal {

ExpressionMemo::ExpressionMemo(const char16_t *input, std::ptrdiff_t length, WorkingMemory *memory,
                               std::size_t openings)
{
    if (!memory)
        return;
    const std::size_t words = size_t(length) / 64 + 1;
    m_openings = memory->take<std::uint64_t>(words);
    m_openingsBefore = memory->take<std::uint64_t>(words);
    m_entries = memory->take<Entry>(openings);
    std::fill_n(m_openings, words, 0);
    for (std::ptrdiff_t i = 0; i < length; ++i) {
        if (input[i] == u'(')
            m_openings[size_t(i + 1) / 64] |= std::uint64_t(1) << ((i + 1) % 64);
    }
    std::uint64_t count = 0;
    for (size_t word = 0; word < words; ++word) {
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
        m_wide[position] = known;
        entry->end = wide;
    }
}

} // namespace vantrel::internal
