#pragma once

// What AddressSanitizer and valgrind are told about fresh stacks. Free when neither is in use:
// valgrind's client requests are a few instructions that do nothing outside valgrind.

#include "compiler.h"

#include <cstddef>

#ifdef VANTREL_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>) && __has_include(<valgrind/drd.h>)
#include <valgrind/drd.h>
#include <valgrind/valgrind.h>
#define VANTREL_VALGRIND 1
#endif
#endif

namespace vantrel::internal::annotations {

// Valgrind's DRD (3.19) aborts at the thread's end once the thread has run on a stack registered
// with it, whoever registered it ("drd_stop_using_mem: Assertion 'a1 <= a2' failed"); it follows
// a switch onto a stack it was not told of, as the other tools do not. So segments are registered
// with every tool but DRD, which alone answers its own request for the thread's number.
inline bool registeringStacks()
{
#ifdef VANTREL_VALGRIND
    return DRD_GET_VALGRIND_THREADID == 0;
#else
    return false;
#endif
}

// Where valgrind has no client requests for the architecture, they expand to nothing.
inline unsigned registerStack(void *low, std::size_t size)
{
    (void)low;
    (void)size;
#ifdef VANTREL_VALGRIND
    if (registeringStacks())
        return VALGRIND_STACK_REGISTER(low, static_cast<char *>(low) + size);
#endif
    return 0;
}

inline void deregisterStack(unsigned registration)
{
    (void)registration;
#ifdef VANTREL_VALGRIND
    if (registeringStacks())
        VALGRIND_STACK_DEREGISTER(registration);
#endif
}

// The caller's side of a switch: before it leaves its stack for the segment, and when it is back.
struct CallerSide
{
#ifdef VANTREL_ADDRESS_SANITIZER
    void *fakeStack = nullptr;
#endif
    void leave(const void *low, std::size_t size)
    {
#ifdef VANTREL_ADDRESS_SANITIZER
        __sanitizer_start_switch_fiber(&fakeStack, low, size);
#else
        (void)low;
        (void)size;
#endif
    }
    void back()
    {
#ifdef VANTREL_ADDRESS_SANITIZER
        __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
    }
};

// The segment's side: when it starts, and before it returns to the caller's stack. The segment's
// fake frames end with it.
struct FreshSide
{
#ifdef VANTREL_ADDRESS_SANITIZER
    const void *callerLow = nullptr;
    std::size_t callerSize = 0;
#endif
    void arrived()
    {
#ifdef VANTREL_ADDRESS_SANITIZER
        __sanitizer_finish_switch_fiber(nullptr, &callerLow, &callerSize);
#endif
    }
    void leave()
    {
#ifdef VANTREL_ADDRESS_SANITIZER
        __sanitizer_start_switch_fiber(nullptr, callerLow, callerSize);
#endif
    }
};

} // namespace vantrel::internal::annotations
