#include "stackroom.h"

#include "stackannotations.h"

#include <algorithm>
#include <exception>

namespace vantrel::internal {

namespace {

// The segments a thread keeps between its translations. Trivially destructible, so that it
// outlives the thread's other objects; KeptRelease unmaps what it holds when the thread ends.
struct Kept
{
    stacksegment::Segment segments[StackRoom::keptSegments];
    bool ended = false; // the thread is ending: nothing more is kept
};

thread_local Kept kept;

constexpr std::size_t keptSize()
{
    std::size_t size = 0;
    for (int number = 0; number < StackRoom::keptSegments; ++number)
        size += StackRoom::segmentSize(number);
    return size;
}
static_assert(keptSize() == StackRoom::keptPerThread,
              "keptPerThread is what the kept segments map");

struct KeptRelease
{
    bool armed = false;
    ~KeptRelease()
    {
        for (stacksegment::Segment &segment : kept.segments) {
            if (segment.base) {
                annotations::deregisterStack(segment.registration);
                stacksegment::unmap(segment);
                segment = {};
            }
        }
        kept.ended = true;
    }
};

thread_local KeptRelease keptRelease;

// What one switch carries from the caller's stack to a fresh one and back.
struct Switch
{
    void (*call)(void *);
    void *work;
    std::exception_ptr exception; // thrown by the work, to be thrown again on the caller's side
    std::uintptr_t *limit;        // the room's limit, to be set for the fresh stack
    const stacksegment::Segment *segment;
    annotations::FreshSide fresh;
};

void freshStackEntry(void *parameter)
{
    Switch &data = *static_cast<Switch *>(parameter);
    data.fresh.arrived();
    *data.limit = data.segment->floor + StackRoom::reserve;
    try {
        data.call(data.work);
    } catch (...) {
        // A C++ exception goes on from the caller's side, where a handler is sure to find it.
        // Anything else (a thread's cancellation, which must run every frame's cleanup on its way
        // to the thread's start) goes on from here, across the switch where unwinding crosses it.
        data.exception = std::current_exception();
        if (!data.exception) {
            data.fresh.leave();
            throw;
        }
    }
    data.fresh.leave();
}

} // namespace

StackRoom::StackRoom()
{
    const std::uintptr_t here = currentStackAddress();
    m_limit = here - std::min(here, std::uintptr_t(callerStackUse));
}

StackRoom::~StackRoom()
{
    for (int i = 0; i < m_mapped; ++i) {
        stacksegment::Segment &segment = m_segments[i];
        if (i < keptSegments && !kept.ended && !kept.segments[i].base) {
            keptRelease.armed = true;
            kept.segments[i] = segment;
            continue;
        }
        annotations::deregisterStack(segment.registration);
        stacksegment::unmap(segment);
    }
}

StackRoom::Outcome StackRoom::addSegment()
{
    stacksegment::Segment &segment = m_segments[m_mapped];
    if (m_mapped < keptSegments && kept.segments[m_mapped].base) {
        segment = kept.segments[m_mapped];
        kept.segments[m_mapped] = {};
    } else {
        switch (stacksegment::map(segment, segmentSize(m_mapped))) {
        case stacksegment::Mapping::Mapped:
            break;
        case stacksegment::Mapping::OutOfMemory:
            return Outcome::OutOfMemory;
        case stacksegment::Mapping::Refused:
            return Outcome::OverBudget;
        }
        segment.registration = annotations::registerStack(segment.base, segment.size);
    }
    ++m_mapped;
    return Outcome::Ran;
}

StackRoom::Outcome StackRoom::runOnFreshStack(void (*call)(void *), void *work)
{
    if (m_depth == m_mapped) {
        // A further segment would pass the budget.
        if (m_mapped == maxSegments)
            return Outcome::OverBudget;
        const Outcome added = addSegment();
        if (added != Outcome::Ran)
            return added;
    }

    stacksegment::Segment &segment = m_segments[m_depth];
    Switch data{call, work, nullptr, &m_limit, &segment, {}};

    // Back on the caller's side, also when a cancellation unwinds across the switch.
    struct Return
    {
        StackRoom &room;
        std::uintptr_t callerLimit;
        annotations::CallerSide side;
        ~Return()
        {
            side.back();
            --room.m_depth;
            room.m_limit = callerLimit;
        }
    } back{*this, m_limit, {}};
    ++m_depth;
    back.side.leave(segment.base, segment.size);
    if (!stacksegment::call(segment, freshStackEntry, &data))
        return Outcome::OutOfMemory;
    if (data.exception)
        std::rethrow_exception(data.exception);
    return Outcome::Ran;
}

} // namespace vantrel::internal
