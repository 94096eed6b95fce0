// vantrel-translate: a filter that turns infix expressions into postfix text.
#include "translateinfix.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <climits>
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace {

const char usageText[] =
    "Usage: vantrel-translate [--lines] [-f FILE | --file FILE]... [--] [TEXT]\n"
    "Translates infix expressions into postfix text, one output line per input.\n"
    "\n"
    "  TEXT             translate TEXT; it cannot be given with --lines or --file\n"
    "  -f, --file FILE  read FILE (\"-\" is standard input); may be repeated.\n"
    "                   Without TEXT and --file, standard input is read.\n"
    "                   Each file is one input, its line breaks count as white space.\n"
    "  --lines          translate every line of every file on its own\n"
    "  -h, --help       show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --               end the options, so that TEXT may begin with \"-\":\n"
    "                   vantrel-translate -- -x\n"
    "\n"
    "A refused input gives an empty output line and a message on standard error:\n"
    "  vantrel-translate: SOURCE:LINE:COLUMN: MESSAGE\n"
    "where SOURCE is the file name, <stdin> or <text>.\n"
    "Exit status: 0 if every input translated, 1 if some input was refused,\n"
    "2 on trouble (a usage error, an input that cannot be read, or output that\n"
    "cannot be written).\n";

const char tryHelp[] = "Try 'vantrel-translate --help'.\n";

const int standardInput = 0;
const int standardOutput = 1;
const int standardError = 2;

// The few system calls the filter needs, retried when a signal interrupts them.
#ifdef _WIN32
int openForReading(const char *name)
{
    return _open(name, _O_RDONLY | _O_BINARY);
}

qint64 readSome(int fd, char *buffer, qsizetype size)
{
    return _read(fd, buffer, unsigned(qMin<qsizetype>(size, INT_MAX)));
}

qint64 writeSome(int fd, const char *data, qsizetype size)
{
    return _write(fd, data, unsigned(qMin<qsizetype>(size, INT_MAX)));
}

void closeFile(int fd)
{
    _close(fd);
}

bool isTerminal(int fd)
{
    return _isatty(fd) != 0;
}

// A Windows pipe cannot be asked whether a read would wait, so the answers are written out
// before every read.
bool nextReadWaits(int)
{
    return true;
}
#else
int openForReading(const char *name)
{
    int fd;
    do
        fd = ::open(name, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

qint64 readSome(int fd, char *buffer, qsizetype size)
{
    ssize_t count;
    do
        count = ::read(fd, buffer, size_t(size));
    while (count < 0 && errno == EINTR);
    return count;
}

qint64 writeSome(int fd, const char *data, qsizetype size)
{
    ssize_t count;
    do
        count = ::write(fd, data, size_t(size));
    while (count < 0 && errno == EINTR);
    return count;
}

void closeFile(int fd)
{
    ::close(fd);
}

bool isTerminal(int fd)
{
    return ::isatty(fd) != 0;
}

bool nextReadWaits(int fd)
{
    pollfd request{fd, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&request, 1, 0);
    while (ready < 0 && errno == EINTR);
    return ready == 0;
}
#endif

// The size of a regular file, or -1 for anything else (a pipe, a terminal).
qint64 regularFileSize(int fd)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || (status.st_mode & S_IFMT) != S_IFREG)
        return -1;
    return qint64(status.st_size);
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const qint64 written = writeSome(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= qsizetype(written);
    }
    return true;
}

void report(const QByteArray &message)
{
    const QByteArray line = "vantrel-translate: " + message + '\n';
    writeAll(standardError, line.constData(), line.size());
}

// Reports output that cannot be written, with the reason the failed write left in errno.
int outputError()
{
    const int error = errno;
    report("cannot write the output: " + QByteArray(std::strerror(error)));
    return 2;
}

int usageError(const QByteArray &message)
{
    report(message);
    writeAll(standardError, tryHelp, qsizetype(sizeof tryHelp - 1));
    return 2;
}

// Standard output, written in large blocks. The answers so far are written out whenever the
// filter is about to wait for more input, so a program that feeds the filter line by line over a
// pipe gets each answer before it sends the next line.
class Output
{
public:
    Output()
    {
        // Where standard output and standard error are one file (a terminal, a pipe, or a file
        // after "2>&1"), the answers before a message are written first, so that it stands
        // after its empty line. A device such as /dev/null keeps no order worth the writes.
        struct stat out;
        struct stat err;
        m_sharedWithErrors = fstat(standardOutput, &out) == 0 && fstat(standardError, &err) == 0 &&
                             out.st_dev == err.st_dev && out.st_ino == err.st_ino &&
                             ((out.st_mode & S_IFMT) != S_IFCHR || isTerminal(standardOutput));
    }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    bool hasPending() const { return m_used > 0; }

    // Writes the text as UTF-8 and a line feed.
    void putLine(const QString &text)
    {
        const QChar *in = text.constData();
        const QChar *const end = in + text.size();
        while (in < end) {
            if (capacity - m_used < 4)
                flush();
            char *out = m_buffer + m_used;
            char *const last = m_buffer + capacity - 4; // the longest character still fits
            for (; in < end && out <= last; ++in) {
                const uint c = in->unicode();
                if (c < 0x80) {
                    *out++ = char(c);
                } else if (c < 0x800) {
                    *out++ = char(0xC0 | (c >> 6));
                    *out++ = char(0x80 | (c & 0x3F));
                } else if (QChar::isHighSurrogate(c) && in + 1 < end && in[1].isLowSurrogate()) {
                    const uint codePoint = QChar::surrogateToUcs4(in[0], in[1]);
                    ++in;
                    *out++ = char(0xF0 | (codePoint >> 18));
                    *out++ = char(0x80 | ((codePoint >> 12) & 0x3F));
                    *out++ = char(0x80 | ((codePoint >> 6) & 0x3F));
                    *out++ = char(0x80 | (codePoint & 0x3F));
                } else {
                    // A lone surrogate has no UTF-8 form; it is written as U+FFFD.
                    const uint codePoint = QChar::isSurrogate(c) ? 0xFFFD : c;
                    *out++ = char(0xE0 | (codePoint >> 12));
                    *out++ = char(0x80 | ((codePoint >> 6) & 0x3F));
                    *out++ = char(0x80 | (codePoint & 0x3F));
                }
            }
            m_used = out - m_buffer;
        }
        if (m_used == capacity)
            flush();
        m_buffer[m_used++] = '\n';
    }

    void flush()
    {
        if (!writeAll(standardOutput, m_buffer, m_used))
            failToWrite();
        m_used = 0;
    }

    // Writes a message to standard error after the answers it may refer to, where both meet.
    void reportAfterAnswers(const QByteArray &message)
    {
        if (m_sharedWithErrors)
            flush();
        report(message);
    }

private:
    // Nothing more can reach the reader, so there is no point in translating further.
    [[noreturn]] static void failToWrite() { std::exit(outputError()); }

    static constexpr qsizetype capacity = 65536;
    char m_buffer[capacity];
    qsizetype m_used = 0;
    bool m_sharedWithErrors = false;
};

enum class Sequence { Complete, Incomplete, Invalid };

// Reads one UTF-8 sequence that begins with a byte of 0x80 or above, accepting exactly the
// well-formed sequences of the Unicode standard (no overlong forms, no surrogates, nothing above
// U+10FFFF).
Sequence readSequence(const uchar *in, const uchar *end, uint &codePoint, int &length)
{
    const uchar lead = *in;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return Sequence::Invalid;
    }
    for (int i = 1; i < length; ++i) {
        if (in + i == end)
            return Sequence::Incomplete;
        const uchar next = in[i];
        if (next < low || next > high)
            return Sequence::Invalid;
        low = 0x80;
        high = 0xBF;
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    return Sequence::Complete;
}

// Turns UTF-8 bytes into the text that the dialog's input box hands to the translator for the
// same text: a no-break space becomes a space, and every character at which the box starts a
// new line becomes one line feed. Those are a line feed, a carriage return alone or followed by
// a line feed, the line and paragraph separators, and U+FDD0 and U+FDD1, which the box's
// document keeps for itself as frame marks.
class Decoder
{
public:
    explicit Decoder(bool splitLines) : m_splitLines(splitLines) {}

    // A byte-order mark is dropped only where a source begins.
    void startSource(bool byteOrderMarkPossible)
    {
        m_byteOrderMarkPossible = byteOrderMarkPossible;
        m_afterCarriageReturn = false;
        clear();
    }

    void reserve(qsizetype size) { m_text.reserve(size); }

    const QString &text() const { return m_text; }

    // Where in text() the first byte that is not UTF-8 stands, or -1.
    qsizetype firstInvalid() const { return m_firstInvalid; }

    // Decodes as much of [begin, end) as forms whole characters, all of it when the source ends
    // there, and returns how many bytes it used. When every line is an input of its own, it calls
    // lineDone() at each line end with text() holding that line, and starts the next line empty.
    template <typename LineDone>
    qsizetype decode(const char *begin, const char *end, bool sourceEnds, LineDone &&lineDone);

private:
    void clear()
    {
        m_text.resize(0); // keeps the capacity for the next input
        m_firstInvalid = -1;
    }

    QString m_text;
    qsizetype m_firstInvalid = -1;
    const bool m_splitLines;
    bool m_byteOrderMarkPossible = false;
    bool m_afterCarriageReturn = false;
};

template <typename LineDone>
qsizetype Decoder::decode(const char *begin, const char *end, bool sourceEnds, LineDone &&lineDone)
{
    const auto *in = reinterpret_cast<const uchar *>(begin);
    const auto *const stop = reinterpret_cast<const uchar *>(end);
    if (m_byteOrderMarkPossible) {
        static const uchar mark[] = {0xEF, 0xBB, 0xBF};
        const size_t available = size_t(stop - in);
        if (available < 3 && !sourceEnds && std::memcmp(in, mark, available) == 0)
            return 0; // too early to tell
        if (available >= 3 && std::memcmp(in, mark, 3) == 0)
            in += 3;
        m_byteOrderMarkPossible = false;
    }

    // Every byte gives at most one UTF-16 unit, so this much room is always enough.
    qsizetype length = m_text.size();
    m_text.resize(length + (stop - in));
    QChar *base = m_text.data();
    QChar *out = base + length;
    while (in < stop) {
        const uchar byte = *in;
        bool lineEnds = false;
        if (byte < 0x80) {
            ++in;
            if (byte == '\n') {
                // The carriage return before it has already ended the line.
                lineEnds = !m_afterCarriageReturn;
                m_afterCarriageReturn = false;
            } else if (byte == '\r') {
                lineEnds = true;
                m_afterCarriageReturn = true;
            } else {
                *out++ = QChar(ushort(byte));
                m_afterCarriageReturn = false;
                continue;
            }
            if (!lineEnds)
                continue;
        } else {
            m_afterCarriageReturn = false;
            uint codePoint = 0;
            int sequenceLength = 0;
            const Sequence sequence = readSequence(in, stop, codePoint, sequenceLength);
            if (sequence == Sequence::Incomplete && !sourceEnds)
                break;
            if (sequence != Sequence::Complete) {
                if (m_firstInvalid < 0)
                    m_firstInvalid = out - base;
                *out++ = QChar(QChar::ReplacementCharacter);
                ++in;
                continue;
            }
            in += sequenceLength;
            if (codePoint == QChar::Nbsp) {
                *out++ = QLatin1Char(' ');
                continue;
            }
            if (codePoint == QChar::LineSeparator || codePoint == QChar::ParagraphSeparator ||
                codePoint == 0xFDD0 || codePoint == 0xFDD1) {
                lineEnds = true;
            } else if (QChar::requiresSurrogates(codePoint)) {
                *out++ = QChar(QChar::highSurrogate(codePoint));
                *out++ = QChar(QChar::lowSurrogate(codePoint));
                continue;
            } else {
                *out++ = QChar(ushort(codePoint));
                continue;
            }
        }
        // Here a line ends.
        if (!m_splitLines) {
            *out++ = QLatin1Char('\n');
            continue;
        }
        m_text.resize(out - base);
        lineDone();
        clear();
        m_text.resize(stop - in);
        base = out = m_text.data();
    }
    m_text.resize(out - base);
    return reinterpret_cast<const char *>(in) - begin;
}

struct Place
{
    qint64 line = 1;
    qint64 column = 1;
};

// The 1-based line and column of a position in the text, counting characters (a surrogate pair
// is one) the way the translator counts them.
Place locate(const QString &text, qsizetype position)
{
    Place place;
    const QChar *const chars = text.constData();
    for (qsizetype i = 0; i < position; ++i) {
        if (chars[i] == QLatin1Char('\n')) {
            ++place.line;
            place.column = 1;
        } else if (!chars[i].isLowSurrogate() || i == 0 || !chars[i - 1].isHighSurrogate()) {
            ++place.column;
        }
    }
    return place;
}

// Just past the last character that is not white space: where an input that ends too early
// needed more.
qsizetype endOfContent(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0) {
        const QChar c = text.at(end - 1);
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            break;
        --end;
    }
    return end;
}

// Writes the answer to one input and, for a refused input, a message saying where and why.
// lineNumber is the input's line in its source when every line is an input of its own, else 0.
// Returns whether the input was translated.
bool answer(const QString &text, qsizetype firstInvalid, const QByteArray &source,
            qint64 lineNumber, Output &output)
{
    // One translation gives both the answer and, for a refused input, the place where it stops,
    // so a refused input is not translated twice.
    InfixTranslation result;
    if (firstInvalid < 0) {
        result = translateInfixDetailed(text);
        if (result.accepted()) {
            output.putLine(result.postfix);
            return true;
        }
    }
    output.putLine(QString());

    Place place;
    const char *message;
    if (firstInvalid >= 0) {
        place = locate(text, firstInvalid);
        message = "invalid UTF-8";
    } else {
        if (result.stopsAtEnd) {
            place = locate(text, endOfContent(text));
        } else {
            place.line = result.stopLine;
            place.column = result.stopColumn;
        }
        if (result.nestedTooDeeply)
            message = "nested too deeply";
        else if (!result.stopsAtEnd)
            message = "cannot translate";
        else if (lineNumber > 0)
            message = "cannot translate: unexpected end of line";
        else
            message = "cannot translate: unexpected end of input";
    }
    if (lineNumber > 0)
        place.line = lineNumber;
    output.reportAfterAnswers(source + ':' + QByteArray::number(place.line) + ':' +
                              QByteArray::number(place.column) + ": " + message);
    return false;
}

struct Options
{
    bool lines = false;
    QList<QByteArray> files;
    QList<QByteArray> texts;
};

// The bytes of a command-line argument as UTF-8.
QByteArray argumentBytes(const char *argument)
{
#ifdef _WIN32
    // Windows hands over the arguments in the local code page.
    return QString::fromLocal8Bit(argument).toUtf8();
#else
    return QByteArray(argument);
#endif
}

QString decodeArgument(const QByteArray &bytes)
{
    Decoder decoder(false);
    decoder.startSource(false);
    decoder.decode(bytes.constData(), bytes.constData() + bytes.size(), true, [] {});
    return decoder.text();
}

// Hints at "--" only where the argument is a whole expression, such as "-x", rather than a
// mistyped option.
QByteArray unknownOption(const QByteArray &argument)
{
    QByteArray message = "unknown option '" + argument + '\'';
    const QByteArray bytes = argumentBytes(argument.constData());
    for (const char c : bytes) {
        if (uchar(c) < 0x20)
            return message;
    }
    if (translateInfix(decodeArgument(bytes)).isEmpty())
        return message;
    // The translator accepts no quote, so single quotes always protect the expression.
    bool plain = true;
    for (const char c : argument) {
        if (!std::strchr("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-./_", c))
            plain = false;
    }
    return message + "; to translate it, write: vantrel-translate -- " +
           (plain ? argument : '\'' + argument + '\'');
}

// Prints the usage text or the version; returns the exit status.
int printInfo(const char *text)
{
    return writeAll(standardOutput, text, qsizetype(std::strlen(text))) ? 0 : outputError();
}

// Returns -1 to go on, otherwise the exit status.
int parseArguments(int argc, char *argv[], Options &options)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (optionsEnded || arg.isEmpty() || arg.at(0) != '-') {
            options.texts.append(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--lines") {
            options.lines = true;
        } else if (arg == "-f" || arg == "--file") {
            if (i + 1 == argc)
                return usageError("option '" + arg + "' needs a FILE");
            options.files.append(argv[++i]);
        } else if (arg.startsWith("--file=")) {
            options.files.append(arg.mid(7));
        } else if (arg.startsWith("-f") && !arg.startsWith("--")) {
            options.files.append(arg.mid(2));
        } else if (arg == "-h" || arg == "--help") {
            return printInfo(usageText);
        } else if (arg == "--version") {
            return printInfo("vantrel-translate " VANTREL_VERSION "\n");
        } else {
            return usageError(unknownOption(arg));
        }
    }
    if (options.texts.size() > 1)
        return usageError("more than one TEXT given (quote an expression that contains spaces)");
    if (!options.texts.isEmpty() && options.lines)
        return usageError("TEXT cannot be given together with --lines");
    if (!options.texts.isEmpty() && !options.files.isEmpty())
        return usageError("TEXT cannot be given together with --file");
    return -1;
}

// The state of one run over its sources.
class Filter
{
public:
    explicit Filter(bool lines) : m_lines(lines), m_decoder(lines), m_buffer(65536) {}

    int translateText(const QByteArray &bytes)
    {
        m_decoder.startSource(false);
        m_decoder.decode(bytes.constData(), bytes.constData() + bytes.size(), true, [] {});
        answerWhole("<text>");
        return finish();
    }

    int translateFiles(const QList<QByteArray> &files)
    {
        for (const QByteArray &file : files)
            translateSource(file);
        return finish();
    }

private:
    void translateSource(const QByteArray &file)
    {
        const bool isStandardInput = file == "-";
        const QByteArray source = isStandardInput ? QByteArray("<stdin>") : file;
        int fd = standardInput;
        if (!isStandardInput) {
            fd = openForReading(file.constData());
            if (fd < 0) {
                const int error = errno;
                trouble("cannot open " + source, error);
                return;
            }
        }
        // Reading standard input a second time goes on where the first read stopped.
        m_decoder.startSource(!isStandardInput || !m_standardInputStarted);
        if (isStandardInput)
            m_standardInputStarted = true;
        if (!m_lines) {
            // A file's text takes at most one UTF-16 unit per byte.
            const qint64 size = regularFileSize(fd);
            if (size > 0 && size < qint64(1) << 31)
                m_decoder.reserve(qsizetype(size));
        }

        qint64 lineNumber = 0;
        const auto lineDone = [&] {
            ++lineNumber;
            if (!answer(m_decoder.text(), m_decoder.firstInvalid(), source, lineNumber, m_output))
                m_refused = true;
        };
        char *const buffer = m_buffer.data();
        const qsizetype size = qsizetype(m_buffer.size());
        qsizetype kept = 0;
        int readError = 0;
        for (;;) {
            if (m_output.hasPending() && nextReadWaits(fd))
                m_output.flush();
            const qint64 count = readSome(fd, buffer + kept, size - kept);
            if (count < 0) {
                readError = errno;
                break;
            }
            const bool sourceEnds = count == 0;
            const qsizetype available = kept + qsizetype(count);
            const qsizetype used =
                m_decoder.decode(buffer, buffer + available, sourceEnds, lineDone);
            kept = available - used;
            std::memmove(buffer, buffer + used, size_t(kept));
            if (sourceEnds)
                break;
        }
        if (readError != 0) {
            // Whatever was read of this source is no input; earlier answers stay.
            trouble("cannot read " + source, readError);
        } else if (!m_lines) {
            answerWhole(source);
        } else if (!m_decoder.text().isEmpty()) {
            lineDone(); // the text after the last line break
        }
        if (!isStandardInput)
            closeFile(fd);
        m_decoder.startSource(false);
    }

    void answerWhole(const QByteArray &source)
    {
        if (!answer(m_decoder.text(), m_decoder.firstInvalid(), source, 0, m_output))
            m_refused = true;
    }

    // Reports what went wrong, with the system's reason.
    void trouble(const QByteArray &what, int error)
    {
        m_output.reportAfterAnswers(what + ": " + QByteArray(std::strerror(error)));
        m_trouble = true;
    }

    int finish()
    {
        m_output.flush();
        return m_trouble ? 2 : m_refused ? 1 : 0;
    }

    const bool m_lines;
    Decoder m_decoder;
    Output m_output;
    std::vector<char> m_buffer;
    bool m_standardInputStarted = false;
    bool m_refused = false;
    bool m_trouble = false;
};

} // namespace

int main(int argc, char *argv[])
{
#ifdef _WIN32
    // The output must be byte-exact, so no "\n" may become "\r\n" on the way.
    _setmode(standardInput, _O_BINARY);
    _setmode(standardOutput, _O_BINARY);
    _setmode(standardError, _O_BINARY);
#endif

    Options options;
    const int status = parseArguments(argc, argv, options);
    if (status >= 0)
        return status;

    Filter filter(options.lines);
    if (!options.texts.isEmpty())
        return filter.translateText(argumentBytes(options.texts.first().constData()));
    if (options.files.isEmpty())
        options.files.append("-");
    return filter.translateFiles(options.files);
}
