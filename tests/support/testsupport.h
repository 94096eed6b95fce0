// What the tests of several folders need: running the filter, the peak memory of a child
// process, and whether this is the sanitizer build.
#pragma once

#include "nestings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantrel::testsupport {

// The AddressSanitizer and UndefinedBehaviorSanitizer build, whose frames are larger, whose
// memory figures mean nothing and which cannot run under a limit of address space.
constexpr bool sanitized = VANTREL_TEST_SANITIZED != 0;

// The sanitizers make every level of nesting several times larger and slower: their build goes
// no deeper than deepLevels, and gives small stacks stackScale times the room.
constexpr int deepLevels = sanitized ? 100000 : 1000000;
constexpr uint stackScale = sanitized ? 4 : 1;
constexpr int deepest(int levels)
{
    return levels < deepLevels ? levels : deepLevels;
}

// How long a child may run before it counts as hanging; only a broken program comes near it.
constexpr int hangTimeout = 300000;

// A nested form's input, and the postfix text it becomes, `depth` levels deep.
inline QString nestedInput(const nestings::Nesting &form, int depth)
{
    return QString::fromStdString(form.input(depth));
}
inline QString nestedOutput(const nestings::Nesting &form, int depth)
{
    return QString::fromStdString(form.output(depth));
}

// The vantrel-translate of this build.
QString filterPath();

struct Run
{
    QByteArray out;
    QByteArray err;
    int exitCode = -1; // -1 when the program did not finish normally
};

// Runs the filter in the given folder, with the input bytes or the named file as its standard
// input.
Run runFilter(const QStringList &arguments, const QByteArray &input = QByteArray(),
              const QString &folder = QString(), const QString &inputFile = QString());

// Runs a bash script in which $VANTREL_TRANSLATE names the filter, with the input bytes as its
// standard input.
Run runShell(const QString &script, const QByteArray &input = QByteArray(),
             const QString &folder = QString());

struct Peak
{
    int exitCode = -1;
    qint64 kibibytes = -1; // -1 where the system cannot tell
};

// Runs a program with its standard input read from a file and its output thrown away, and gives
// its peak resident memory. The program is started from a small helper process: Linux counts the
// memory of the process a child was forked from in the child's peak, so this process, grown by
// the tests before, cannot start it itself.
Peak peakOf(const QString &program, const QStringList &arguments, const QString &inputFile);

} // namespace vantrel::testsupport
