#pragma once

// A translation's working memory: the normalised text, the expression memo and, for the C
// interface, the postfix text before it is handed over; in code units of the input's width.
//
// Guarantee: a call takes its working memory in one block, sized from the input's length before
// the rules start, and a thread keeps the block of its last call for the next one when it is no
// larger than keptPerThread (1 MiB; given back when the thread ends), so that calls on inputs up
// to about 100 KB take no memory from the system at all once a thread has made one. A larger
// block goes back to malloc when the call returns. Nothing else stays behind. Held by
// tst_translatorparts' working memory rows and tst_deepinput's resident memory test.
//
// The block holds, for an input of n code units (UTF-16, or bytes of ASCII read from UTF-8) of
// which k are "(": the normalised text, n + 1 units; the memo, n / 4 + 16 k bytes; and, where the
// caller has the text handed over, the postfix text, 2 n + 16 units, as much as the text usually
// needs (it continues on the heap in the rare case it is longer). So 6.25 n bytes for UTF-16 with
// the text handed over, 3.25 n for bytes. Each part is rounded up to 16 bytes.

#include <cstddef>
#include <memory>

namespace vantrel::internal {

class WorkingMemory
{
public:
    static constexpr std::size_t keptPerThread = std::size_t(1) << 20;
    static constexpr std::size_t alignment = 16;

    // The room a part of count objects of type T takes in the block.
    template <typename T> static constexpr std::size_t room(std::size_t count)
    {
        static_assert(alignof(T) <= alignment, "a part starts on the block's alignment");
        return (count * sizeof(T) + alignment - 1) / alignment * alignment;
    }

    // Takes a block of the given size, the thread's kept one where it is large enough. Throws
    // std::bad_alloc when there is no memory for it.
    explicit WorkingMemory(std::size_t bytes);
    ~WorkingMemory();
    WorkingMemory(const WorkingMemory &) = delete;
    WorkingMemory &operator=(const WorkingMemory &) = delete;

    // The size of the block the calling thread keeps now, 0 for none.
    static std::size_t keptBytes();

    // The next part of the block, for count objects of type T, uninitialised; the caller sized
    // the block with room<T>(count) for it.
    template <typename T> T *take(std::size_t count)
    {
        T *const part = reinterpret_cast<T *>(m_block + m_used);
        m_used += room<T>(count);
        return part;
    }

private:
    char *m_block;
    std::size_t m_size;
    std::size_t m_used = 0;
};

} // namespace vantrel::internal
