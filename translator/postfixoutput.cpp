#include "postfixoutput.h"

PostfixOutput::PostfixOutput(qsizetype expectedSize)
    : m_text(std::max<qsizetype>(expectedSize, 16), Qt::Uninitialized),
      m_data(reinterpret_cast<char16_t *>(m_text.data())), m_capacity(m_text.size())
{
}

bool PostfixOutput::canRewrite(qsizetype from, qsizetype to, quint32 overwritesThen) const
{
    if (from < m_size || to > m_cutOff)
        return false;
    // The lowest place written over since then is that of the first later entry.
    const auto later = std::upper_bound(
        m_overwriteLog.begin(), m_overwriteLog.end(), overwritesThen,
        [](quint32 count, const Overwrite &overwrite) { return count < overwrite.count; });
    return later == m_overwriteLog.end() || later->from >= to;
}

void PostfixOutput::rewrite(qsizetype from, qsizetype to)
{
    if (from == m_size) {
        // Already in place: nothing is written over.
        m_size = to;
        return;
    }
    prepareWrite(to - from);
    std::copy(m_data + from, m_data + to, m_data + m_size);
    m_size += to - from;
}

void PostfixOutput::noteOverwrite()
{
    m_cut = false;
    if (m_size >= m_cutOff)
        return;
    ++m_overwrites;
    while (!m_overwriteLog.empty() && m_overwriteLog.back().from >= m_size)
        m_overwriteLog.pop_back();
    m_overwriteLog.push_back({m_overwrites, m_size});
}

void PostfixOutput::grow(qsizetype count)
{
    // Resizing keeps all the text, what was cut off included.
    m_text.resize(std::max(2 * m_capacity, m_size + count));
    m_data = reinterpret_cast<char16_t *>(m_text.data());
    m_capacity = m_text.size();
}

QString PostfixOutput::take()
{
    m_text.truncate(m_size);
    return std::move(m_text);
}
