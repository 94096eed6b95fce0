/*
 * Forks one child per input, has it translate that input once, and prints the heap peak and
 * resident growth it sends back. measure sets heapPeak down to the current heapInUse just before
 * the call and subtracts that level afterwards, so memory already in use, such as the inputs, is
 * not charged to the translation. A child of its own also keeps one family's translation from
 * changing the heap that the next one starts with. The parent builds the inputs, receives Figures
 * through a pipe and applies the bounds.
 */
#include "benchinputs.h"
#include "countingmalloc.h"
#include "harness.h"
#include <vantrel/translateinfix.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reports the peak heap of one translation per input byte for the 1 MB input of every family.
//
// The program counts the heap itself (countingmalloc.h), which needs glibc. Each input is
// translated in a child process of its own, which also reports how far the resident set grew
// during the call. The bound and the exit status mean what harness.h says.

namespace {

// A field of /proc/self/status in kilobytes, or -1.
long long statusKilobytes(const char *field)
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        // The colon test demands the whole field name, not just a prefix. From "VmRSS:   5120 kB"
        // atoll skips the blanks and stops at the unit, giving 5120.
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::atoll(line + length + 1);
            break;
        }
    }
    std::fclose(status);
    return value;
}

// Lets VmHWM start again from the current resident set.
bool resetPeakResidentSet()
{
    std::FILE *clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear)
        return false;
    const bool written = std::fputs("5", clear) >= 0;
    // The buffered text may reach the kernel only in fclose, so its result counts as much as that
    // of fputs.
    return std::fclose(clear) == 0 && written;
}

// Travels through the pipe as raw bytes, so it must hold plain values only, no pointers or
// strings.
struct Figures
{
    long long heapPeak = 0;
    long long residentGrowth = -1;
    bool accepted = false;
};

Figures measure(const QString &input)
{
    Figures figures;
    const long long residentBefore = statusKilobytes("VmRSS");
    const bool peakReset = resetPeakResidentSet();
    // Read after the two /proc helpers have closed their files, so that their stdio buffers are
    // not part of the baseline.
    const long long baseline = heapInUse.load();
    heapPeak.store(baseline);
    {
        const QString postfix = translateInfix(input);
        figures.accepted = !postfix.isEmpty();
    }
    figures.heapPeak = heapPeak.load() - baseline;
    const long long residentPeak = statusKilobytes("VmHWM");
    // A peak of 28672 kB after a start at 20480 kB gives 8192 * 1024 = 8388608 bytes. Without the
    // reset, the peak could date from before the call.
    if (peakReset && residentBefore >= 0 && residentPeak >= 0)
        figures.residentGrowth = (residentPeak - residentBefore) * 1024;
    return figures;
}

} // namespace

int main()
{
    const std::vector<bench::Input> inputs = bench::megabyteInputs();
    std::printf("Peak heap of one translateInfix call (blocks in use, by usable size), and the "
                "growth of the resident set during it\n");
    bench::Bounds bounds("vantrel_bench_memory");
    const bench::Table table({{"family", -26},
                              {"input bytes", 11},
                              {"peak bytes", 12},
                              {"heap/B", 10},
                              {"resident bytes", 14},
                              {"rss/B", 10}});
    table.printHeader();
    bool allMeasured = true;
    for (const bench::Input &input : inputs) {
        // fork copies unflushed stdio output into the child; emptying the buffer first rules out
        // printing it twice.
        std::fflush(stdout);
        int channel[2];
        if (pipe(channel) != 0) {
            std::perror("pipe");
            return bench::exitNotMeasured;
        }
        const pid_t child = fork();
        if (child < 0) {
            std::perror("fork");
            return bench::exitNotMeasured;
        }
        if (child == 0) {
            close(channel[0]);
            const Figures figures = measure(input.text);
            const bool written = write(channel[1], &figures, sizeof figures) == sizeof figures;
            _exit(written ? 0 : 1);
        }
        // While the parent held this end open, read would wait forever for a child that died
        // without writing.
        close(channel[1]);
        Figures figures;
        const bool received = read(channel[0], &figures, sizeof figures) == sizeof figures;
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string family = input.family.toStdString();
        if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            table.printRow({family, "measurement failed"});
            bounds.missed();
            allMeasured = false;
            continue;
        }
        // A refusal misses the bound but was still measured, so allMeasured stays true.
        if (!figures.accepted) {
            table.printRow({family, "the translator refuses this input"});
            bounds.missed();
            continue;
        }
        const double bytes = double(input.text.size());
        const bool grown = figures.residentGrowth >= 0;
        table.printRow({family, std::to_string(input.text.size()), std::to_string(figures.heapPeak),
                        bounds.cell("heap/B", family, double(figures.heapPeak) / bytes, 1),
                        grown ? std::to_string(figures.residentGrowth) : "-",
                        bench::cell(grown ? double(figures.residentGrowth) / bytes : -1, 1)});
    }
    std::printf("\n");
    bounds.printBounds("on the 1 MB inputs");
    bounds.printVerdict();
    return allMeasured ? bench::exitMeasured : bench::exitNotMeasured;
}
