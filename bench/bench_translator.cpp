#include "benchinputs.h"
#include "harness.h"
#include "referencetranslator.h"
#include <vantrel/translateinfix.h>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Measures the translator on every input family and size; the reference translator (one pass,
// arithmetic alone) on every family it reads; and the floor (one pass copying the input without
// white space) on every 1 MB input, appended into a reserved string and, for comparison, written
// through a pointer. Before timing anything it checks that the reference writes exactly what the
// translator writes on every arithmetic input, and stops if not. After the run it prints a
// summary with the time per input byte, the ratio of 1 MB to 64 KB per byte, the ratios to the
// floors and to the reference, and whether each bounded figure is within its bound (harness.h
// says what the bounds and the exit status mean).

namespace {

struct Measured
{
    QString family;
    QString size;
    qsizetype bytes = 0;
    std::vector<double> seconds; // per iteration, one figure per repetition
    bool refused = false;

    // Of the median repetition, or a negative number until one is measured.
    double secondsPerByte() const
    {
        const double perIteration = bench::median(seconds);
        return perIteration < 0 ? -1 : perIteration / double(bytes);
    }
};

// Keyed by benchmark name, filled in as the runs are reported.
std::map<std::string, Measured> measured;
// The translation and reference benchmarks in the order they were registered, for the summary.
std::vector<std::string> order;
std::vector<std::string> referenceOrder;

std::string benchmarkName(const char *kind, const QString &family, const QString &size)
{
    return kind + ('/' + family + '/' + size).toStdString();
}

// Refuses to time an input the translator does not accept: a refused input stops early and
// would make the translator look fast.
bool accepted(benchmark::State &state, const QString &input, Measured *entry)
{
    if (translateInfix(input).isEmpty()) {
        entry->refused = true;
        state.SkipWithError("the translator refuses this input");
        return false;
    }
    return true;
}

void translate(benchmark::State &state, const QString &input, Measured *entry)
{
    if (!accepted(state, input, entry))
        return;
    for (auto _ : state) {
        QString postfix = translateInfix(input);
        benchmark::DoNotOptimize(postfix);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
}

void translateWithReference(benchmark::State &state, const QString &input, Measured *entry)
{
    if (referenceTranslateInfix(input).isEmpty()) {
        entry->refused = true;
        state.SkipWithError("the reference refuses this input");
        return;
    }
    for (auto _ : state) {
        QString postfix = referenceTranslateInfix(input);
        benchmark::DoNotOptimize(postfix);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
}

using Copy = QString (*)(const QString &);

void copyFloor(benchmark::State &state, const QString &input, Copy copyWithoutWhiteSpace,
               Measured *entry)
{
    if (!accepted(state, input, entry))
        return;
    for (auto _ : state) {
        QString copy = copyWithoutWhiteSpace(input);
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
}

// Whether the input's family stays within the arithmetic that the reference translates.
bool arithmeticOnly(const bench::Input &input)
{
    const auto family =
        std::find_if(bench::families().begin(), bench::families().end(),
                     [&](const bench::Family &f) { return input.family == f.name; });
    return family != bench::families().end() && family->arithmeticOnly;
}

// Compares the reference with the translator on every arithmetic input the translator accepts.
// A difference makes every comparison with the reference meaningless, so it stops the program.
bool referenceAgrees(const std::vector<bench::Input> &inputs)
{
    bool agrees = true;
    for (const bench::Input &input : inputs) {
        if (!arithmeticOnly(input))
            continue;
        const QString expected = translateInfix(input.text);
        if (expected.isEmpty())
            continue; // refused by the translator; the summary says so
        const QString reference = referenceTranslateInfix(input.text);
        if (reference != expected) {
            qsizetype at = 0;
            while (at < reference.size() && at < expected.size() && reference[at] == expected[at])
                ++at;
            std::fprintf(stderr,
                         "REFERENCE DIFFERS from translateInfix on %s/%s at output character "
                         "%lld:\n  translateInfix: ...%s\n  reference:      ...%s\n",
                         input.family.toStdString().c_str(), input.size.toStdString().c_str(),
                         static_cast<long long>(at),
                         expected.mid(std::max<qsizetype>(0, at - 20), 60).toStdString().c_str(),
                         reference.mid(std::max<qsizetype>(0, at - 20), 60).toStdString().c_str());
            agrees = false;
        }
    }
    return agrees;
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

// The console output as usual, plus the summary at the end. Wall-clock time is used throughout,
// as the figures of earlier releases were, whose translator continued deep input on threads of
// its own. The median of the repetitions is taken.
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
            found->second.seconds.push_back(run.GetAdjustedRealTime() *
                                            secondsPerUnit(run.time_unit));
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::fflush(stdout);
        std::printf("\nSummary (wall-clock time, median of the repetitions)\n");
        bench::Bounds bounds("vantrel_bench");
        const bench::Table table({{"family", -26},
                                  {"size", -8},
                                  {"bytes", 8},
                                  {"ns/byte", 8},
                                  {"MB/s", 7},
                                  {"1MB/64KB", 9},
                                  {"x_floor", 8},
                                  {"x_pointer", 9},
                                  {"x_ref_ar", 9},
                                  {"x_ref_same", 9},
                                  {"x_arith", 8}});
        table.printHeader();
        int refused = 0;
        for (const std::string &name : order) {
            const Measured &entry = measured[name];
            const std::string family = entry.family.toStdString();
            const std::string size = entry.size.toStdString();
            const std::string bytes = std::to_string(entry.bytes);
            const double perByte = entry.secondsPerByte();
            if (perByte < 0) {
                // Benchmarks left out by --benchmark_filter are left out here too.
                if (entry.refused) {
                    table.printRow({family, size, bytes, "refused by the translator"});
                    bounds.missed();
                    ++refused;
                }
                continue;
            }
            // Bounds apply to the 1 MB inputs; the smaller ones show how the figures scale.
            const bool bounded = entry.size == "1MB";
            const auto ratio = [&](const char *figure, const std::string &other) {
                const double otherPerByte = measured[other].secondsPerByte();
                const double value = otherPerByte > 0 ? perByte / otherPerByte : -1;
                return bounded ? bounds.cell(figure, family, value, 2) : bench::cell(value, 2);
            };
            const std::string none = "-";
            table.printRow({family, size, bytes, bench::cell(perByte * 1e9, 2),
                            bench::cell(1.0 / perByte / 1e6, 1),
                            bounded ? ratio("1MB/64KB", "translate/" + family + "/64KB") : none,
                            bounded ? ratio("x_floor", "floor/" + family + "/1MB") : none,
                            bounded ? ratio("x_pointer", "pointer_copy/" + family + "/1MB") : none,
                            ratio("x_ref_ar", "reference/arithmetic/" + size),
                            ratio("x_ref_same", "reference/" + family + '/' + size),
                            ratio("x_arith", "translate/arithmetic/" + size)});
        }

        std::printf("\nThe reference translator (arithmetic alone, one pass)\n");
        const bench::Table referenceTable(
            {{"family", -26}, {"size", -8}, {"bytes", 8}, {"ns/byte", 8}, {"MB/s", 7}});
        referenceTable.printHeader();
        for (const std::string &name : referenceOrder) {
            const Measured &entry = measured[name];
            const double perByte = entry.secondsPerByte();
            if (perByte < 0 && !entry.refused)
                continue;
            std::vector<std::string> row = {entry.family.toStdString(), entry.size.toStdString(),
                                            std::to_string(entry.bytes)};
            if (perByte < 0) {
                row.push_back("refused");
            } else {
                row.push_back(bench::cell(perByte * 1e9, 2));
                row.push_back(bench::cell(1.0 / perByte / 1e6, 1));
            }
            referenceTable.printRow(row);
        }

        std::printf(
            "\nColumns: x_floor and x_pointer compare with copying the input without white "
            "space (appended, and written through a pointer); x_ref_ar with the reference on the "
            "arithmetic input of the same size, per byte; x_ref_same with the reference on the "
            "same input; x_arith with the translator on the arithmetic input of the same size, "
            "per byte.\n");
        bounds.printBounds("on the 1 MB inputs");
        if (refused > 0)
            std::printf("The translator refuses %d of the inputs; they are not measured and "
                        "their bounds are not met.\n",
                        refused);
        bounds.printVerdict();
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return bench::exitUsage;

    // The inputs live until the end of main, as the registered benchmarks refer to them.
    static const std::vector<bench::Input> inputs = bench::allInputs();
    if (!referenceAgrees(inputs)) {
        std::fprintf(stderr, "The reference translator does not agree with translateInfix; "
                             "nothing is measured.\n");
        return bench::exitNotMeasured;
    }
    // std::map keeps its elements in place, so the benchmarks may hold pointers to them.
    const auto add = [](const std::string &name, const bench::Input &input) {
        Measured &entry = measured[name];
        entry = {input.family, input.size, input.text.size(), {}, false};
        return &entry;
    };
    for (const bench::Input &input : inputs) {
        const std::string name = benchmarkName("translate", input.family, input.size);
        order.push_back(name);
        benchmark::RegisterBenchmark(name.c_str(), translate, input.text, add(name, input))
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime();
    }
    for (const bench::Input &input : inputs) {
        if (!arithmeticOnly(input))
            continue;
        const std::string name = benchmarkName("reference", input.family, input.size);
        referenceOrder.push_back(name);
        benchmark::RegisterBenchmark(name.c_str(), translateWithReference, input.text,
                                     add(name, input))
            ->Unit(benchmark::kMicrosecond);
    }
    for (const bench::Input &input : inputs) {
        if (input.size != "1MB")
            continue;
        for (const auto &[kind, copy] :
             {std::pair{"floor", &bench::copyWithoutWhiteSpace},
              std::pair{"pointer_copy", &bench::copyWithoutWhiteSpaceThroughPointer}}) {
            const std::string name = benchmarkName(kind, input.family, input.size);
            benchmark::RegisterBenchmark(name.c_str(), copyFloor, input.text, copy,
                                         add(name, input))
                ->Unit(benchmark::kMicrosecond);
        }
    }

    // Colours only on a terminal, so that saved output stays readable.
    SummaryReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                   : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return bench::exitMeasured;
}
