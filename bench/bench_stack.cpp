// Measures the stack each nested form of the shared table costs per level, through the Qt layer
// (UTF-16) and through the C interface (UTF-8, read as bytes): deep input runs on stack segments
// that the translator maps, and the pages they touched are counted when it unmaps them.
// Linux only (mincore, and a munmap of the program's own that the translator's calls reach). It has
// no bounds; its exit status means what harness.h says.
#include "harness.h"
#include "nestings.h"
#include <vantrel/translateinfix.h>
#include <vantrel/vantrel.h>

#include <QString>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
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

Run measureUtf8(const std::string &input)
{
    touchedBeforeUnmap = 0;
    Run run;
    vantrel_translation result;
    run.accepted = vantrel_translate(input.data(), input.size(), &result) == VANTREL_OK;
    vantrel_translation_free(&result);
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
    const bench::Table table(
        {{"form", -36}, {"stack B/level", 14}, {"UTF-8 B/level", 14}, {"", -1}});
    table.printHeader();
    for (const nestings::Nesting &form : nestings::forms) {
        const std::string smallInput = form.input(levels), largeInput = form.input(2 * levels);
        const Run small = measure(QString::fromStdString(smallInput));
        const Run large = measure(QString::fromStdString(largeInput));
        const Run smallUtf8 = measureUtf8(smallInput), largeUtf8 = measureUtf8(largeInput);
        const bool accepted =
            small.accepted && large.accepted && smallUtf8.accepted && largeUtf8.accepted;
        table.printRow({form.name, bench::cell(double(large.touched - small.touched) / levels, 0),
                        bench::cell(double(largeUtf8.touched - smallUtf8.touched) / levels, 0),
                        accepted ? "" : " (refused)"});
    }
    return bench::exitMeasured;
}
