#include "stacksegment.h"

// In <architecture>.S: calls entry(data) with the stack pointer at top, which is
// aligned to 16 bytes, and keeps the caller's frame where the frame description names it.
extern "C" void vantrel_stack_switch(void *data, void (*entry)(void *), void *top);

namespace vantrel::internal::stacksegment {

const bool unwindsAcross = true;

bool call(Segment &segment, void (*entry)(void *), void *data)
{
    const std::uintptr_t top =
        (reinterpret_cast<std::uintptr_t>(segment.base) + segment.size) & ~std::uintptr_t(15);
    vantrel_stack_switch(data, entry, reinterpret_cast<void *>(top));
    return true;
}

} // namespace vantrel::internal::stacksegment
