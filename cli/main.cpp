// vantrel-translate: a filter that turns infix expressions into postfix text.
#include "translateinfix.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

const char usageText[] =
    "Usage: vantrel-translate [--lines] [--] [TEXT]\n"
    "Translates infix expressions into postfix text, one output line per input.\n"
    "\n"
    "  TEXT        translate TEXT; without it, all of standard input is one input\n"
    "              (line breaks count as white space)\n"
    "  --lines     translate every line of standard input on its own\n"
    "  -h, --help  show this help and exit\n"
    "  --          end the options, so that TEXT may begin with \"-\":\n"
    "              vantrel-translate -- -x\n"
    "\n"
    "An input that does not translate gives an empty output line and a message on\n"
    "standard error saying where it stops.\n"
    "Exit status: 0 if every input translated, 1 if any did not or the output could not\n"
    "be written, 2 on a usage error.\n";

void writeBytes(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
}

int usageError(const QByteArray &message)
{
    writeBytes(stderr, "vantrel-translate: " + message + '\n');
    writeBytes(stderr, usageText);
    return 2;
}

QByteArray readStandardInput()
{
    QByteArray data;
    char buffer[65536];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
        data.append(buffer, static_cast<qsizetype>(count));
    return data;
}

// Prints the translation of one input and, when it is refused, where it stops.
// A lineNumber of 0 means the input is the whole argument or the whole standard input.
bool translateOne(const QString &input, int lineNumber)
{
    const InfixTranslation result = translateInfixDetailed(input);
    writeBytes(stdout, result.postfix.toUtf8() + '\n');
    if (result.accepted())
        return true;

    const QByteArray column = QByteArray::number(result.stopColumn);
    QByteArray message = "vantrel-translate: ";
    if (lineNumber > 0) {
        // Each input is one line, so only the column is worth reporting.
        message += "line " + QByteArray::number(lineNumber) + ": cannot translate: ";
        if (result.nestedTooDeeply)
            message += "nested too deeply at column " + column;
        else if (result.stopsAtEnd)
            message += "stops at the end of the line";
        else
            message += "stops at column " + column;
    } else {
        const QByteArray place =
            "line " + QByteArray::number(result.stopLine) + ", column " + column;
        message += "cannot translate: ";
        if (result.nestedTooDeeply)
            message += "nested too deeply at " + place;
        else if (result.stopsAtEnd)
            message += "stops at the end of the input";
        else
            message += "stops at " + place;
    }
    writeBytes(stderr, message + '\n');
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef _WIN32
    // The output must be byte-exact, so no "\n" may become "\r\n" on the way.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif

    bool lines = false;
    bool optionsEnded = false;
    QList<QByteArray> texts;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (optionsEnded || !arg.startsWith('-')) {
            texts.append(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--lines") {
            lines = true;
        } else if (arg == "-h" || arg == "--help") {
            writeBytes(stdout, usageText);
            return 0;
        } else {
            return usageError("unknown option \"" + arg +
                              "\"; to translate an expression that begins with \"-\", write: "
                              "vantrel-translate -- " +
                              arg);
        }
    }
    if (texts.size() > 1)
        return usageError("more than one TEXT given (quote an expression that contains spaces)");
    if (lines && !texts.isEmpty())
        return usageError("TEXT cannot be given together with --lines");

    bool allTranslated = true;
    if (!texts.isEmpty()) {
        // Qt reads the local 8-bit encoding as UTF-8 on Unix and as the code page on Windows,
        // which is how each system hands over its arguments.
        allTranslated = translateOne(QString::fromLocal8Bit(texts.first()), 0);
    } else if (!lines) {
        // Qt 5 stops decoding a QByteArray at its first NUL byte unless told the size.
        const QByteArray input = readStandardInput();
        allTranslated = translateOne(QString::fromUtf8(input.constData(), input.size()), 0);
    } else {
        QList<QByteArray> inputLines = readStandardInput().split('\n');
        // The text after the last line break is an input only when it is not empty.
        if (inputLines.last().isEmpty())
            inputLines.removeLast();
        for (qsizetype i = 0; i < inputLines.size(); ++i) {
            const QByteArray &line = inputLines[i];
            if (!translateOne(QString::fromUtf8(line.constData(), line.size()),
                              static_cast<int>(i + 1)))
                allTranslated = false;
        }
    }
    // A translation that never reached its reader must not pass for a success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        writeBytes(stderr, "vantrel-translate: cannot write the output\n");
        return 1;
    }
    return allTranslated ? 0 : 1;
}
