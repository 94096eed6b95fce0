#include "benchinputs.h"
#include "translateinfix.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Measures the translator on every input family and size, and the floor (one pass copying the
// input without white space) on every 1 MB input, appended into a reserved string and, for
// comparison, written through a pointer. After the run it prints a summary with the time per
// input byte, the ratio of 1 MB to 64 KB per byte and the ratios to the floors, and whether
// each bounded figure is within its bound.

namespace {

struct Measured
{
    QString family;
    QString size;
    qsizetype bytes = 0;
    double secondsPerIteration = -1; // the fastest repetition; negative until measured
};

// Keyed by benchmark name, filled in as the runs are reported.
std::map<std::string, Measured> measured;
// The translation benchmarks in the order they were registered, for the summary.
std::vector<std::string> order;

std::string translateName(const bench::Input &input)
{
    return ("translate/" + input.family + '/' + input.size).toStdString();
}

std::string floorName(const bench::Input &input)
{
    return ("floor/" + input.family + '/' + input.size).toStdString();
}

std::string pointerCopyName(const bench::Input &input)
{
    return ("pointer_copy/" + input.family + '/' + input.size).toStdString();
}

// Refuses to time an input the translator does not accept: a refused input stops early and
// would make the translator look fast.
bool accepted(benchmark::State &state, const QString &input)
{
    if (translateInfix(input).isEmpty()) {
        state.SkipWithError("the translator refuses this input");
        return false;
    }
    return true;
}

void translate(benchmark::State &state, const QString &input)
{
    if (!accepted(state, input))
        return;
    for (auto _ : state) {
        QString postfix = translateInfix(input);
        benchmark::DoNotOptimize(postfix);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
}

using Copy = QString (*)(const QString &);

void copyFloor(benchmark::State &state, const QString &input, Copy copyWithoutWhiteSpace)
{
    if (!accepted(state, input))
        return;
    for (auto _ : state) {
        QString copy = copyWithoutWhiteSpace(input);
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
}

double secondsPerUnit(benchmark::TimeUnit unit)
{
    switch (unit) {
    case benchmark::kNanosecond:
        return 1e-9;
    case benchmark::kMicrosecond:
        return 1e-6;
    case benchmark::kMillisecond:
        return 1e-3;
    case benchmark::kSecond:
        break;
    }
    return 1.0;
}

// The console output as usual, plus the summary at the end. CPU time is used throughout, so
// that other work on the machine disturbs the figures as little as possible.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            auto found = measured.find(run.run_name.function_name);
            if (found == measured.end())
                continue;
            const double seconds = run.GetAdjustedCPUTime() * secondsPerUnit(run.time_unit);
            double &best = found->second.secondsPerIteration;
            best = best < 0 ? seconds : std::min(best, seconds);
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::FILE *out = stdout;
        std::fflush(out);
        std::fprintf(out, "\nSummary (CPU time, fastest repetition)\n");
        std::fprintf(out, "%-26s %-10s %9s %9s %9s %10s %9s %9s\n", "family", "size", "bytes",
                     "ns/byte", "MB/s", "1MB/64KB", "x_floor", "x_pointer");
        bool allMet = true;
        int missing = 0;
        for (const std::string &name : order) {
            const Measured &entry = measured[name];
            if (entry.secondsPerIteration < 0) {
                ++missing;
                continue;
            }
            const double perByte = entry.secondsPerIteration / double(entry.bytes);
            std::string scaling = "-";
            std::string floorRatio = "-";
            std::string pointerRatio = "-";
            const std::string family = entry.family.toStdString();
            if (entry.size == "1MB") {
                const Measured &smaller = measured["translate/" + family + "/64KB"];
                if (smaller.secondsPerIteration > 0) {
                    const double ratio =
                        perByte / (smaller.secondsPerIteration / double(smaller.bytes));
                    const bool met = ratio <= 3.0;
                    allMet = allMet && met;
                    scaling = formatRatio(ratio, met);
                }
                const Measured &floor = measured["floor/" + family + "/1MB"];
                if (floor.secondsPerIteration > 0) {
                    const double ratio = entry.secondsPerIteration / floor.secondsPerIteration;
                    const double bound = family == "arithmetic" ? 25.0 : 50.0;
                    const bool met = ratio <= bound;
                    allMet = allMet && met;
                    floorRatio = formatRatio(ratio, met);
                }
                const Measured &pointerCopy = measured["pointer_copy/" + family + "/1MB"];
                if (pointerCopy.secondsPerIteration > 0) {
                    pointerRatio = formatRatio(
                        entry.secondsPerIteration / pointerCopy.secondsPerIteration, true);
                }
            }
            std::fprintf(out, "%-26s %-10s %9lld %9.2f %9.1f %10s %9s %9s\n", family.c_str(),
                         entry.size.toStdString().c_str(), static_cast<long long>(entry.bytes),
                         perByte * 1e9, 1.0 / perByte / 1e6, scaling.c_str(), floorRatio.c_str(),
                         pointerRatio.c_str());
        }
        std::fprintf(out, "\nBounds: 1MB/64KB time per byte <= 3; x_floor <= 25 for arithmetic and "
                          "<= 50 for every other family (\"!\" marks a missed bound).\n"
                          "x_pointer, the ratio to a copy written through a pointer instead of "
                          "appended, has no bound.\n");
        if (missing > 0)
            std::fprintf(out, "%d translation benchmarks were not run or failed.\n", missing);
        std::fprintf(out, "%s\n",
                     allMet ? "All measured bounds are met." : "Some bounds are MISSED.");
        std::fflush(out);
    }

private:
    static std::string formatRatio(double ratio, bool met)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f%s", ratio, met ? "" : "!");
        return text;
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // The inputs live until the end of main, as the registered benchmarks refer to them.
    static const std::vector<bench::Input> inputs = bench::allInputs();
    for (const bench::Input &input : inputs) {
        const std::string name = translateName(input);
        measured[name] = {input.family, input.size, input.text.size(), -1};
        order.push_back(name);
        benchmark::RegisterBenchmark(name.c_str(), translate, input.text)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const bench::Input &input : inputs) {
        if (input.size != "1MB")
            continue;
        for (const auto &[name, copy] :
             {std::pair{floorName(input), &bench::copyWithoutWhiteSpace},
              std::pair{pointerCopyName(input), &bench::copyWithoutWhiteSpaceThroughPointer}}) {
            measured[name] = {input.family, input.size, input.text.size(), -1};
            benchmark::RegisterBenchmark(name.c_str(), copyFloor, input.text, copy)
                ->Unit(benchmark::kMicrosecond);
        }
    }

    // Colours only on a terminal, so that saved output stays readable.
    SummaryReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                   : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
