// The filter's own rules: which sources it reads, how they are cut into inputs, the answer to
// each input, and the wording of every message. Each function returns the program's exit status.
#pragma once

#include "diagnostics.h"

#include <QByteArray>
#include <QList>

namespace vantrel::cli {

// The program's exit status, as the usage text and the manual page state it.
enum class ExitStatus {
    Translated = 0, // every input was translated
    Refused = 1,    // some input was refused
    Trouble = 2,    // a usage error, an input that cannot be read, output that cannot be
                    // written, too little memory
};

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
ExitStatus translateText(const QByteArray &text, bool records, const DiagnosticStyle &style);

ExitStatus translateSources(const Sources &sources);

// Writes text, such as the usage text, to standard output; a failed write is trouble.
ExitStatus printInformation(const QByteArray &text);

// Writes a line to standard error with the program's name in front.
void reportProblem(const QByteArray &message);

} // namespace vantrel::cli
