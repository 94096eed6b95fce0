#include "postfixoutput.h"

namespace vantrel::internal {

template <typename Unit>
BasicPostfixOutput<Unit>::BasicPostfixOutput(Storage &storage, std::ptrdiff_t expectedSize)
    : m_storage(storage), m_capacity(std::max<std::ptrdiff_t>(expectedSize, 16))
{
    m_data = m_storage.resize(std::size_t(m_capacity));
}

template <typename Unit> bool BasicPostfixOutput<Unit>::reuse(Receipt &receipt)
{
    if (receipt.from < m_size || receipt.to > m_cutOff)
        return false;
    // The lowest place written over since the receipt is that of the first later entry.
    const auto later = std::upper_bound(
        m_overwriteLog.begin(), m_overwriteLog.end(), receipt.overwritesThen,
        [](std::uint64_t count, const Overwrite &overwrite) { return count < overwrite.count; });
    if (later != m_overwriteLog.end() && later->from < receipt.to)
        return false;

    const std::ptrdiff_t from = m_size;
    const std::ptrdiff_t length = receipt.to - receipt.from;
    if (receipt.from != m_size) {
        prepareWrite(length);
        std::copy(m_data + receipt.from, m_data + receipt.to, m_data + m_size);
    }
    // Text already in place is taken back without being written over.
    m_size += length;
    receipt = {from, m_size, m_overwrites};
    return true;
}

template <typename Unit> void BasicPostfixOutput<Unit>::noteOverwrite()
{
    m_cut = false;
    if (m_size >= m_cutOff)
        return;
    ++m_overwrites;
    while (!m_overwriteLog.empty() && m_overwriteLog.back().from >= m_size)
        m_overwriteLog.pop_back();
    m_overwriteLog.push_back({m_overwrites, m_size});
}

template <typename Unit> void BasicPostfixOutput<Unit>::grow(std::ptrdiff_t count)
{
    // Resizing keeps all the text, what was cut off included.
    const std::ptrdiff_t capacity = std::max(2 * m_capacity, m_size + count);
    m_data = m_storage.resize(std::size_t(capacity));
    m_capacity = capacity;
}

template <typename Unit> std::ptrdiff_t BasicPostfixOutput<Unit>::finish()
{
    m_storage.resize(std::size_t(m_size));
    return m_size;
}

// Only the members defined here: the inline ones are instantiated where they are used.
template BasicPostfixOutput<char16_t>::BasicPostfixOutput(Storage &, std::ptrdiff_t);
template BasicPostfixOutput<char>::BasicPostfixOutput(Storage &, std::ptrdiff_t);
template bool BasicPostfixOutput<char16_t>::reuse(Receipt &);
template bool BasicPostfixOutput<char>::reuse(Receipt &);
template void BasicPostfixOutput<char16_t>::noteOverwrite();
template void BasicPostfixOutput<char>::noteOverwrite();
template void BasicPostfixOutput<char16_t>::grow(std::ptrdiff_t);
template void BasicPostfixOutput<char>::grow(std::ptrdiff_t);
template std::ptrdiff_t BasicPostfixOutput<char16_t>::finish();
template std::ptrdiff_t BasicPostfixOutput<char>::finish();

} // namespace vantrel::internal
