#include "cancellation.h"

#include <pthread.h>

namespace vantrel::internal {

// Neither call is a cancellation point, and the state is the thread's alone.
CancellationHeld::CancellationHeld() noexcept
{
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_previous);
}

CancellationHeld::~CancellationHeld()
{
    int held;
    pthread_setcancelstate(m_previous, &held);
}

} // namespace vantrel::internal
