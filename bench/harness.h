#pragma once

#include <string>
#include <vector>

// What every benchmark program shares: the median, running another program, printing a table,
// and the bounds with the one rule for reporting them and for the exit status.
//
// Bounds are reported, not enforced. A figure that misses its bound is marked with "!" and the
// last line says whether all bounds were met, but the exit status does not depend on it: the
// figures depend on the machine and on what else runs on it, so a missed bound is a reason to
// look, not a failure. The exit status of every program is
//   0  the figures were measured (whether or not they meet their bounds),
//   1  they could not be measured or mean nothing (a program failed or crashed, the reference
//      does not agree with the translator),
//   2  the program was called wrongly.
namespace bench {

enum ExitStatus { exitMeasured = 0, exitNotMeasured = 1, exitUsage = 2 };

// The median, or -1 for no values.
double median(std::vector<double> values);

struct ProcessResult
{
    bool started = false;
    int exitStatus = -1; // -1 when it ended by a signal
    int signal = 0;
    double seconds = 0; // wall time
};

// Runs a program (given by its path) with standard input and output redirected to files and
// standard error to /dev/null; the extra environment entries are added to this program's own.
ProcessResult runProcess(const std::vector<std::string> &arguments, const std::string &input,
                         const std::string &output,
                         const std::vector<std::string> &extraEnvironment = {});

// A figure as a table shows it: "-" when it was not measured (negative), else with the given
// number of decimals and a "!" when it misses its bound.
std::string cell(double value, int decimals, bool met = true);

// A table printed to standard output, one row at a time, so that a long run shows its progress.
// A column of negative width is aligned to the left.
class Table
{
public:
    struct Column
    {
        const char *heading;
        int width;
    };

    explicit Table(std::vector<Column> columns);
    void printHeader() const;
    void printRow(const std::vector<std::string> &cells) const;

private:
    std::vector<Column> m_columns;
};

// A bound: the largest value of a figure of one program that meets it, for every family, for
// some, or for all but some.
struct Bound
{
    enum Scope { every, only, allBut };

    const char *program;
    const char *figure;
    double most;
    Scope scope;
    std::vector<std::string> families;

    bool appliesTo(const std::string &family) const;
};

// The one table of bounds, in bounds.cpp.
const std::vector<Bound> &bounds();

// The bounds of one program, from the table. Figures are named as
// the program's table heads their columns; families as benchinputs.h names them.
class Bounds
{
public:
    explicit Bounds(const char *program);

    // Whether a figure of a family meets its bound (true where it has none); a miss is
    // remembered for the verdict.
    bool meets(const std::string &figure, const std::string &family, double value);
    // The figure as a cell of the table, marked when it misses its bound.
    std::string cell(const std::string &figure, const std::string &family, double value,
                     int decimals);
    // A figure that could not be measured where it has a bound counts as missed.
    void missed() { m_allMet = false; }

    // The "Bounds" line, made from the table, with a note on what they apply to.
    void printBounds(const char *note) const;
    // The last line: whether every bound was met, and that this does not change the exit status.
    void printVerdict() const;

private:
    const char *m_program;
    bool m_allMet = true;
};

} // namespace bench
