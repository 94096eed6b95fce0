// Running test code on small stacks: a thread with a stack of a given size, and code run with
// most of the current stack already taken.
#pragma once

#include <QTest>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace vantrel::testsupport {

// The size of the calling thread's stack, or 0 where the system does not say.
inline quintptr stackSizeOfThisThread()
{
#ifdef Q_OS_WIN
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return high - low;
#else
    return 0;
#endif
}

// The stack left below the caller's frame, or 0 where the system does not say.
Q_NEVER_INLINE inline quintptr stackLeft()
{
#ifdef Q_OS_WIN
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    volatile char marker = 0;
    return reinterpret_cast<quintptr>(&marker) - low;
#else
    return 0;
#endif
}

// Takes stack until no more than the given number of bytes are left, then runs work; where the
// system does not say what is left, runs it at once.
template <typename Work> Q_NEVER_INLINE void withStackLeft(quintptr bytes, Work &work)
{
    volatile char taken[4096];
    taken[0] = 0;
    if (stackLeft() > bytes)
        withStackLeft(bytes, work);
    else
        work();
    taken[0] = taken[0] + 1;
}

// Takes stack down to the address below, then runs work. The frames are measured, not counted:
// the sanitizers make each of them larger than its array.
template <typename Work> Q_NEVER_INLINE void withStackTakenTo(quintptr below, Work &work)
{
    volatile char taken[4096];
    taken[0] = 0;
    if (quintptr(__builtin_frame_address(0)) > below + sizeof taken)
        withStackTakenTo(below, work);
    else
        work();
    taken[0] = taken[0] + 1;
}

// Takes the given number of bytes of stack, then runs work.
template <typename Work> Q_NEVER_INLINE void withStackTaken(int bytes, Work work)
{
    const quintptr here = quintptr(__builtin_frame_address(0));
    withStackTakenTo(here - quintptr(bytes), work);
}

// Runs work on a new thread with a stack of the given size and waits for it. On Windows a
// QThread's stack size is only what is committed at first, and the thread reserves at least the
// program's default, so the thread is made with the size as its reservation; Wine gives every
// thread at least 1 MiB even so, so the work starts only where no more than that size is left.
template <typename Work> void runOnThread(uint stackSize, Work work)
{
#ifdef Q_OS_WIN
    struct Start
    {
        Work &work;
        uint stackSize;
    } start{work, stackSize};
    const auto entry = [](void *argument) -> DWORD {
        Start &what = *static_cast<Start *>(argument);
        withStackLeft(what.stackSize, what.work);
        return 0;
    };
    HANDLE thread =
        CreateThread(nullptr, stackSize, entry, &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    QVERIFY(thread);
    QCOMPARE(WaitForSingleObject(thread, INFINITE), DWORD(WAIT_OBJECT_0));
    CloseHandle(thread);
#else
    QThread *thread = QThread::create(work);
    thread->setStackSize(stackSize);
    thread->start();
    QVERIFY(thread->wait());
    delete thread;
#endif
}

} // namespace vantrel::testsupport
