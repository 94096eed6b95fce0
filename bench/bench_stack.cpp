// Measures the stack each nested form costs per level: the translator runs on a thread whose
// stack is a large mapping of untouched pages, and the pages it touched are counted afterwards.
// Linux only (mincore). It has no bounds; its exit status means what harness.h says.
#include "harness.h"
#include "translateinfix.h"

#include <QString>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Form
{
    const char *name;
    QString opening, innermost, closing, prefix, suffix;

    QString input(int levels) const
    {
        return prefix + opening.repeated(levels) + innermost + closing.repeated(levels) + suffix;
    }
};

const Form forms[] = {
    {"parentheses (", "(", "1", ")", "", ""},
    {"negated parentheses -(", "-(", "1", ")", "", ""},
    {"calls sqrt(", "sqrt(", "1", ")", "", ""},
    {"min(1, chains", "min(1,", "1", ")", "", ""},
    {"parenthesised conditions", "(", "a<b", ")", "if(", ")then(1)else(0)"},
    {"negated conditions !(", "!(", "a<b", ")", "if(", ")then(1)else(0)"},
    {"Horner a+x*(", "a+x*(", "a", ")", "", ""},
    {"piecewise if(x<k)then(k*x)else(", "if(x<1)then(1*x)else(", "x", ")", "", ""},
};

constexpr size_t stackSize = size_t(2) << 30;

struct Run
{
    QString input;
    size_t touched = 0;
    bool accepted = false;
};

void *translateOnThread(void *argument)
{
    Run &run = *static_cast<Run *>(argument);
    run.accepted = !translateInfix(run.input).isEmpty();
    return nullptr;
}

// The bytes of stack a translation touched.
Run measure(const QString &input)
{
    Run run{input};
    void *stack = mmap(nullptr, stackSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, stackSize);
    pthread_t thread;
    pthread_create(&thread, &attributes, translateOnThread, &run);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident(stackSize / page);
    mincore(stack, stackSize, resident.data());
    for (unsigned char r : resident)
        run.touched += (r & 1) ? page : 0;
    munmap(stack, stackSize);
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    int levels = 100000;
    if (argc > 2 || (argc == 2 && (levels = std::atoi(argv[1])) <= 0)) {
        std::fputs("usage: vantrel_bench_stack [LEVELS]\n", stderr);
        return bench::exitUsage;
    }
    const bench::Table table({{"form", -36}, {"stack B/level", 14}, {"", -1}});
    table.printHeader();
    for (const Form &form : forms) {
        const Run small = measure(form.input(levels));
        const Run large = measure(form.input(2 * levels));
        table.printRow({form.name, bench::cell(double(large.touched - small.touched) / levels, 0),
                        small.accepted && large.accepted ? "" : " (refused)"});
    }
    return bench::exitMeasured;
}
