// Measures vantrel_translate, the C interface on UTF-8, in this process at 1 KB, 64 KB and 1 MB
// on five families, with the minor page faults each call takes beside its time: a call that maps
// and faults in its working memory afresh every time pays for it on every call, however warm the
// process. Beside them, the reference translator (one pass, arithmetic alone) on the families it
// reads. Times are the calling thread's CPU time, so that other work on the machine counts as
// little as it can; each figure is the median of the rounds, each round translating about 1 MB in
// calls of one size, after warm-up calls. The bounds and the exit status mean what harness.h says.
//
//     vantrel_bench_c [--rounds N] [family...]
#include "benchinputs.h"
#include "harness.h"
#include "referencetranslator.h"
#include <vantrel/vantrel.h>

#include <QString>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each family repeats a piece up to about the size and closes it with a tail; the first two are
// benchinputs.h's arithmetic and flat chain.
struct Family
{
    const char *name;
    const char *piece;
    const char *tail;
    bool arithmeticOnly; // the reference translator reads it
};

const Family families[] = {
    {"arithmetic", "(x1+2.5*sqrt(y2))/max(a,3)-b^2+", "1", true},
    {"flat_chain", "1+", "1", true},
    {"parenthesised_groups", "(a+1)*(b-2)/(c3+4.5)+", "1", true},
    {"calls", "sqrt(x)+min(a,2)*ln(y1)-abs(z)+", "1", true},
    // A conditional followed by an operator needs its own parentheses.
    {"conditionals", "(if(x<1)then(2)else(y))+", "1", false},
};

struct Size
{
    const char *name;
    int bytes;
};

const Size sizes[] = {
    {"1KB", bench::kilobyte}, {"64KB", 64 * bench::kilobyte}, {"1MB", bench::megabyte}};

// Built in one allocation that is never given back, so that it leaves malloc's thresholds as a
// program that only translates would have them.
std::string input(const Family &family, int bytes)
{
    const std::size_t piece = std::strlen(family.piece), tail = std::strlen(family.tail);
    const std::size_t count = std::max<std::size_t>(1, (std::size_t(bytes) - tail) / piece);
    std::string text;
    text.reserve(count * piece + tail);
    for (std::size_t i = 0; i < count; ++i)
        text += family.piece;
    return text += family.tail;
}

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct Round
{
    double nsPerByte = -1; // negative when the translator refused the input
    double faultsPerCall = -1;
};

// Calls enough to translate about a megabyte, and what they cost.
template <typename Call> Round measure(std::size_t bytes, Call call)
{
    const std::size_t calls = std::max<std::size_t>(1, bench::megabyte / bytes);
    const long faultsBefore = minorFaults();
    const double start = threadSeconds();
    for (std::size_t i = 0; i < calls; ++i) {
        if (!call())
            return {};
    }
    const double seconds = threadSeconds() - start;
    return {seconds * 1e9 / double(calls * bytes),
            double(minorFaults() - faultsBefore) / double(calls)};
}

// The median round of the given calls, measured in a child process that does nothing else, so
// that what the benchmark itself allocates cannot change how malloc serves the calls.
template <typename Call> Round inChild(std::size_t bytes, int rounds, Call call)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        measure(bytes, call); // warm-up
        std::vector<double> times, faults;
        for (int round = 0; round < rounds; ++round) {
            const Round measured = measure(bytes, call);
            times.push_back(measured.nsPerByte);
            faults.push_back(measured.faultsPerCall);
        }
        const bool refused = std::find(times.begin(), times.end(), -1.0) != times.end();
        const Round median = refused ? Round() : Round{bench::median(times), bench::median(faults)};
        const bool written = write(channel[1], &median, sizeof median) == sizeof median;
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    Round median;
    const bool read =
        child > 0 && ::read(channel[0], &median, sizeof median) == ssize_t(sizeof median);
    close(channel[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return read ? median : Round();
}

bool translateC(const std::string &utf8)
{
    vantrel_translation result;
    const bool accepted = vantrel_translate(utf8.data(), utf8.size(), &result) == VANTREL_OK;
    vantrel_translation_free(&result);
    return accepted;
}

} // namespace

int main(int argc, char **argv)
{
    int rounds = 9;
    std::vector<std::string> chosen;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "usage: %s [--rounds N] [family...]\n", argv[0]);
            return bench::exitUsage;
        } else {
            chosen.push_back(argv[i]);
        }
    }
    if (rounds < 1) {
        std::fputs("--rounds needs a positive number\n", stderr);
        return bench::exitUsage;
    }

    std::printf("vantrel_translate (UTF-8) in process: thread CPU time per input byte and minor "
                "page faults per call, median of %d rounds of about 1 MB each, after warm-up; the "
                "reference translator on the same input (QString in and out).\n\n",
                rounds);
    bench::Bounds bounds("vantrel_bench_c");
    bench::Table table({{"family", -22},
                        {"size", 5},
                        {"ns/B", 7},
                        {"faults/call", 11},
                        {"ref ns/B", 8},
                        {"x_ref", 6},
                        {"1MB/64KB", 8}});
    table.printHeader();
    bool measured = true;
    for (const Family &family : families) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), family.name) == chosen.end())
            continue;
        double perByte64KB = -1;
        for (const Size &size : sizes) {
            // Each input is built in the child, by the first call, the warm-up's.
            std::string utf8;
            const Round ours = inChild(std::size_t(size.bytes), rounds, [&] {
                if (utf8.empty())
                    utf8 = input(family, size.bytes);
                return translateC(utf8);
            });
            Round theirs;
            if (family.arithmeticOnly) {
                QString text;
                theirs = inChild(std::size_t(size.bytes), rounds, [&] {
                    if (text.isEmpty())
                        text = QString::fromStdString(input(family, size.bytes));
                    return !referenceTranslateInfix(text).isEmpty();
                });
            }
            if (ours.nsPerByte < 0 || (family.arithmeticOnly && theirs.nsPerByte < 0)) {
                std::fprintf(stderr, "%s/%s: a translator refused the input or failed\n",
                             family.name, size.name);
                measured = false;
                continue;
            }
            const bool megabyte = size.bytes == bench::megabyte;
            if (size.bytes == 64 * bench::kilobyte)
                perByte64KB = ours.nsPerByte;
            const double scaling = megabyte && perByte64KB > 0 ? ours.nsPerByte / perByte64KB : -1;
            const double toReference =
                family.arithmeticOnly ? ours.nsPerByte / theirs.nsPerByte : -1;
            table.printRow({family.name, size.name, bench::cell(ours.nsPerByte, 2),
                            megabyte
                                ? bounds.cell("faults/call", family.name, ours.faultsPerCall, 1)
                                : bench::cell(ours.faultsPerCall, 1),
                            bench::cell(theirs.nsPerByte, 2),
                            bounds.cell("x_ref", family.name, toReference, 2),
                            bounds.cell("1MB/64KB", family.name, scaling, 2)});
        }
    }
    std::printf("\n");
    bounds.printBounds("faults/call at 1 MB; x_ref against the reference at every size and "
                       "1MB/64KB against 64 KB, per byte");
    bounds.printVerdict();
    return measured ? bench::exitMeasured : bench::exitNotMeasured;
}
