/*
 * Runs a child process under a wall clock, reduces repeated figures to a median, and prints them
 * as aligned tables whose cells mark exceeded bounds. A negative figure stands for "not measured"
 * throughout: the median of nothing is -1, and a negative value prints as "-" without being held
 * against a bound. Each bounded cell is checked as it is formatted and a miss is remembered, so
 * the verdict has to be printed after the last cell.
 */
#include "harness.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char **environ;

namespace bench {

// Takes its own copy, so sorting leaves the caller's order alone. An even count averages the two
// middle values: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

ProcessResult runProcess(const std::vector<std::string> &arguments, const std::string &input,
                         const std::string &output,
                         const std::vector<std::string> &extraEnvironment)
{
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry)
        environment.emplace_back(*entry);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    // These arrays only point into the strings, which must stay unchanged until execve. Building
    // them before the fork leaves the child nothing to allocate.
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);

    ProcessResult result;
    // The time covers fork, exec and the child's whole run up to its being reaped.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return result;
    }
    if (child == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        // No PATH search takes place, so the first argument must be a path to the program.
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. _exit leaves the parent's copied stdio buffers
        // unflushed, which would otherwise print twice.
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        std::perror("waitpid");
        return result;
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A program that itself exits with 127 also counts as not started; one killed by a signal
    // counts as started, with exit status -1.
    result.started = !WIFEXITED(status) || WEXITSTATUS(status) != 127;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

std::string cell(double value, int decimals, bool met)
{
    if (value < 0)
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, value, met ? "" : "!");
    return text;
}

Table::Table(std::vector<Column> columns) : m_columns(std::move(columns)) {}

void Table::printHeader() const
{
    std::vector<std::string> headings;
    for (const Column &column : m_columns)
        headings.emplace_back(column.heading);
    printRow(headings);
}

void Table::printRow(const std::vector<std::string> &cells) const
{
    std::string line;
    // A negative width aligns left, a positive one right: "1.5" in width 8 gets five spaces before
    // it. Short rows are fine, cells beyond the last column are dropped, and an overlong cell is
    // not cut.
    for (size_t i = 0; i < cells.size() && i < m_columns.size(); ++i) {
        const int width = m_columns[i].width;
        const std::string padding(std::max(0, std::abs(width) - int(cells[i].size())), ' ');
        line += (i == 0 ? "" : " ") + (width < 0 ? cells[i] + padding : padding + cells[i]);
    }
    // On an all-blank line the search yields npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool Bound::appliesTo(const std::string &family) const
{
    const bool named = std::find(families.begin(), families.end(), family) != families.end();
    switch (scope) {
    case every:
        return true;
    case only:
        return named;
    case allBut:
        return !named;
    }
    return false;
}

Bounds::Bounds(const char *program) : m_program(program) {}

// A value equal to the bound meets it, and a figure with no applicable bound passes. A miss stays
// recorded for the verdict.
bool Bounds::meets(const std::string &figure, const std::string &family, double value)
{
    for (const Bound &bound : bounds()) {
        if (bound.program == std::string(m_program) && figure == bound.figure &&
            bound.appliesTo(family) && value > bound.most) {
            m_allMet = false;
            return false;
        }
    }
    return true;
}

std::string Bounds::cell(const std::string &figure, const std::string &family, double value,
                         int decimals)
{
    return bench::cell(value, decimals, value < 0 || meets(figure, family, value));
}

void Bounds::printBounds(const char *note) const
{
    std::string line;
    for (const Bound &bound : bounds()) {
        if (bound.program != std::string(m_program))
            continue;
        char most[32];
        std::snprintf(most, sizeof most, "%g", bound.most);
        line += line.empty() ? "" : "; ";
        line += std::string(bound.figure) + " <= " + most;
        if (bound.scope == Bound::every) {
            line += " for every family";
        } else {
            line += bound.scope == Bound::only ? " for " : " for every family but ";
            // Three families a, b, c read "a, b and c".
            for (size_t i = 0; i < bound.families.size(); ++i)
                line += (i == 0                           ? ""
                         : i + 1 == bound.families.size() ? " and "
                                                          : ", ") +
                        bound.families[i];
        }
    }
    std::printf("Bounds (%s; \"!\" marks a miss): %s.\n", note, line.c_str());
}

void Bounds::printVerdict() const
{
    std::printf("%s Bounds are reported, not enforced: the exit status does not depend on them.\n",
                m_allMet ? "All measured bounds are met." : "Some bounds are MISSED.");
    std::fflush(stdout);
}

} // namespace bench
