// The stack room where nothing switches (VANTREL_STACK_SWITCH=none): deep input stays on the
// caller's stack, within a budget of levels sized from the room below the translation's first
// frame (threadstack.h), or from the configured size where the platform does not tell it.
#include "stackroom.h"

#include "threadstack.h"

namespace vantrel::internal {

StackRoom::StackRoom()
{
    std::size_t room = 0;
    if (!threadstack::roomBelow(currentStackAddress(), room))
        room = assumedCallerRoom;
    m_levelsLeft = levelsWithin(room);
}

StackRoom::~StackRoom() = default;

} // namespace vantrel::internal
