// Messages about a place in an input as compilers write them: the place and the message, then
// the line of the input with a caret under the place, then any notes, each with its own place.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vantrel::cli {

struct DiagnosticStyle
{
    bool showSource = true; // the line of the input and the caret under the place
    bool colour = false;    // ANSI colours, as compilers use them on a terminal
    bool warnings = true;   // warnings about accepted input are written
};

struct Mark
{
    qsizetype line = 0;   // 1-based, in the text the message is about
    qsizetype column = 0; // 1-based, in characters (a surrogate pair is one)
    qsizetype length = 1; // the characters the caret line underlines from the column on
    QByteArray severity;  // "error", "warning" or "note"
    QByteArray message;   // UTF-8
    QByteArray code;      // the message's name in the catalogue, written after it in brackets
};

// Writes the marks, the first the error and the rest its notes, about a text whose lines are cut
// at line feeds. Places are written as name:line:column with lineOffset added to the line, for a
// text that is one line of a longer source.
QByteArray renderDiagnostic(const QByteArray &name, qsizetype lineOffset, const QList<Mark> &marks,
                            const QString &text, const DiagnosticStyle &style);

// The terminal cells a character takes: 2 for wide East Asian characters and most emoji, 0 for
// combining marks, 1 for the rest.
int cellsOf(char32_t codePoint);

} // namespace vantrel::cli
