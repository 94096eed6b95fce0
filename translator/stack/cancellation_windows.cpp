#include "cancellation.h"

namespace vantrel::internal {

// Windows threads have no cancellation that unwinds: nothing to hold.
CancellationHeld::CancellationHeld() noexcept = default;

CancellationHeld::~CancellationHeld() = default;

} // namespace vantrel::internal
