#include "benchinputs.h"
#include "referencetranslator.h"
#include "translateinfix.h"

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
// floors and to the reference, and whether each bounded figure is within its bound.

namespace {

struct Measured
{
    QString family;
    QString size;
    qsizetype bytes = 0;
    std::vector<double> seconds; // per iteration, one figure per repetition
    bool refused = false;

    // The median repetition, or a negative number until one is measured.
    double secondsPerIteration() const
    {
        if (seconds.empty())
            return -1;
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }

    double secondsPerByte() const
    {
        const double perIteration = secondsPerIteration();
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

// The console output as usual, plus the summary at the end. Wall-clock time is used throughout:
// deep input continues on threads of the translator's own, whose work the calling thread's CPU
// time would leave out. The median of the repetitions is taken.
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
        std::FILE *out = stdout;
        std::fflush(out);
        std::fprintf(out, "\nSummary (wall-clock time, median of the repetitions)\n");
        std::fprintf(out, "%-26s %-8s %8s %8s %7s %9s %8s %9s %9s %9s %8s\n", "family", "size",
                     "bytes", "ns/byte", "MB/s", "1MB/64KB", "x_floor", "x_pointer", "x_ref_ar",
                     "x_ref_same", "x_arith");
        bool allMet = true;
        int refused = 0;
        for (const std::string &name : order) {
            const Measured &entry = measured[name];
            const std::string family = entry.family.toStdString();
            const std::string size = entry.size.toStdString();
            const double perByte = entry.secondsPerByte();
            if (perByte < 0) {
                // Benchmarks left out by --benchmark_filter are left out here too.
                if (entry.refused) {
                    std::fprintf(out, "%-26s %-8s %8lld refused by the translator\n",
                                 family.c_str(), size.c_str(), static_cast<long long>(entry.bytes));
                    ++refused;
                }
                continue;
            }
            // Bounds apply to the 1 MB inputs; the smaller ones show how the figures scale.
            const bool bounded = entry.size == "1MB";
            const auto ratio = [&](double value, double bound) {
                const bool met = !bounded || bound <= 0 || value <= bound;
                allMet = allMet && met;
                return formatRatio(value, met);
            };
            std::string scaling = "-";
            std::string floorRatio = "-";
            std::string pointerRatio = "-";
            if (bounded) {
                const double smaller = measured["translate/" + family + "/64KB"].secondsPerByte();
                if (smaller > 0)
                    scaling = ratio(perByte / smaller, 3.0);
                const double floor = measured["floor/" + family + "/1MB"].secondsPerByte();
                if (floor > 0)
                    floorRatio = ratio(perByte / floor, family == "arithmetic" ? 25.0 : 50.0);
                const double pointer = measured["pointer_copy/" + family + "/1MB"].secondsPerByte();
                if (pointer > 0)
                    pointerRatio = formatRatio(perByte / pointer, true);
            }
            const bool ownBound = family == "arithmetic" || family == "flat_chain";
            std::string referenceArithmetic = "-";
            const double reference = measured["reference/arithmetic/" + size].secondsPerByte();
            if (reference > 0)
                referenceArithmetic = ratio(perByte / reference, ownBound ? 0 : 5.0);
            std::string referenceSame = "-";
            const double same = measured["reference/" + family + '/' + size].secondsPerByte();
            if (same > 0) {
                referenceSame = ratio(perByte / same, family == "arithmetic"   ? 3.0
                                                      : family == "flat_chain" ? 4.0
                                                                               : 0);
            }
            std::string arithmeticRatio = "-";
            const double arithmetic = measured["translate/arithmetic/" + size].secondsPerByte();
            const bool deep = family == "nested_parentheses" || family == "horner_polynomial" ||
                              family == "piecewise_table";
            if (arithmetic > 0)
                arithmeticRatio = ratio(perByte / arithmetic, deep ? 10.0 : 0);
            std::fprintf(out, "%-26s %-8s %8lld %8.2f %7.1f %9s %8s %9s %9s %9s %8s\n",
                         family.c_str(), size.c_str(), static_cast<long long>(entry.bytes),
                         perByte * 1e9, 1.0 / perByte / 1e6, scaling.c_str(), floorRatio.c_str(),
                         pointerRatio.c_str(), referenceArithmetic.c_str(), referenceSame.c_str(),
                         arithmeticRatio.c_str());
        }
        std::fprintf(out, "\nThe reference translator (arithmetic alone, one pass)\n");
        for (const std::string &name : referenceOrder) {
            const Measured &entry = measured[name];
            const double perByte = entry.secondsPerByte();
            if (perByte < 0 && !entry.refused)
                continue;
            std::fprintf(out, "%-26s %-8s %8lld ", entry.family.toStdString().c_str(),
                         entry.size.toStdString().c_str(), static_cast<long long>(entry.bytes));
            if (perByte < 0)
                std::fprintf(out, "refused\n");
            else
                std::fprintf(out, "%8.2f %7.1f\n", perByte * 1e9, 1.0 / perByte / 1e6);
        }
        std::fprintf(
            out,
            "\nColumns: x_floor and x_pointer compare with copying the input without white "
            "space (appended, and written through a pointer); x_ref_ar with the reference on the "
            "arithmetic input of the same size, per byte; x_ref_same with the reference on the "
            "same input; x_arith with the translator on the arithmetic input of the same size, "
            "per byte.\n"
            "Bounds on the 1 MB inputs (\"!\" marks a missed bound): 1MB/64KB <= 3; x_floor <= "
            "25 for arithmetic and <= 50 for every other family; x_ref_same <= 3 for arithmetic "
            "and <= 4 for the flat chain; x_ref_ar <= 5 for every other family; x_arith <= 10 "
            "for the deep families (nested_parentheses, horner_polynomial, piecewise_table). "
            "x_pointer has no bound.\n");
        if (refused > 0)
            std::fprintf(out,
                         "The translator refuses %d of the inputs; they are not measured and "
                         "their bounds are not met.\n",
                         refused);
        std::fprintf(out, "%s\n",
                     allMet && refused == 0 ? "All measured bounds are met."
                                            : "Some bounds are MISSED.");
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
    if (!referenceAgrees(inputs)) {
        std::fprintf(stderr, "The reference translator does not agree with translateInfix; "
                             "nothing is measured.\n");
        return 1;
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
    return 0;
}
