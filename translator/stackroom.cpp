#include "stackroom.h"

#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <vector>

#if defined(__linux__) || defined(__APPLE__)
#include <pthread.h>
#include <sys/mman.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace {

// The stack that must stay free below a check, for whatever runs before the next one: the
// rules between two nested constructs, and the allocator they may call. AddressSanitizer's
// frames are several times larger.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uintptr_t stackReserve = 256 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::uintptr_t stackReserve = 256 * 1024;
#else
constexpr std::uintptr_t stackReserve = 32 * 1024;
#endif
#else
constexpr std::uintptr_t stackReserve = 32 * 1024;
#endif

// Where the system cannot say where a thread's stack ends, this much below the first check is
// assumed to be free on the caller's thread, and this much of a fresh stack to be taken before
// the work starts (the thread's own data and the frames that start it).
constexpr std::uintptr_t assumedCallerStack = 64 * 1024;
constexpr std::uintptr_t assumedThreadOverhead = 64 * 1024;

// How many stack threads are kept for reuse while no translation needs them: 512 MiB of address
// space, of which only the pages once used take memory. Touching fresh pages costs more than the
// translation itself, so a million nested parentheses translate twice as fast again with these
// kept.
constexpr size_t maxIdleStackThreads = 8;

// The lowest address of the calling thread's stack, or 0 where the system does not tell.
std::uintptr_t queryStackLowEnd()
{
#if defined(__linux__)
    std::uintptr_t low = 0;
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void *address = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attributes, &address, &size) == 0)
            low = reinterpret_cast<std::uintptr_t>(address);
        pthread_attr_destroy(&attributes);
    }
    return low;
#elif defined(__APPLE__)
    return reinterpret_cast<std::uintptr_t>(pthread_get_stackaddr_np(pthread_self())) -
           pthread_get_stacksize_np(pthread_self());
#elif defined(_WIN32)
    ULONG_PTR low = 0, high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return low;
#else
    return 0;
#endif
}

// A thread with a fresh stack that runs the work handed to it, then waits for more. Threads are
// kept for later translations, so that a stack is mapped and its pages touched once rather than
// on every deep input: touching new pages is most of what deep nesting costs.
class StackThread : public QThread
{
public:
    StackThread() { setStackSize(uint(StackRoom::freshStackSize)); }

    // Runs work on this thread and returns when it is done.
    void runWork(const std::function<void()> &work)
    {
        m_work = &work;
        m_workReady.release();
        m_workDone.acquire();
    }

    void finish()
    {
        m_work = nullptr;
        m_workReady.release();
        wait();
    }

private:
    void run() override
    {
#if defined(__linux__)
        // Deep recursion walks the whole stack; large pages spare it most address translations.
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            void *address = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attributes, &address, &size) == 0)
                madvise(address, size, MADV_HUGEPAGE);
            pthread_attr_destroy(&attributes);
        }
#endif
        for (;;) {
            m_workReady.acquire();
            if (!m_work)
                return;
            (*m_work)();
            m_workDone.release();
        }
    }

    const std::function<void()> *m_work = nullptr;
    QSemaphore m_workReady;
    QSemaphore m_workDone;
};

// The stack threads not in use by any translation.
class IdleStackThreads
{
public:
    ~IdleStackThreads()
    {
        for (StackThread *thread : m_threads)
            end(thread);
    }

    // A running thread, or null when none can be started.
    StackThread *take()
    {
        {
            QMutexLocker locker(&m_mutex);
            if (!m_threads.empty()) {
                StackThread *const thread = m_threads.back();
                m_threads.pop_back();
                return thread;
            }
        }
        auto *const thread = new StackThread;
        thread->start();
        if (!thread->isRunning()) {
            delete thread;
            return nullptr;
        }
        return thread;
    }

    void giveBack(StackThread *thread)
    {
        {
            QMutexLocker locker(&m_mutex);
            if (m_threads.size() < maxIdleStackThreads) {
                m_threads.push_back(thread);
                return;
            }
        }
        end(thread);
    }

private:
    static void end(StackThread *thread)
    {
        thread->finish();
        delete thread;
    }

    QMutex m_mutex;
    std::vector<StackThread *> m_threads;
};

} // namespace

// The lowest frame address this thread may reach with the reserve still free. Finding the main
// thread's stack reads the process's memory map, so each thread asks once.
std::uintptr_t StackRoom::limitOfThisThread(std::uintptr_t assumedFree)
{
    thread_local const std::uintptr_t lowEnd = queryStackLowEnd();
    const std::uintptr_t here = currentStackAddress();
    const std::uintptr_t low = lowEnd != 0 ? lowEnd : here - std::min(here, assumedFree);
    return low + stackReserve;
}

StackRoom::StackRoom() : m_limit(limitOfThisThread(assumedCallerStack)) {}

bool StackRoom::runOnFreshStack(const std::function<void()> &work)
{
    static IdleStackThreads idleThreads;
    if (m_freshStacks == maxFreshStacks)
        return false;
    StackThread *const thread = idleThreads.take();
    if (!thread)
        return false;
    ++m_freshStacks;
    const std::uintptr_t callerLimit = m_limit;
    thread->runWork([&] {
        m_limit = limitOfThisThread(freshStackSize - assumedThreadOverhead);
        work();
    });
    m_limit = callerLimit;
    --m_freshStacks;
    idleThreads.giveBack(thread);
    return true;
}
