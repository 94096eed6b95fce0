// Measures what moderate nesting costs against flat input of the same size: 10,000 lines, each
// nested 20 to 200 levels, and 2,000 lines nested 1,500 to 3,000 levels, against flat lines of
// the same number of bytes, translated line by
// line in this process and through vantrel-translate (one process per run, reading a file);
// and small nested inputs (about 1 KB) against the same form at 64 KB, per byte, in process.
// Each figure is the median of several runs. The bounds and the exit status mean what harness.h
// says.
#include "harness.h"
#include <vantrel/translateinfix.h>

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Form
{
    const char *name;
    QString opening, innermost, closing;

    QString nested(int levels) const
    {
        return opening.repeated(levels) + innermost + closing.repeated(levels);
    }
};

const Form forms[] = {
    {"parentheses", "(", "1+2", ")"},
    {"calls", "sqrt(", "x", ")"},
    {"conditionals", "if(x<1)then(1)else(", "x", ")"},
};

// A flat line of about the given length: a sum of short terms.
QString flatLine(int length)
{
    QString line = "1";
    while (line.size() + 4 <= length)
        line += "+x*2";
    return line;
}

// A number of lines nested between two depths, spread evenly.
struct LineSet
{
    const char *name;
    int lines, fewest, most;
};

const LineSet lineSets[] = {
    {"10,000 lines nested 20-200 levels", 10000, 20, 200},
    // Deeper than the stack segments a thread keeps by default take.
    {"2,000 lines nested 1,500-3,000 levels", 2000, 1500, 3000},
};

QStringList nestedLines(const Form &form, const LineSet &set)
{
    QStringList lines;
    const int spread = set.most - set.fewest + 1;
    for (int i = 0; i < set.lines; ++i)
        lines << form.nested(set.fewest + int((std::int64_t(i) * 37) % spread));
    return lines;
}

QStringList flatLines(const QStringList &like)
{
    QStringList lines;
    for (const QString &line : like)
        lines << flatLine(int(line.size()));
    return lines;
}

qint64 bytes(const QStringList &lines)
{
    qint64 total = 0;
    for (const QString &line : lines)
        total += line.size() + 1;
    return total;
}

// Seconds per byte of translating every line in this process; -1 when one is refused.
double inProcess(const QStringList &lines)
{
    const auto start = Clock::now();
    for (const QString &line : lines) {
        if (translateInfix(line).isEmpty())
            return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / double(bytes(lines));
}

// Seconds per byte of the filter translating a file of the lines; -1 when it fails.
double throughFilter(const std::string &filter, const QStringList &lines, const std::string &file)
{
    std::ofstream(file) << lines.join('\n').toStdString() << '\n';
    const bench::ProcessResult result = bench::runProcess({filter}, file, "/dev/null");
    if (!result.started || result.exitStatus != 0)
        return -1;
    return result.seconds / double(bytes(lines));
}

// The median of runs, or -1 when a run failed.
template <typename Measure> double median(int runs, Measure measure)
{
    std::vector<double> values;
    for (int run = 0; run < runs; ++run) {
        const double value = measure();
        if (value < 0)
            return -1;
        values.push_back(value);
    }
    return bench::median(values);
}

double ratio(double a, double b)
{
    return a > 0 && b > 0 ? a / b : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = 5;
    if (argc > 2 || (argc == 2 && (runs = std::atoi(argv[1])) <= 0)) {
        std::fputs("usage: vantrel_bench_nesting [RUNS]\n", stderr);
        return bench::exitUsage;
    }
    const std::string here = QString(argv[0]).section('/', 0, -2).toStdString();
    const std::string filter = (here.empty() ? "." : here) + "/vantrel-translate";
    const std::string file = "vantrel_bench_nesting.txt";
    bench::Bounds bounds("vantrel_bench_nesting");
    bool measured = true;

    for (const LineSet &set : lineSets) {
        std::printf("%s%s against flat lines of the same size, ns/byte\n",
                    &set == lineSets ? "" : "\n", set.name);
        const bench::Table lines({{"form", -14},
                                  {"nested", 8},
                                  {"flat", 8},
                                  {"x flat", 8},
                                  {"filter nested", 14},
                                  {"flat", 8},
                                  {"x flat", 8}});
        lines.printHeader();
        for (const Form &form : forms) {
            const QStringList nested = nestedLines(form, set);
            const QStringList flat = flatLines(nested);
            // Interleaved, so that what else runs on the machine weighs on both alike.
            std::vector<double> n, f, fn, ff;
            for (int run = 0; run < runs; ++run) {
                n.push_back(inProcess(nested));
                f.push_back(inProcess(flat));
                fn.push_back(throughFilter(filter, nested, file));
                ff.push_back(throughFilter(filter, flat, file));
            }
            const auto med = [](const std::vector<double> &v) {
                for (double x : v) {
                    if (x < 0)
                        return -1.0;
                }
                return bench::median(v);
            };
            const double inNested = med(n), inFlat = med(f), filterNested = med(fn),
                         filterFlat = med(ff);
            measured = measured && inNested > 0 && inFlat > 0 && filterNested > 0 && filterFlat > 0;
            lines.printRow(
                {form.name, bench::cell(inNested * 1e9, 1), bench::cell(inFlat * 1e9, 1),
                 bounds.cell("x flat", form.name, ratio(inNested, inFlat), 2),
                 bench::cell(filterNested * 1e9, 1), bench::cell(filterFlat * 1e9, 1),
                 bounds.cell("filter x flat", form.name, ratio(filterNested, filterFlat), 2)});
        }
    }
    std::remove(file.c_str());

    std::puts(
        "\nOne nested input of about 1 KB against the same form at 64 KB, in process, ns/byte");
    const bench::Table sizes({{"form", -14}, {"1 KB", 8}, {"64 KB", 8}, {"1KB/64KB", 9}});
    sizes.printHeader();
    for (const Form &form : forms) {
        const int perLevel = int(form.opening.size() + form.closing.size());
        const QString small = form.nested(1024 / perLevel);
        const QString large = form.nested(64 * 1024 / perLevel);
        const QStringList smalls(64, small);
        const double smallPerByte = median(runs * 3, [&] { return inProcess(smalls); });
        const double largePerByte = median(runs * 3, [&] { return inProcess({large}); });
        measured = measured && smallPerByte > 0 && largePerByte > 0;
        sizes.printRow({form.name, bench::cell(smallPerByte * 1e9, 1),
                        bench::cell(largePerByte * 1e9, 1),
                        bounds.cell("1KB/64KB", form.name, ratio(smallPerByte, largePerByte), 2)});
    }
    bounds.printBounds("per byte");
    bounds.printVerdict();
    return measured ? bench::exitMeasured : bench::exitNotMeasured;
}
