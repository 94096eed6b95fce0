// A process that translates deep input in the situations a library meets in other people's
// programs: at exit, from an atexit handler or a static destructor, while another thread ends
// the process. tst_deepinput runs it, under resource limits where a row asks for them, and
// reads its one line of output:
//
//   deepinput_probe translate LEVELS       the translation's outcome
//   deepinput_probe atexit LEVELS          the same, from an atexit handler
//   deepinput_probe static LEVELS          the same, from a static object's destructor
//   deepinput_probe exit-while-deep LEVELS exit() while another thread translates; prints
//                                          "exited" from an atexit handler
//   deepinput_probe no-memory-when-deep LEVELS
//                                          a long sum LEVELS deep, with every large allocation
//                                          made on a fresh stack failing
//   deepinput_probe profiled LEVELS        translations while a sampling profiler takes
//                                          backtrace()s from SIGPROF on an alternate stack;
//                                          "translated" only if every whole trace reached main
//                                          (unless the switch ends traces on the segment) and
//                                          some were taken deep
//   deepinput_probe signal-room LEVELS     a translation while SIGPROF, without an alternate
//                                          stack, runs a handler that uses 64 KiB of stack
//   deepinput_probe signal-when-deep LEVELS
//                                          a long sum LEVELS deep, with SIGUSR1 raised (and
//                                          ignored) from the first allocation on a fresh stack:
//                                          where a debugger stops
//
// An outcome is "translated" (the exact expected postfix), "nested too deeply", "out of memory",
// or "wrong" for any other answer.

#include "stacksegment.h"
#include <vantrel/translateinfix.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <execinfo.h>
#include <sys/time.h>
#define PROBE_SIGNALS 1
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PROBE_OWN_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PROBE_OWN_ALLOCATOR 0
#endif
#endif
#if !defined(PROBE_OWN_ALLOCATOR) && defined(__GLIBC__)
#define PROBE_OWN_ALLOCATOR 1
#endif

#if PROBE_OWN_ALLOCATOR
// Large allocations fail, once armed, wherever the frame is far from main's: that is, on a stack
// the translator mapped for deep input. glibc lets a program replace malloc for every library.
extern "C" void *__libc_malloc(size_t size);
extern "C" void *__libc_realloc(void *pointer, size_t size);
static bool failOnFreshStacks = false;
static std::uintptr_t mainFrame = 0;
// What an allocation on a fresh stack does in this thread, once armed.
enum class WhenDeep { Nothing, Signal };
static thread_local WhenDeep whenDeep = WhenDeep::Nothing;
static thread_local std::uintptr_t threadFrame = 0;

static bool onFreshStack(std::uintptr_t start)
{
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return frame > start || start - frame > 16 * 1024 * 1024;
}

static bool refused(size_t size)
{
    if (!failOnFreshStacks || size < 64 * 1024)
        return false;
    return onFreshStack(mainFrame);
}

static void actWhenDeep()
{
    if (whenDeep == WhenDeep::Signal && onFreshStack(threadFrame)) {
        whenDeep = WhenDeep::Nothing;
        raise(SIGUSR1);
    }
}

extern "C" void *malloc(size_t size)
{
    actWhenDeep();
    return refused(size) ? nullptr : __libc_malloc(size);
}

extern "C" void *realloc(void *pointer, size_t size)
{
    actWhenDeep();
    return refused(size) ? nullptr : __libc_realloc(pointer, size);
}
#endif

#if !PROBE_OWN_ALLOCATOR && defined(__SANITIZE_ADDRESS__)
// exit() with another thread in the middle of a translation leaves that translation's memory in
// use, which the leak checker would report at exit.
extern "C" const char *__lsan_default_options()
{
    return "detect_leaks=0";
}
#endif

namespace {

int levels = 0;

QString deepInput(int depth, const QString &inside = "1+2")
{
    return QString("(").repeated(depth) + inside + QString(")").repeated(depth);
}

const char *outcome(const QString &input, const QString &expected)
{
    const InfixTranslation result = translateInfixDetailed(input);
    if (!expected.isEmpty() && result.postfix == expected)
        return "translated";
    if (result.nestedTooDeeply && !result.outOfMemory && result.postfix.isEmpty())
        return "nested too deeply";
    if (result.outOfMemory && !result.nestedTooDeeply && result.postfix.isEmpty())
        return "out of memory";
    return "wrong";
}

void report()
{
    std::printf("%s\n", outcome(deepInput(levels), " 1 2 +"));
    std::fflush(stdout);
}

struct TranslatesWhenDestroyed
{
    bool armed = false;
    ~TranslatesWhenDestroyed()
    {
        if (armed)
            report();
    }
};

TranslatesWhenDestroyed atStaticDestruction;

#if PROBE_OWN_ALLOCATOR
// A sum long enough that its output grows while it is written, deep on a fresh stack.
QString deepSum()
{
    return deepInput(levels, QString("log(1)+").repeated(100000) + "1");
}
#endif

#if PROBE_SIGNALS
// The return address in the frame that called main: a trace that holds it went through main.
void *belowMain = nullptr;
// Whole traces of a few thousand levels; deeper, the handler must stay short of the sampling
// interval, or the program would do nothing but take samples.
int sampleFrames = 1 << 16;
void *sample[1 << 16];
std::atomic<int> samples{0}, deepSamples{0}, samplesWithoutMain{0};

void takeSample(int)
{
    const int frames = backtrace(sample, sampleFrames);
    ++samples;
    if (frames >= std::min(levels, sampleFrames))
        ++deepSamples;
    if (frames == sampleFrames)
        return; // the trace did not hold the whole stack
    for (int i = 0; i < frames; ++i) {
        if (sample[i] == belowMain)
            return;
    }
    ++samplesWithoutMain;
}

void useSixtyFourKiB(int)
{
    volatile char room[64 * 1024];
    for (std::size_t i = 0; i < sizeof room; i += 256)
        room[i] = char(i);
}

void profile(int signal, void (*handler)(int), bool alternateStack, int microseconds)
{
    static std::vector<char> alternate(256 * 1024);
    if (alternateStack) {
        stack_t stack{};
        stack.ss_sp = alternate.data();
        stack.ss_size = alternate.size();
        sigaltstack(&stack, nullptr);
    }
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART | (alternateStack ? SA_ONSTACK : 0);
    sigaction(signal, &action, nullptr);
    itimerval timer{};
    timer.it_interval.tv_usec = microseconds;
    timer.it_value.tv_usec = microseconds;
    setitimer(ITIMER_PROF, &timer, nullptr);
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    const char *const mode = argv[1];
    levels = std::atoi(argv[2]);
    if (std::strcmp(mode, "translate") == 0) {
        report();
    } else if (std::strcmp(mode, "atexit") == 0) {
        std::atexit(report);
    } else if (std::strcmp(mode, "static") == 0) {
        atStaticDestruction.armed = true;
    } else if (std::strcmp(mode, "exit-while-deep") == 0) {
        std::atexit([] {
            std::printf("exited\n");
            std::fflush(stdout);
        });
        std::thread([] {
            for (;;)
                translateInfix(deepInput(levels));
        }).detach();
        // Long enough for the other thread to be deep in its first translation.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::exit(0);
    } else if (std::strcmp(mode, "no-memory-when-deep") == 0) {
#if PROBE_OWN_ALLOCATOR
        // The output grows while the sum is written, which is on a fresh stack.
        const QString sum = QString("log(1)+").repeated(100000) + "1";
        mainFrame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        failOnFreshStacks = true;
        std::printf("%s\n", outcome(deepInput(levels, sum), QString()));
        failOnFreshStacks = false;
#else
        std::printf("no allocator of its own\n");
#endif
#if PROBE_SIGNALS
    } else if (std::strcmp(mode, "profiled") == 0) {
        void *trace[2];
        // Also loads the unwinder, which a signal handler must not be the first to do.
        if (backtrace(trace, 2) != 2)
            return 2;
        belowMain = __builtin_return_address(0);
        const QString input = deepInput(levels);
        if (levels > 10000)
            sampleFrames = 1 << 12;
        profile(SIGPROF, takeSample, true, levels > 10000 ? 20000 : 500);
        bool right = true;
        const auto start = std::chrono::steady_clock::now();
        while (deepSamples < 10 &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            right = right && translateInfix(input) == " 1 2 +";
        profile(SIGPROF, SIG_IGN, false, 0);
        std::printf("%s\n",
                    !right ? "wrong"
                    : samplesWithoutMain > 0 && vantrel::internal::stacksegment::unwindsAcross
                        ? "a trace without main"
                    : deepSamples < 10 ? "too few traces deep"
                                       : "translated");
    } else if (std::strcmp(mode, "signal-room") == 0) {
        const QString input = deepInput(levels);
        profile(SIGPROF, useSixtyFourKiB, false, 100);
        const char *const result = outcome(input, " 1 2 +");
        profile(SIGPROF, SIG_IGN, false, 0);
        std::printf("%s\n", result);
#endif
#if PROBE_OWN_ALLOCATOR
    } else if (std::strcmp(mode, "signal-when-deep") == 0) {
        signal(SIGUSR1, [](int) {});
        const QString input = deepSum();
        threadFrame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        whenDeep = WhenDeep::Signal;
        std::printf("%s\n", translateInfix(input).isEmpty() ? "wrong" : "translated");
        whenDeep = WhenDeep::Nothing;
#endif
    } else {
        return 2;
    }
    return 0;
}
