#pragma once

// A translation keeps a thread's cancellation for later: a caller's storage may reach a
// cancellation point while the translation runs, which would otherwise unwind through entries
// that throw nothing, and end the process. Each platform in a file of its own
// (cancellation_posix.cpp, cancellation_windows.cpp); CMake picks it.

namespace vantrel::internal {

// While it lives, a deferred cancellation of the thread, requested before or meanwhile, waits:
// it takes effect at the thread's first cancellation point after.
class CancellationHeld
{
public:
    CancellationHeld() noexcept;
    ~CancellationHeld();
    CancellationHeld(const CancellationHeld &) = delete;
    CancellationHeld &operator=(const CancellationHeld &) = delete;

private:
    int m_previous = 0;
};

} // namespace vantrel::internal
