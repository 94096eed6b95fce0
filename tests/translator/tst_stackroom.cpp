// The stack room on its own, without Qt: a recursion that goes deep through StackRoom::run, and
// what must hold on its fresh stacks. A plain program, so that it also runs where only the
// standard library is at hand (cross-built, under an emulator): it prints one line per case and
// returns non-zero when one fails. An argument runs only the cases whose names contain it.

#include "stackroom.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <execinfo.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unwind.h>

using vantrel::internal::StackRoom;
// Where the switch has no frame description that unwinders follow, traces end cleanly at the
// first frame on a segment instead.
using vantrel::internal::stacksegment::unwindsAcross;

#if defined(__SANITIZE_ADDRESS__)
#define SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZED 1
#endif
#endif
#ifndef SANITIZED
#define SANITIZED 0
#endif

// The link wraps mmap and munmap (-Wl,--wrap), so that the cases can count the stack room's.
extern "C" void *__real_mmap(void *, size_t, int, int, int, off_t);
extern "C" int __real_munmap(void *, size_t);
static std::atomic<long> mmaps{0};
static std::atomic<long> munmaps{0};
// Not 0: mmap fails with this errno, as the system's would.
static std::atomic<int> mmapFailsWith{0};

extern "C" void *__wrap_mmap(void *address, size_t size, int protection, int flags, int fd,
                             off_t offset)
{
    if (const int error = mmapFailsWith) {
        errno = error;
        return MAP_FAILED;
    }
    ++mmaps;
    return __real_mmap(address, size, protection, flags, fd, offset);
}

extern "C" int __wrap_munmap(void *address, size_t size)
{
    ++munmaps;
    return __real_munmap(address, size);
}

namespace {

// AddressSanitizer's frames are several times larger and slower.
constexpr int deep = SANITIZED ? 30000 : 300000;

// The return address in the frame that called main: a trace that holds it went through main.
void *belowMain = nullptr;

// Goes levels deep, one StackRoom::run per level, and calls atBottom at the deepest. Returns the
// levels it went through, each counted on its own frame.
struct Descent
{
    int levels;
    std::function<void()> atBottom;
    StackRoom::Outcome refused = StackRoom::Outcome::Ran;
};

struct Counted
{
    static std::atomic<long> destroyed;
    ~Counted() { ++destroyed; }
};
std::atomic<long> Counted::destroyed{0};

// A signal each level raises from its own frame, the deepest of the level, when not 0.
int signalAtEachLevel = 0;

VANTREL_NOINLINE int descend(Descent &descent, StackRoom &room, int level)
{
    Counted counted;
    volatile char weight[200]; // a frame the size of a grammar rule's
    weight[level % sizeof weight] = 1;
    if (signalAtEachLevel)
        raise(signalAtEachLevel);
    if (level == descent.levels) {
        descent.atBottom();
        return 0;
    }
    int below = -1;
    const StackRoom::Outcome outcome = room.run([&] { below = descend(descent, room, level + 1); });
    if (outcome != StackRoom::Outcome::Ran)
        descent.refused = outcome;
    return below + weight[level % sizeof weight];
}

VANTREL_NOINLINE int descendFromHere(Descent &descent)
{
    StackRoom room;
    return descend(descent, room, 0);
}

int descendTo(
    int levels, std::function<void()> atBottom = [] {})
{
    Descent descent{levels, std::move(atBottom)};
    const int reached = descendFromHere(descent);
    return descent.refused == StackRoom::Outcome::Ran ? reached : -1;
}

bool traceReachesMain(void *const *trace, int size)
{
    for (int i = 0; i < size; ++i) {
        if (trace[i] == belowMain)
            return true;
    }
    return false;
}

_Unwind_Reason_Code findMain(_Unwind_Context *context, void *found)
{
    if (reinterpret_cast<void *>(_Unwind_GetIP(context)) == belowMain) {
        *static_cast<bool *>(found) = true;
        return _Unwind_Reason_Code(_URC_END_OF_STACK);
    }
    return _URC_NO_REASON;
}

// A sampling profiler: SIGPROF on an alternate stack, tracing with backtrace().
constexpr int sampleFrames = 1 << 16;
void *sample[sampleFrames];
std::atomic<int> samples{0}, samplesWithoutMain{0};

void takeSample(int)
{
    const int frames = backtrace(sample, sampleFrames);
    ++samples;
    if (frames < sampleFrames && !traceReachesMain(sample, frames))
        ++samplesWithoutMain;
}

// A handler without an alternate stack that takes 64 KiB of the stack it interrupts.
void useSignalRoom(int)
{
    volatile char room[StackRoom::signalRoom];
    for (std::size_t i = 0; i < sizeof room; i += 256)
        room[i] = char(i);
}

std::string fails(bool failed, const std::string &what)
{
    return failed ? what : std::string();
}

std::string number(long n)
{
    return std::to_string(n);
}

// Each case returns what went wrong, or nothing.
struct Case
{
    const char *name;
    std::function<std::string()> run;
};

const Case cases[] = {
    {"every level runs, hundreds of thousands deep",
     [] {
         const int reached = descendTo(deep);
         return fails(reached != deep, "reached " + number(reached) + " of " + number(deep));
     }},
    {"an exception thrown at the bottom is caught at the top",
     [] {
         try {
             descendTo(deep, [] { throw std::runtime_error("from the bottom"); });
         } catch (const std::runtime_error &error) {
             return fails(std::strcmp(error.what(), "from the bottom") != 0, error.what());
         }
         return std::string("nothing was caught");
     }},
    {"the room serves again after an exception",
     [] {
         try {
             descendTo(deep / 10, [] { throw 1; });
         } catch (int) {
         }
         const int reached = descendTo(deep / 10);
         return fails(reached != deep / 10, "reached " + number(reached));
     }},
    {"_Unwind_Backtrace at the bottom reaches main (or ends on the segment)",
     [] {
         bool found = false;
         descendTo(deep, [&] { _Unwind_Backtrace(findMain, &found); });
         return fails(found != unwindsAcross, found ? "main found" : "main not found");
     }},
    {"backtrace() at the bottom reaches main (or ends on the segment)",
     [] {
         std::vector<void *> trace(1 << 20);
         int frames = 0;
         descendTo(3000, [&] { frames = backtrace(trace.data(), int(trace.size())); });
         return fails(traceReachesMain(trace.data(), frames) != unwindsAcross,
                      "a trace of " + number(frames) + " frames");
     }},
    {"a profiler's samples on an alternate stack reach main (or end on the segment)",
     [] {
         std::vector<char> alternate(256 * 1024);
         stack_t stack{};
         stack.ss_sp = alternate.data();
         stack.ss_size = alternate.size();
         struct sigaction action
         {
         };
         action.sa_handler = takeSample;
         action.sa_flags = SA_ONSTACK | SA_RESTART;
         sigaltstack(&stack, nullptr);
         sigaction(SIGPROF, &action, nullptr);
         samples = 0;
         samplesWithoutMain = 0;
         // One sample on the way down at every level that raises one.
         descendTo(3000, [] {
             for (int i = 0; i < 20; ++i)
                 raise(SIGPROF);
         });
         const int taken = samples;
         descendTo(deep, [] { raise(SIGPROF); }); // deeper than a trace holds: survival
         signal(SIGPROF, SIG_DFL);
         stack.ss_flags = SS_DISABLE;
         sigaltstack(&stack, nullptr);
         return fails(taken < 20 || samplesWithoutMain != (unwindsAcross ? 0 : taken),
                      number(samplesWithoutMain) + " of " + number(taken) + " without main");
     }},
    {"a handler without an alternate stack has 64 KiB at every level",
     [] {
         struct sigaction action
         {
         };
         action.sa_handler = useSignalRoom;
         sigaction(SIGUSR1, &action, nullptr);
         const int levels = SANITIZED ? 2000 : 20000; // a few segments
         signalAtEachLevel = SIGUSR1;
         const int reached = descendTo(levels);
         signalAtEachLevel = 0;
         signal(SIGUSR1, SIG_DFL);
         return fails(reached != levels, "reached " + number(reached));
     }},
    {"a deferred cancellation passes every switch and runs every cleanup",
     [] {
         Counted::destroyed = 0;
         pthread_t thread;
         pthread_create(
             &thread, nullptr,
             [](void *) -> void * {
                 descendTo(deep / 3, [] {
                     pthread_cancel(pthread_self());
                     pthread_testcancel();
                 });
                 return nullptr;
             },
             nullptr);
         void *result = nullptr;
         pthread_join(thread, &result);
         // Beyond the portable switch, the cleanups on the caller's side are skipped.
         const long cleaned = unwindsAcross ? deep / 3 + 1 : Counted::destroyed.load();
         return fails(result != PTHREAD_CANCELED || Counted::destroyed != cleaned ||
                          Counted::destroyed < 1,
                      "ended with " + number(Counted::destroyed) + " frames cleaned up");
     }},
    {"a system without memory for a segment: out of memory; one that maps no stacks: too deep",
     [] {
         // On threads of their own, which have kept no segments: each needs one mapped.
         struct Refusal
         {
             int error;
             StackRoom::Outcome expected;
             StackRoom::Outcome outcome = StackRoom::Outcome::Ran;
         };
         Refusal refusals[] = {
             {ENOMEM, StackRoom::Outcome::OutOfMemory},
             {EAGAIN, StackRoom::Outcome::OutOfMemory},
             {EPERM, StackRoom::Outcome::OverBudget},
             {ENODEV, StackRoom::Outcome::OverBudget},
         };
         std::string failures;
         for (Refusal &refusal : refusals) {
             pthread_t thread;
             pthread_create(
                 &thread, nullptr,
                 [](void *parameter) -> void * {
                     auto &r = *static_cast<Refusal *>(parameter);
                     mmapFailsWith = r.error;
                     Descent descent{500, [] {}};
                     descendFromHere(descent);
                     mmapFailsWith = 0;
                     r.outcome = descent.refused;
                     return nullptr;
                 },
                 &refusal);
             pthread_join(thread, nullptr);
             if (refusal.outcome != refusal.expected)
                 failures += "errno " + number(refusal.error) + " gave outcome " +
                             number(long(refusal.outcome)) + "; ";
         }
         return failures;
     }},
    {"a thread's second descent maps nothing, and its end unmaps what it kept",
     [] {
         long first = -1, second = -1, unmappedBefore = 0;
         pthread_t thread;
         struct Counts
         {
             long *first, *second, *unmappedBefore;
         } counts{&first, &second, &unmappedBefore};
         pthread_create(
             &thread, nullptr,
             [](void *parameter) -> void * {
                 auto &c = *static_cast<Counts *>(parameter);
                 const long before = mmaps;
                 descendTo(500);
                 *c.first = mmaps - before;
                 descendTo(500);
                 *c.second = mmaps - before - *c.first;
                 *c.unmappedBefore = munmaps;
                 return nullptr;
             },
             &counts);
         pthread_join(thread, nullptr);
         return fails(first < 1 || second != 0 || munmaps - unmappedBefore < first,
                      "mapped " + number(first) + " and then " + number(second) + ", unmapped " +
                          number(munmaps - unmappedBefore));
     }},
    {"a thread keeps its first keptSegments segments for its next descent, and no others",
     [] {
         // Deep enough for more segments than are kept: 3.75 MiB at a few hundred bytes a level.
         constexpr int levels = SANITIZED ? 20000 : 60000;
         long first = -1, second = -1;
         std::thread([&] {
             long before = mmaps;
             descendTo(levels);
             first = mmaps - before;
             before = mmaps;
             descendTo(levels);
             second = mmaps - before;
         }).join();
         return fails(first <= StackRoom::keptSegments || second != first - StackRoom::keptSegments,
                      "mapped " + number(first) + " and then " + number(second));
     }},
};

} // namespace

int main(int argc, char *argv[])
{
    void *trace[2];
    // Also loads the unwinder, which a signal handler must not be the first to do.
    if (backtrace(trace, 2) != 2)
        return 2;
    belowMain = __builtin_return_address(0);
    int failed = 0;
    for (const Case &c : cases) {
        if (argc > 1 && !std::strstr(c.name, argv[1]))
            continue;
        const std::string failure = c.run();
        std::printf("%s: %s%s\n", failure.empty() ? "PASS" : "FAIL", c.name,
                    failure.empty() ? "" : (" (" + failure + ")").c_str());
        std::fflush(stdout);
        failed += !failure.empty();
    }
    return failed ? 1 : 0;
}
