#include "expressionmemo.h"

namespace vantrel::internal {

ExpressionMemo::ExpressionMemo(const char16_t *input, qsizetype length, bool enabled)
{
    if (!enabled)
        return;
    m_openings.assign(size_t(length) / 64 + 1, 0);
    for (qsizetype i = 0; i < length; ++i) {
        if (input[i] == u'(')
            m_openings[size_t(i + 1) / 64] |= quint64(1) << ((i + 1) % 64);
    }
    m_openingsBefore.resize(m_openings.size());
    quint64 count = 0;
    for (size_t word = 0; word < m_openings.size(); ++word) {
        m_openingsBefore[word] = count;
        count += bitCount(m_openings[word]);
    }
    m_entries.resize(size_t(count));
}

ExpressionMemo::Known ExpressionMemo::wideKnown(qsizetype position) const
{
    return m_wide.at(position);
}

void ExpressionMemo::rememberWide(Entry *entry, qsizetype position, const Known &known)
{
    if (fitsNarrow(known)) {
        m_wide.erase(position);
        *entry = {qint32(known.end), quint32(known.text.from), quint32(known.text.to),
                  quint32(known.text.overwritesThen)};
    } else {
        m_wide[position] = known;
        entry->end = wide;
    }
}

} // namespace vantrel::internal
