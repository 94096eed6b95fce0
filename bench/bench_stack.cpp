// Measures the stack each nested form of the shared table costs per level: deep input runs on stack
// segments that the translator maps, and the pages they touched are counted when it unmaps them.
// Linux only (mincore, and a munmap of the program's own that the translator's calls reach). It has
// no bounds; its exit status means what harness.h says.
#include "harness.h"
#include "nestings.h"
#include <vantrel/translateinfix.h>

#include <QString>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Run
{
    size_t touched = 0;
    bool accepted = false;
};

// The stack segments of the running translation: the translator unmaps them before it returns,
// through the munmap below, which first counts the pages they had touched.
size_t touchedBeforeUnmap = 0;

// The bytes of fresh stack a translation touched.
Run measure(const QString &input)
{
    touchedBeforeUnmap = 0;
    Run run;
    run.accepted = !translateInfix(input).isEmpty();
    run.touched = touchedBeforeUnmap;
    return run;
}

} // namespace

// The translator's own calls of munmap reach this definition; the C library's internal ones do
// not, so only stack segments are counted.
extern "C" int munmap(void *address, size_t length)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((length + page - 1) / page);
    if (mincore(address, length, resident.data()) == 0) {
        for (unsigned char r : resident)
            touchedBeforeUnmap += (r & 1) ? page : 0;
    }
    return int(syscall(SYS_munmap, address, length));
}

int main(int argc, char *argv[])
{
    int levels = 100000;
    if (argc > 2 || (argc == 2 && (levels = std::atoi(argv[1])) <= 0)) {
        std::fputs("usage: vantrel_bench_stack [LEVELS]\n", stderr);
        return bench::exitUsage;
    }
    const bench::Table table({{"form", -36}, {"stack B/level", 14}, {"", -1}});
    table.printHeader();
    for (const nestings::Nesting &form : nestings::forms) {
        const Run small = measure(QString::fromStdString(form.input(levels)));
        const Run large = measure(QString::fromStdString(form.input(2 * levels)));
        table.printRow({form.name, bench::cell(double(large.touched - small.touched) / levels, 0),
                        small.accepted && large.accepted ? "" : " (refused)"});
    }
    return bench::exitMeasured;
}
