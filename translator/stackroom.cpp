#include "stackroom.h"

#include <algorithm>
#include <exception>

// The only platform-specific code of the translator: mapping a stack segment and switching to it
// on the same thread. On x86-64 POSIX systems the work is called with the stack pointer moved to
// the segment, which costs a few instructions: inputs that hover at a segment's edge switch
// often. Other POSIX systems use makecontext and swapcontext, which also save the signal mask
// with a system call. Windows uses fibers, which keep the thread's stack limits right for the
// system's own unwinding.
#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VANTREL_STACK_CALL 1
#else
#include <ucontext.h>
#endif
#endif

#ifdef VANTREL_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

namespace vantrel::internal {

namespace {

#if defined(_WIN32)
// MinGW-w64's GetCurrentFiber reads the thread's information block at a small constant address,
// which GCC 12 takes for an access beyond an empty array (-Warray-bounds).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
void *currentFiber()
{
    return GetCurrentFiber();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

// What one switch carries from the caller's stack to a fresh one and back.
struct Switch
{
    void (*call)(void *);
    void *work;
    std::exception_ptr exception; // thrown by the work, to be thrown again on the caller's side
    std::uintptr_t *limit;        // the room's limit, to be set for the fresh stack
#if defined(_WIN32)
    void *callerFiber;
#else
    std::uintptr_t freshLimit;
#ifndef VANTREL_STACK_CALL
    ucontext_t caller;
    ucontext_t fresh;
#endif
#endif
#ifdef VANTREL_ADDRESS_SANITIZER
    const void *callerBottom;
    std::size_t callerSize;
#endif
};

void runWork(Switch &data) noexcept
{
    try {
        data.call(data.work);
    } catch (...) {
        // Unwinding cannot cross into the caller's stack, so the exception travels by hand.
        data.exception = std::current_exception();
    }
}

std::size_t segmentSize(int number)
{
    return std::min(StackRoom::firstSegmentSize << std::min(number, 16),
                    StackRoom::largestSegmentSize);
}

#if defined(_WIN32)

// The pages at the low end of a fiber's stack that the system keeps for its guard.
constexpr std::uintptr_t systemGuard = 64 * 1024;

// A fiber serves one switch after another until the translation deletes it.
VOID CALLBACK fiberEntry(LPVOID parameter)
{
    void *const *const pending = static_cast<void *const *>(parameter);
    for (;;) {
        Switch &data = *static_cast<Switch *>(*pending);
        ULONG_PTR low = 0, high = 0;
        GetCurrentThreadStackLimits(&low, &high);
        *data.limit = std::uintptr_t(low) + systemGuard + StackRoom::reserve;
        runWork(data);
        SwitchToFiber(data.callerFiber);
    }
}

#else

// Runs the switch's work on the fresh stack, and tells AddressSanitizer where it is.
void freshStackEntry(Switch &data)
{
#ifdef VANTREL_ADDRESS_SANITIZER
    __sanitizer_finish_switch_fiber(nullptr, &data.callerBottom, &data.callerSize);
#endif
    *data.limit = data.freshLimit;
    runWork(data);
#ifdef VANTREL_ADDRESS_SANITIZER
    // This use of the stack ends here: its fake frames go with it.
    __sanitizer_start_switch_fiber(nullptr, data.callerBottom, data.callerSize);
#endif
}

#ifdef VANTREL_STACK_CALL

void stackCallEntry(void *data)
{
    freshStackEntry(*static_cast<Switch *>(data));
}

// Calls entry(data) with the stack pointer at top, and returns with it back where it was. The
// called function keeps the callee-saved registers, rbx among them, which holds the caller's
// stack pointer meanwhile; everything else a call may change is declared clobbered. Nothing
// unwinds through here: the work catches whatever it throws.
void callOnStack(void (*entry)(void *), void *data, void *top)
{
    asm volatile("movq %%rsp, %%rbx\n\t"
                 "movq %2, %%rsp\n\t"
                 "callq *%1\n\t"
                 "movq %%rbx, %%rsp"
                 : "+D"(data), "+r"(entry), "+r"(top)
                 :
                 : "rbx", "rax", "rcx", "rdx", "rsi", "r8", "r9", "r10", "r11", "memory", "cc",
                   "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",
                   "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "st", "st(1)", "st(2)",
                   "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
}

#else

void contextEntry(unsigned high, unsigned low)
{
    Switch &data = *reinterpret_cast<Switch *>((std::uintptr_t(high) << 32) | low);
    freshStackEntry(data);
    setcontext(&data.caller);
}

#endif

// Segments of this size and more are aligned to it and asked to use large pages: deep recursion
// walks the whole segment, and large pages spare it most page faults.
constexpr std::size_t hugePageSize = 2 * 1024 * 1024;

std::size_t pageSize()
{
    const long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? std::size_t(size) : 4096;
}

// Maps a segment of the given size, with a guard page at its low end that turns an overrun into
// a fault rather than a silent write. Returns null when the system gives no memory.
void *mapSegment(std::size_t size)
{
    const std::size_t slack = size >= hugePageSize ? hugePageSize : 0;
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
#ifdef MAP_STACK
    flags |= MAP_STACK;
#endif
    void *const mapped = mmap(nullptr, size + slack, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto *base = static_cast<char *>(mapped);
    if (slack) {
        const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(base) % slack;
        const std::size_t head = misalignment ? slack - misalignment : 0;
        if (head)
            munmap(base, head);
        if (slack - head)
            munmap(base + head + size, slack - head);
        base += head;
#ifdef MADV_HUGEPAGE
        madvise(base, size, MADV_HUGEPAGE);
#endif
    }
    mprotect(base, pageSize(), PROT_NONE);
    return base;
}

#endif

} // namespace

StackRoom::StackRoom()
{
    const std::uintptr_t here = currentStackAddress();
    m_limit = here - std::min(here, std::uintptr_t(callerStackUse));
}

StackRoom::~StackRoom()
{
    for (int i = 0; i < m_mapped; ++i) {
#if defined(_WIN32)
        DeleteFiber(m_segments[i].base);
#else
        munmap(m_segments[i].base, m_segments[i].size);
#endif
    }
#if defined(_WIN32)
    if (m_convertedThread)
        ConvertFiberToThread();
#endif
}

StackRoom::Outcome StackRoom::runOnFreshStack(void (*call)(void *), void *work)
{
    if (m_depth == m_mapped) {
        if (m_mapped == maxSegments)
            return Outcome::OverBudget;
        std::size_t mappedBytes = 0;
        for (int i = 0; i < m_mapped; ++i)
            mappedBytes += m_segments[i].size;
        const std::size_t size = segmentSize(m_mapped);
        if (mappedBytes + size > freshStackBudget)
            return Outcome::OverBudget;
        Segment &segment = m_segments[m_mapped];
#if defined(_WIN32)
        if (!IsThreadAFiber()) {
            if (!ConvertThreadToFiber(nullptr))
                return Outcome::OutOfMemory;
            m_convertedThread = true;
        }
        segment.base =
            CreateFiberEx(64 * 1024, size, FIBER_FLAG_FLOAT_SWITCH, fiberEntry, &segment.pending);
        if (!segment.base)
            return Outcome::OutOfMemory;
#else
        void *const base = mapSegment(size);
        if (!base)
            return Outcome::OutOfMemory;
        segment.base = base;
#endif
        segment.size = size;
        ++m_mapped;
    }

    Segment &segment = m_segments[m_depth];
    const std::uintptr_t callerLimit = m_limit;
    Switch data{};
    data.call = call;
    data.work = work;
    data.limit = &m_limit;
    ++m_depth;
#if defined(_WIN32)
    data.callerFiber = currentFiber();
    segment.pending = &data;
    SwitchToFiber(segment.base);
#else
    data.freshLimit = reinterpret_cast<std::uintptr_t>(segment.base) + pageSize() + reserve;
#ifdef VANTREL_ADDRESS_SANITIZER
    void *fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, segment.base, segment.size);
#endif
#ifdef VANTREL_STACK_CALL
    // The top of the segment, aligned as a call expects.
    const std::uintptr_t top =
        (reinterpret_cast<std::uintptr_t>(segment.base) + segment.size) & ~std::uintptr_t(15);
    callOnStack(stackCallEntry, &data, reinterpret_cast<void *>(top));
#else
    getcontext(&data.fresh);
    data.fresh.uc_stack.ss_sp = segment.base;
    data.fresh.uc_stack.ss_size = segment.size;
    data.fresh.uc_link = nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(&data);
    makecontext(&data.fresh, reinterpret_cast<void (*)()>(contextEntry), 2, unsigned(address >> 32),
                unsigned(address & 0xffffffffu));
    swapcontext(&data.caller, &data.fresh);
#endif
#ifdef VANTREL_ADDRESS_SANITIZER
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
#endif
    --m_depth;
    m_limit = callerLimit;
    if (data.exception)
        std::rethrow_exception(data.exception);
    return Outcome::Ran;
}

} // namespace vantrel::internal
