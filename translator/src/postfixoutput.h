#pragma once

// The postfix text of one translation, written as the rules match.
//
// Guarantee: text that backtracking cut off can be brought back instead of translated again,
// exactly when it still stands intact, which keeps every translation linear in time. A receipt
// names text once written; reuse checks it against the places written over since. Held by
// tst_translator's rows that compare memoised and plain translations and its linear-time
// families, and by the fuzzer's comparison of both paths.

#include <vantrel/translation.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vantrel::internal {

class PostfixOutput
{
public:
    // Where a piece of text was written, and how many overwrites the output had seen then.
    struct Receipt
    {
        std::ptrdiff_t from = 0;
        std::ptrdiff_t to = 0;
        std::uint64_t overwritesThen = 0;
    };

    // Writes into the storage, which it first sizes for the expected text.
    PostfixOutput(PostfixStorage &storage, std::ptrdiff_t expectedSize);

    std::ptrdiff_t size() const { return m_size; }

    void append(char16_t c)
    {
        prepareWrite(1);
        m_data[m_size++] = c;
    }

    void append(char16_t first, char16_t second)
    {
        prepareWrite(2);
        m_data[m_size] = first;
        m_data[m_size + 1] = second;
        m_size += 2;
    }

    // Most pieces are an operator, a digit or two or a short name: copied in place, they cost
    // less than a call of memcpy.
    void append(std::u16string_view text)
    {
        const std::ptrdiff_t count = std::ptrdiff_t(text.size());
        prepareWrite(count);
        char16_t *const out = m_data + m_size;
        if (count <= 4) {
            for (std::ptrdiff_t i = 0; i < count; ++i)
                out[i] = text[std::size_t(i)];
        } else {
            copyLonger(text, out);
        }
        m_size += count;
    }

    // Cuts the text back to a size it had before. The text cut off stays in place until it is
    // written over.
    void cutBack(std::ptrdiff_t size)
    {
        if (size < m_size) {
            m_cutOff = std::max(m_cutOff, m_size);
            m_size = size;
            m_cut = true;
        }
    }

    // A receipt for the text written since the output had the given size.
    Receipt receiptSince(std::ptrdiff_t from) const { return {from, m_size, m_overwrites}; }

    // Appends the text the receipt names if it still stands intact, and makes the receipt name
    // it where it now stands. Returns false, writing nothing, if any of it was written over.
    bool reuse(Receipt &receipt);

    // Leaves the storage holding the text, and returns its size.
    std::ptrdiff_t finish();

private:
    void prepareWrite(std::ptrdiff_t count)
    {
        if (m_cut)
            noteOverwrite();
        if (count > m_capacity - m_size)
            grow(count);
    }

    void noteOverwrite();
    void grow(std::ptrdiff_t count);
    static void copyLonger(std::u16string_view text, char16_t *out);

    PostfixStorage &m_storage; // its size is the capacity
    char16_t *m_data;
    std::ptrdiff_t m_size = 0;
    std::ptrdiff_t m_capacity;
    std::ptrdiff_t m_cutOff = 0; // text cut off stands below here
    bool m_cut = false;          // cut back since the last write
    std::uint64_t m_overwrites = 0;

    // Where text was written over, oldest first, keeping only the lowest place of the writes
    // since each: both the count and the place rise along the list.
    struct Overwrite
    {
        std::uint64_t count;
        std::ptrdiff_t from;
    };
    std::vector<Overwrite> m_overwriteLog;
};

} // namespace vantrel::internal
