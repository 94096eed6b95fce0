#include "workingmemory.h"

#include <cstdlib>
#include <new>

namespace vantrel::internal {

namespace {

// The block a thread keeps between its calls. Trivially destructible, so that it outlives the
// thread's other objects, whose destructors may still translate; KeptBlockRelease frees it when
// the thread ends.
struct KeptBlock
{
    char *block = nullptr;
    std::size_t size = 0;
    bool ended = false; // the thread is ending: nothing more is kept
};

thread_local KeptBlock kept;

struct KeptBlockRelease
{
    bool armed = false;
    ~KeptBlockRelease()
    {
        std::free(kept.block);
        kept.block = nullptr;
        kept.ended = true;
    }
};

thread_local KeptBlockRelease keptRelease;

} // namespace

std::size_t WorkingMemory::keptBytes()
{
    return kept.block ? kept.size : 0;
}

WorkingMemory::WorkingMemory(std::size_t bytes)
{
    // A call inside a call (a storage that translates) finds no kept block and takes its own.
    if (kept.block && kept.size >= bytes) {
        m_block = kept.block;
        m_size = kept.size;
        kept.block = nullptr;
        return;
    }
    m_block = static_cast<char *>(std::malloc(bytes ? bytes : 1));
    if (!m_block)
        throw std::bad_alloc();
    m_size = bytes;
}

WorkingMemory::~WorkingMemory()
{
    if (m_size <= keptPerThread && !kept.ended && (!kept.block || kept.size < m_size)) {
        std::free(kept.block);
        kept.block = m_block;
        kept.size = m_size;
        keptRelease.armed = true; // constructs the release, so that it runs when the thread ends
        return;
    }
    std::free(m_block);
}

} // namespace vantrel::internal
