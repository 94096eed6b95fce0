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
//
// An outcome is "translated" (the exact expected postfix), "nested too deeply", "out of memory",
// or "wrong" for any other answer.

#include "translateinfix.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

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

static bool refused(size_t size)
{
    if (!failOnFreshStacks || size < 64 * 1024)
        return false;
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return frame > mainFrame || mainFrame - frame > 16 * 1024 * 1024;
}

extern "C" void *malloc(size_t size)
{
    return refused(size) ? nullptr : __libc_malloc(size);
}

extern "C" void *realloc(void *pointer, size_t size)
{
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
    } else {
        return 2;
    }
    return 0;
}
