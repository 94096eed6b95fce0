#include "benchinputs.h"
#include <vantrel/translateinfix.h>
#include <vantrel/translation.h>
#include <vantrel/vantrel.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

// The translator's entries on the same inputs: the C++ core call, the C interface on UTF-8 and
// on UTF-16, and the Qt layer. On 1 MB of ordinary arithmetic they show what each layer adds to
// the core; on a 20-character formula, the fixed cost of a call, which bench_python.py compares
// with a call from Python.

namespace {

// A 20-character formula.
const QString formula = QStringLiteral("a+b*c-d/e^f+sqrt(x1)");

std::u16string_view view(const QString &text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())};
}

void core(benchmark::State &state, const QString &input)
{
    for (auto _ : state) {
        vantrel::Translation result = vantrel::translate(view(input));
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
}

void cUtf8(benchmark::State &state, const QString &input)
{
    const QByteArray utf8 = input.toUtf8();
    for (auto _ : state) {
        vantrel_translation result;
        vantrel_translate(utf8.constData(), std::size_t(utf8.size()), &result);
        benchmark::DoNotOptimize(result);
        vantrel_translation_free(&result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
}

void cUtf16(benchmark::State &state, const QString &input)
{
    for (auto _ : state) {
        vantrel_translation result;
        vantrel_translate_utf16(input.utf16(), std::size_t(input.size()), &result);
        benchmark::DoNotOptimize(result);
        vantrel_translation_free(&result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
}

void qt(benchmark::State &state, const QString &input)
{
    for (auto _ : state) {
        QString postfix = translateInfix(input);
        benchmark::DoNotOptimize(postfix);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * input.size());
}

} // namespace

int main(int argc, char **argv)
{
    const QString megabyte = bench::arithmetic(bench::megabyte);
    if (translateInfix(megabyte).isEmpty() || translateInfix(formula).isEmpty()) {
        std::fputs("the translator refuses the benchmark's inputs\n", stderr);
        return 1;
    }
    struct Entry
    {
        const char *name;
        void (*run)(benchmark::State &, const QString &);
    };
    const Entry entries[] = {{"core", core}, {"c_utf8", cUtf8}, {"c_utf16", cUtf16}, {"qt", qt}};
    for (const Entry &entry : entries) {
        benchmark::RegisterBenchmark((std::string(entry.name) + "/arithmetic/1 MB").c_str(),
                                     entry.run, megabyte)
            ->Unit(benchmark::kMillisecond);
        // The sizes bench_wasm.mjs measures the WebAssembly package at, through the C interface.
        if (entry.run == cUtf8) {
            benchmark::RegisterBenchmark("c_utf8/arithmetic/1 KB", entry.run,
                                         bench::arithmetic(bench::kilobyte))
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark("c_utf8/arithmetic/64 KB", entry.run,
                                         bench::arithmetic(64 * bench::kilobyte))
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark((std::string(entry.name) + "/formula/20").c_str(), entry.run,
                                     formula)
            ->Unit(benchmark::kNanosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
