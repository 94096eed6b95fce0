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
#include <type_traits>
#include <vector>

namespace vantrel::internal {

// Where byte-wide postfix text is kept, as PostfixStorage keeps UTF-16: the text is ASCII either
// way, and an entry that reads UTF-8 writes it as bytes.
class BytePostfixStorage
{
public:
    // As PostfixStorage::resize, in bytes.
    virtual char *resize(std::size_t size) = 0;

protected:
    ~BytePostfixStorage() = default;
};

// Where a piece of text was written, and how many overwrites the output had seen then.
struct OutputReceipt
{
    std::ptrdiff_t from = 0;
    std::ptrdiff_t to = 0;
    std::uint64_t overwritesThen = 0;
};

// The postfix text in code units of the input's width: char16_t for UTF-16, char for UTF-8.
template <typename Unit> class BasicPostfixOutput
{
public:
    using Storage =
        std::conditional_t<std::is_same_v<Unit, char>, BytePostfixStorage, PostfixStorage>;
    using Receipt = OutputReceipt;

    // Writes into the storage, which it first sizes for the expected text.
    BasicPostfixOutput(Storage &storage, std::ptrdiff_t expectedSize);

    std::ptrdiff_t size() const { return m_size; }

    void append(Unit c)
    {
        prepareWrite(1);
        m_data[m_size++] = c;
    }

    void append(Unit first, Unit second)
    {
        prepareWrite(2);
        m_data[m_size] = first;
        m_data[m_size + 1] = second;
        m_size += 2;
    }

    // The rules' own text: operators, function names and constants, all ASCII.
    void append(std::string_view text) { appendUnits(text.data(), std::ptrdiff_t(text.size())); }

    // Text of the input.
    void appendInput(const Unit *text, std::ptrdiff_t count) { appendUnits(text, count); }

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

    // Most pieces are an operator, a digit or two or a short name: copied in place, they cost
    // less than a call of memcpy.
    template <typename From> void appendUnits(const From *text, std::ptrdiff_t count)
    {
        prepareWrite(count);
        Unit *const out = m_data + m_size;
        if (count <= 4) {
            for (std::ptrdiff_t i = 0; i < count; ++i)
                out[i] = Unit(text[i]);
        } else {
            std::copy(text, text + count, out);
        }
        m_size += count;
    }

    void noteOverwrite();
    void grow(std::ptrdiff_t count);

    Storage &m_storage; // its size is the capacity
    Unit *m_data;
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

// The members defined out of line are instantiated for both widths in postfixoutput.cpp.
using PostfixOutput = BasicPostfixOutput<char16_t>;

} // namespace vantrel::internal
