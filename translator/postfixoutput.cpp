#include "postfixoutput.h"

namespace vantrel::internal {

PostfixOutput::PostfixOutput(qsizetype expectedSize)
    : m_text(std::max<qsizetype>(expectedSize, 16), Qt::Uninitialized),
      m_data(reinterpret_cast<char16_t *>(m_text.data())), m_capacity(m_text.size())
{
}

bool PostfixOutput::reuse(Receipt &receipt)
{
    if (receipt.from < m_size || receipt.to > m_cutOff)
        return false;
    // The lowest place written over since the receipt is that of the first later entry.
    const auto later = std::upper_bound(
        m_overwriteLog.begin(), m_overwriteLog.end(), receipt.overwritesThen,
        [](quint64 count, const Overwrite &overwrite) { return count < overwrite.count; });
    if (later != m_overwriteLog.end() && later->from < receipt.to)
        return false;

    const qsizetype from = m_size;
    const qsizetype length = receipt.to - receipt.from;
    if (receipt.from != m_size) {
        prepareWrite(length);
        std::copy(m_data + receipt.from, m_data + receipt.to, m_data + m_size);
    }
    // Text already in place is taken back without being written over.
    m_size += length;
    receipt = {from, m_size, m_overwrites};
    return true;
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

} // namespace vantrel::internal
