// The filter's own rules: which sources it reads, how they are cut into inputs, the answer to
// each input, and the wording of every message. Each function returns the exit status: 0 if every
// input was translated, 1 if some input was refused, 2 on trouble.
#pragma once

#include "diagnostics.h"

#include <QByteArray>
#include <QList>

namespace vantrel::cli {

struct Sources
{
    bool whole = false;      // each source is one input, not one input per line
    bool records = false;    // inputs end at NUL bytes, not at line ends, and so do answers
    QList<QByteArray> files; // "-" is standard input
    bool namesFromFile = false;
    QByteArray namesFile; // holds NUL-terminated file names; "-" is standard input
    DiagnosticStyle style;
};

// Translates one text given on the command line.
int translateText(const QByteArray &text, bool records, const DiagnosticStyle &style);

int translateSources(const Sources &sources);

// Writes text, such as the usage text, to standard output; a failed write is trouble.
int printInformation(const QByteArray &text);

// Writes a line to standard error with the program's name in front.
void reportProblem(const QByteArray &message);

} // namespace vantrel::cli
