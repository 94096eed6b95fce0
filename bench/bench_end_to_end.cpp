/*
 * Runs the two translator programs as child processes over generated inputs and turns their exit
 * statuses, outputs, times and memory reports into one table row per family, then prints a second
 * table for first calls. main parses the options, makes a temporary directory through which the
 * helpers pass inputs, outputs and reports, and takes each family through a check, the timed runs,
 * the resident peak and the heap peak. The check comes first because it decides whether the
 * reference is run again. With --first-call the same executable becomes the measured child, whose
 * printed line measureFirstCall reads back.
 */
#include "benchinputs.h"
#include "harness.h"
#include <vantrel/translateinfix.h>

#include <QByteArray>
#include <QString>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Measures vantrel-translate end to end against the reference filter: for a large input of every
// family (16 MB unless told otherwise), each program reads the input file on standard input and
// writes to /dev/null, several times, alternately. Reported per family: the median wall time of
// a process, the ratio filter/reference on the same input (where the reference reads the family)
// and to the reference's arithmetic time per byte, and the peak resident set (from wait4, in one
// more run started from a small helper process, tests/support/peak.cpp: a child forked from this
// process would count this process's memory in its peak) and the peak heap (counted by a
// preloaded library, in one more run) per input byte. One run of each program writes its
// output to a file first, and the two outputs must be the same.
//
// Then, per family, the first translateInfix call in a fresh process at 1 MB against the warm
// calls after it: this program starts itself again for every first call.
//
// The bounds and the exit status mean what harness.h says.

namespace {

using Clock = std::chrono::steady_clock;

// The settings of one run. parseOptions keeps runs and megabytes at 1 or more and firstCallRuns at
// 0 or more, so main can loop over them without checks of its own.
struct Options
{
    // When this or reference is left empty, main fills in the program found beside this one.
    std::string filter;
    std::string reference;
    // Fixed when this program is built; no option changes it.
    std::string heapCounter = VANTREL_HEAP_COUNTER;
    int runs = 5;
    int megabytes = 16;
    // Zero leaves out the whole second table.
    int firstCallRuns = 5;
    std::vector<std::string> families; // all when empty
};

bool writeFile(const std::string &path, const QByteArray &bytes)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written =
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file) == size_t(bytes.size());
    // fwrite may leave bytes in stdio's buffer, so a full disk can show up only when fclose writes
    // them out. fclose stands first in the condition so that the file is closed even after a short
    // write.
    return std::fclose(file) == 0 && written;
}

// Compares block by block, so that large outputs need not be held whole in memory. A file that
// cannot be opened counts as different.
bool sameFiles(const std::string &first, const std::string &second)
{
    std::FILE *a = std::fopen(first.c_str(), "rb");
    std::FILE *b = std::fopen(second.c_str(), "rb");
    bool same = a && b;
    std::vector<char> bufferA(1 << 16), bufferB(1 << 16);
    while (same) {
        const size_t countA = std::fread(bufferA.data(), 1, bufferA.size(), a);
        const size_t countB = std::fread(bufferB.data(), 1, bufferB.size(), b);
        // The counts are compared first: with last blocks of 10 and 12 bytes the answer is already
        // no, and memcmp is not reached.
        same = countA == countB && std::memcmp(bufferA.data(), bufferB.data(), countA) == 0;
        // An empty block from the first file ends the loop, with same still true only if the
        // second file gave nothing either.
        if (countA == 0)
            break;
    }
    if (a)
        std::fclose(a);
    if (b)
        std::fclose(b);
    return same;
}

// Takes the number the preloaded counter left at this path, or -1 if there is none. The file is
// deleted after reading because the next run reports to the same path, and a run that wrote
// nothing must not pick up an older figure.
long long readHeapPeak(const std::string &path)
{
    long long peak = -1;
    if (std::FILE *file = std::fopen(path.c_str(), "r")) {
        if (std::fscanf(file, "%lld", &peak) != 1)
            peak = -1;
        std::fclose(file);
    }
    std::remove(path.c_str());
    return peak;
}

// The peak resident set in bytes of one run of a program reading the input, as the small helper
// that starts it reports it, or -1.
double residentPeak(const std::vector<std::string> &program, const std::string &input,
                    const std::string &directory)
{
    // The helper takes the input path first, then the program with its arguments. Its standard
    // output, an exit status and a peak in KiB, goes to the report file.
    std::vector<std::string> arguments = {VANTREL_PEAK_PATH, input};
    arguments.insert(arguments.end(), program.begin(), program.end());
    const std::string report = directory + "/resident_peak";
    const bench::ProcessResult helper = bench::runProcess(arguments, "/dev/null", report);
    int exitStatus = -1;
    long long kibibytes = -1;
    if (std::FILE *file = std::fopen(report.c_str(), "r")) {
        // The program's exit status is read only to reach the number after it; the test below
        // looks at the helper's own status.
        if (std::fscanf(file, "%d %lld", &exitStatus, &kibibytes) != 2)
            kibibytes = -1;
        std::fclose(file);
    }
    std::remove(report.c_str());
    return helper.exitStatus == 0 && kibibytes >= 0 ? double(kibibytes) * 1024 : -1;
}

// Looks for an exact name and gives nullptr if there is none. parseOptions rejects unknown names
// through this, which is why main can use the result without a test.
const bench::Family *findFamily(const std::string &name)
{
    for (const bench::Family &family : bench::families()) {
        if (name == family.name)
            return &family;
    }
    return nullptr;
}

std::string directoryOfThisProgram()
{
    char path[4096];
    // readlink adds no terminating zero, so the returned length marks the end of the path. A path
    // such as /opt/bench/tool is then cut at its last slash to /opt/bench, whatever the working
    // directory is.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    std::string text(path, size_t(length));
    return text.substr(0, text.rfind('/'));
}

// In a fresh process: one translateInfix call on the 1 MB input of a family, then warm calls.
// Prints whether it was accepted, the first call's seconds and the median warm call's.
int firstCallChild(const std::string &familyName)
{
    const bench::Family *family = findFamily(familyName);
    if (!family)
        return 2;
    // The input is built before the clock starts, so that its cost stays out of the figures.
    // Nothing may call translateInfix ahead of this, or the call timed below would no longer be
    // the first.
    const QString input = family->build(bench::megabyte);
    Clock::time_point start = Clock::now();
    const bool accepted = !translateInfix(input).isEmpty();
    const double first = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> warm;
    for (int i = 0; i < 5; ++i) {
        start = Clock::now();
        const QString postfix = translateInfix(input);
        warm.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    // measureFirstCall scans this line back in the same order: the flag, then two times in seconds
    // with nine decimals. Anything printed to standard output before it would break that scan.
    std::printf("%d %.9f %.9f\n", accepted ? 1 : 0, first, bench::median(warm));
    return 0;
}

// Medians over the processes of one family, in seconds except for ratio. A failed process leaves
// first at -1 with accepted false, while a refusal still has a real time in first; main tells the
// two apart by that.
struct FirstCall
{
    bool accepted = true;
    double first = -1;
    double warm = -1;
    double ratio = -1;
};

FirstCall measureFirstCall(const std::string &family, int runs, const std::string &directory)
{
    // The child is started under this fixed name from the running executable's directory, so
    // renaming the program means changing it here too.
    const std::string self = directoryOfThisProgram() + "/vantrel_bench_end_to_end";
    const std::string output = directory + "/first_call";
    std::vector<double> firsts, warms, ratios;
    FirstCall result;
    for (int run = 0; run < runs; ++run) {
        const bench::ProcessResult process =
            bench::runProcess({self, "--first-call", family}, "/dev/null", output);
        int accepted = 0;
        double first = 0, warm = 0;
        std::FILE *file = std::fopen(output.c_str(), "r");
        const bool read = file && std::fscanf(file, "%d %lf %lf", &accepted, &first, &warm) == 3;
        if (file)
            std::fclose(file);
        // One failed process gives up the whole family, because the table's heading states how
        // many processes stand behind each median.
        if (!process.started || process.exitStatus != 0 || !read)
            return {false, -1, -1, -1};
        // A refusal in one process is enough to mark the family as refused.
        result.accepted = result.accepted && accepted;
        firsts.push_back(first);
        warms.push_back(warm);
        // Each ratio pairs two times from the same process before the median is taken. Firsts of
        // 2, 3, 10 and warms of 1, 3, 2 give ratios 2, 1, 5 with median 2, where dividing the
        // medians would give 3 / 2 = 1.5.
        ratios.push_back(first / warm);
    }
    std::remove(output.c_str());
    result.first = bench::median(firsts);
    result.warm = bench::median(warms);
    result.ratio = bench::median(ratios);
    return result;
}

// What one program did with one family's input. A reference that refuses the input keeps -1 in
// both memory figures.
struct Timed
{
    bool accepted = false;
    double seconds = -1; // median wall time of a process
    double residentPerByte = -1;
    double heapPerByte = -1;
};

void printUsage()
{
    std::fputs("Usage: vantrel_bench_end_to_end [--filter PATH] [--reference PATH] [--runs N]\n"
               "                                [--megabytes N] [--first-call-runs N] [FAMILY...]\n"
               "Times vantrel-translate (whole input from standard input) against the reference\n"
               "filter, both found beside this program unless given. FAMILY limits the run to the\n"
               "named families.\n",
               stderr);
}

// Returns false at the first argument it cannot place: an unknown option, an option at the end
// without its value, or a name that is no family. A family named twice is measured twice.
bool parseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--filter" && hasValue) {
            options.filter = argv[++i];
        } else if (argument == "--reference" && hasValue) {
            options.reference = argv[++i];
        } else if (argument == "--runs" && hasValue) {
            // atoi gives 0 for text that is no number, and max lifts that to 1, so "--runs abc"
            // means a single run.
            options.runs = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--megabytes" && hasValue) {
            options.megabytes = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--first-call-runs" && hasValue) {
            options.firstCallRuns = std::max(0, std::atoi(argv[++i]));
        } else if (!argument.empty() && argument[0] != '-' && findFamily(argument)) {
            options.families.push_back(argument);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // This has to come before parseOptions, which does not know --first-call and would answer with
    // the usage text. The child leaves here without making a directory or starting processes of
    // its own.
    if (argc == 3 && std::strcmp(argv[1], "--first-call") == 0)
        return firstCallChild(argv[2]);

    Options options;
    if (!parseOptions(argc, argv, options)) {
        printUsage();
        return bench::exitUsage;
    }
    const std::string here = directoryOfThisProgram();
    if (options.filter.empty())
        options.filter = here + "/vantrel-translate";
    if (options.reference.empty())
        options.reference = here + "/vantrel_reference_filter";
    // Tested before any input is built. The heap counter is included because the dynamic loader
    // merely warns about a preloaded library it cannot open, and the program would then run
    // uncounted.
    for (const std::string &program : {options.filter, options.reference, options.heapCounter}) {
        if (access(program.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "vantrel_bench_end_to_end: cannot find %s\n", program.c_str());
            return bench::exitUsage;
        }
    }
    if (options.families.empty()) {
        for (const bench::Family &family : bench::families())
            options.families.push_back(family.name);
    }

    // mkdtemp replaces the X characters in place, so this must be a writable array. The unique
    // name keeps two simultaneous runs from overwriting each other's files.
    char directoryTemplate[] = "/tmp/vantrel-end-to-end-XXXXXX";
    if (!mkdtemp(directoryTemplate)) {
        std::perror("mkdtemp");
        return bench::exitNotMeasured;
    }
    const std::string directory = directoryTemplate;
    const std::string heapFile = directory + "/heap_peak";

    std::printf("vantrel-translate: %s\nreference filter:  %s\n%d runs of each program per "
                "family, %d MB inputs; output to /dev/null\n\n",
                options.filter.c_str(), options.reference.c_str(), options.runs, options.megabytes);
    bench::Bounds bounds("vantrel_bench_end_to_end");
    const bench::Table table({{"family", -26},
                              {"bytes", 9},
                              {"filter_ms", 10},
                              {"ref_ms", 10},
                              {"x_ref", 8},
                              {"x_ref_ar", 8},
                              {"rss/B", 8},
                              {"ref_rss/B", 8},
                              {"heap/B", 8},
                              {"ref_heap/B", 8},
                              {" status", -1}});
    table.printHeader();

    bool allAgree = true;
    // Set when the family named arithmetic has been timed, and kept for those after it. Families
    // that come before it, or a run that leaves it out, get no x_ref_ar figure.
    double referenceArithmeticPerByte = -1;
    for (const std::string &familyName : options.families) {
        const bench::Family *family = findFamily(familyName);
        const std::string input = directory + '/' + familyName + ".txt";
        qsizetype bytes = 0;
        {
            // The enclosing block frees the text before any program starts; only its length is
            // kept, as the divisor of the per-byte figures.
            const QByteArray utf8 = family->build(options.megabytes * bench::megabyte).toUtf8();
            bytes = utf8.size();
            if (!writeFile(input, utf8)) {
                std::fprintf(stderr, "cannot write %s\n", input.c_str());
                return bench::exitNotMeasured;
            }
        }

        // One run of each into a file, to compare what they write. Each input is one expression,
        // so the filter reads it whole.
        const std::string filterOutput = directory + "/filter_output";
        const std::string referenceOutput = directory + "/reference_output";
        const bench::ProcessResult filterCheck =
            bench::runProcess({options.filter, "--whole"}, input, filterOutput);
        const bench::ProcessResult referenceCheck =
            bench::runProcess({options.reference}, input, referenceOutput);
        if (!filterCheck.started || !referenceCheck.started) {
            std::fprintf(stderr, "cannot run the filters\n");
            return bench::exitNotMeasured;
        }
        Timed filter, reference;
        filter.accepted = filterCheck.exitStatus == 0;
        reference.accepted = referenceCheck.exitStatus == 0;
        std::string status = "ok";
        // Signals are tested first, since a killed program may leave partial output that would
        // otherwise pass for a difference or a refusal. When just one program was killed the other
        // number is 0, so max picks the real one: 11 and 0 give "FILTER ENDED BY SIGNAL 11".
        if (filterCheck.signal != 0 || referenceCheck.signal != 0) {
            status = (filterCheck.signal != 0 ? "FILTER" : "REFERENCE") +
                     std::string(" ENDED BY SIGNAL ") +
                     std::to_string(std::max(filterCheck.signal, referenceCheck.signal));
            allAgree = false;
        } else if (filter.accepted && reference.accepted &&
                   !sameFiles(filterOutput, referenceOutput)) {
            status = "OUTPUTS DIFFER";
            allAgree = false;
        } else if (!filter.accepted) {
            // A refusal by the filter leaves allAgree as it is; it counts as a missed bound
            // further down.
            status = "refused by the filter";
        } else if (family->arithmeticOnly && !reference.accepted) {
            // The reference has to accept only the arithmetic families. Elsewhere its refusal
            // leaves the status at ok, and the outputs are not compared.
            status = "REFUSED BY THE REFERENCE";
            allAgree = false;
        }
        std::remove(filterOutput.c_str());
        std::remove(referenceOutput.c_str());

        // The timed runs, alternately, so that a busy moment of the machine hits both.
        std::vector<double> filterSeconds, referenceSeconds;
        for (int run = 0; run < options.runs; ++run) {
            const bench::ProcessResult f =
                bench::runProcess({options.filter, "--whole"}, input, "/dev/null");
            filterSeconds.push_back(f.seconds);
            // Timing a reference that refused the input would give x_ref a meaningless divisor, so
            // it is not run again.
            if (reference.accepted) {
                const bench::ProcessResult r =
                    bench::runProcess({options.reference}, input, "/dev/null");
                referenceSeconds.push_back(r.seconds);
            }
        }
        filter.seconds = bench::median(filterSeconds);
        reference.seconds = bench::median(referenceSeconds);

        // The peak resident set, in one more run of each.
        const double filterPeak = residentPeak({options.filter, "--whole"}, input, directory);
        filter.residentPerByte = filterPeak < 0 ? -1 : filterPeak / double(bytes);
        if (reference.accepted) {
            const double referencePeak = residentPeak({options.reference}, input, directory);
            reference.residentPerByte = referencePeak < 0 ? -1 : referencePeak / double(bytes);
        }

        // The heap, counted in one more run of each.
        const std::vector<std::string> preload = {"LD_PRELOAD=" + options.heapCounter,
                                                  "VANTREL_HEAP_PEAK_FILE=" + heapFile};
        bench::runProcess({options.filter, "--whole"}, input, "/dev/null", preload);
        // Both programs report to the same file, so this figure must be read, and the file
        // removed, before the reference starts.
        filter.heapPerByte = double(readHeapPeak(heapFile)) / double(bytes);
        if (reference.accepted) {
            bench::runProcess({options.reference}, input, "/dev/null", preload);
            reference.heapPerByte = double(readHeapPeak(heapFile)) / double(bytes);
        }
        std::remove(input.c_str());

        if (familyName == "arithmetic" && reference.accepted)
            referenceArithmeticPerByte = reference.seconds / double(bytes);
        const bool measured = filter.accepted;
        double sameRatio = -1, arithmeticRatio = -1;
        if (measured && reference.accepted)
            sameRatio = filter.seconds / reference.seconds;
        // For example, a filter taking 80 ms on 16,000,000 bytes spends 5 ns per byte; against a
        // reference arithmetic time of 2 ns per byte the ratio is 2.5.
        if (measured && referenceArithmeticPerByte > 0)
            arithmeticRatio = filter.seconds / double(bytes) / referenceArithmeticPerByte;
        // A refused input meets no bound: its figures only show how fast the refusal is, and are
        // not marked.
        if (!measured)
            bounds.missed();
        const auto bounded = [&](const char *figure, double value, int decimals) {
            return measured ? bounds.cell(figure, familyName, value, decimals)
                            : bench::cell(value, decimals);
        };
        // Only the filter's x_ref, rss/B and heap/B are held to bounds; x_ref_ar and the
        // reference's own columns are there for comparison.
        table.printRow(
            {familyName, std::to_string(bytes), bench::cell(filter.seconds * 1e3, 1),
             bench::cell(reference.seconds * 1e3, 1), bounded("x_ref", sameRatio, 2),
             bench::cell(arithmeticRatio, 2), bounded("rss/B", filter.residentPerByte, 1),
             bench::cell(reference.residentPerByte, 1), bounded("heap/B", filter.heapPerByte, 1),
             bench::cell(reference.heapPerByte, 1), ' ' + status});
    }

    if (options.firstCallRuns > 0) {
        std::printf("\nFirst translateInfix call in a fresh process at 1 MB against a warm call "
                    "(medians of %d processes)\n",
                    options.firstCallRuns);
        const bench::Table firstCalls({{"family", -26},
                                       {"first_ms", 10},
                                       {"warm_ms", 10},
                                       {"first/warm", 10},
                                       {" status", -1}});
        firstCalls.printHeader();
        for (const std::string &familyName : options.families) {
            const FirstCall call = measureFirstCall(familyName, options.firstCallRuns, directory);
            // Failed and refused families both arrive with accepted false and count as missed; the
            // sign of first then chooses the word in the status column.
            if (!call.accepted)
                bounds.missed();
            firstCalls.printRow(
                {familyName, bench::cell(call.first * 1e3, 2), bench::cell(call.warm * 1e3, 2),
                 bounds.cell("first/warm", familyName, call.accepted ? call.ratio : -1, 2),
                 call.first < 0  ? " FAILED"
                 : call.accepted ? " ok"
                                 : " refused by the translator"});
        }
    }
    // rmdir removes only an empty directory, so a new kind of file written there needs its own
    // std::remove before this point.
    rmdir(directory.c_str());

    std::printf(
        "\nColumns: filter_ms and ref_ms, the median wall time of one process; x_ref, filter "
        "against reference on the same input; x_ref_ar, against the reference's arithmetic time "
        "per byte; rss/B, the peak resident set per input byte (wait4, in a separate run from a "
        "small helper process); heap/B, the peak heap per input byte (counted in a separate "
        "run).\n");
    bounds.printBounds("a refused input meets none");
    if (!allAgree)
        std::printf("A PROGRAM CRASHED, OR THE FILTER AND THE REFERENCE DISAGREE on an arithmetic "
                    "input (see the status column): the comparisons above are meaningless.\n");
    bounds.printVerdict();
    // The status returned here follows allAgree alone, so a slow but correct filter still counts
    // as measured.
    return allAgree ? bench::exitMeasured : bench::exitNotMeasured;
}
