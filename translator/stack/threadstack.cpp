// The thread's stack bounds, where the platform tells them: the only platform-specific code of
// the stack room without fresh segments. Elsewhere (WebAssembly, whose engine keeps the call stack
// out of the program's sight, or a system not named here) the room is unknown and the stack
// room assumes its configured size.
#include "threadstack.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__APPLE__)
#include <pthread.h>
#if defined(__FreeBSD__)
#include <pthread_np.h>
#endif
#define VANTREL_THREAD_STACK_ATTRIBUTES 1
#endif

namespace vantrel::internal::threadstack {

namespace {

// The room assumeRoom was told for this thread, 0 for none.
thread_local std::size_t toldRoom = 0;

#if defined(_WIN32) || defined(__APPLE__) || defined(VANTREL_THREAD_STACK_ATTRIBUTES)
// Kept off the room: the guard pages below the stack, which the system reports as part of it on
// some platforms and not on others.
constexpr std::uintptr_t guardAllowance = 64 * 1024;

// A frame outside the thread's stack runs on a stack of the caller's own making (a coroutine's,
// a fiber's), whose size nobody tells.
bool roomWithin(std::uintptr_t low, std::uintptr_t high, std::uintptr_t here, std::size_t &room)
{
    if (low == 0 || here < low || here >= high)
        return false;
    room = here - low > guardAllowance ? std::size_t(here - low - guardAllowance) : 0;
    return true;
}
#endif

} // namespace

bool roomBelow(std::uintptr_t here, std::size_t &room)
{
#if defined(_WIN32)
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return roomWithin(std::uintptr_t(low), std::uintptr_t(high), here, room);
#elif defined(__APPLE__)
    // The stack address macOS gives is the stack's top.
    const auto top = reinterpret_cast<std::uintptr_t>(pthread_get_stackaddr_np(pthread_self()));
    const std::size_t size = pthread_get_stacksize_np(pthread_self());
    return top > size && roomWithin(top - size, top, here, room);
#elif defined(VANTREL_THREAD_STACK_ATTRIBUTES)
    pthread_attr_t attributes;
#if defined(__FreeBSD__)
    if (pthread_attr_init(&attributes) != 0)
        return false;
    if (pthread_attr_get_np(pthread_self(), &attributes) != 0) {
        pthread_attr_destroy(&attributes);
        return false;
    }
#else
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return false;
#endif
    void *low = nullptr;
    std::size_t size = 0;
    const bool told = pthread_attr_getstack(&attributes, &low, &size) == 0;
    pthread_attr_destroy(&attributes);
    const auto bottom = reinterpret_cast<std::uintptr_t>(low);
    return told && roomWithin(bottom, bottom + size, here, room);
#else
    (void)here;
    if (toldRoom == 0)
        return false;
    room = toldRoom;
    return true;
#endif
}

void assumeRoom(std::size_t room)
{
    toldRoom = room;
}

} // namespace vantrel::internal::threadstack
