#include "filter.h"

#include "encoding.h"
#include "output.h"
#include "system.h"
#include "text.h"
#include <vantrel/translateinfix.h>

#include "postfixoutput.h"
#include "translation_testing.h"

#include <QString>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace vantrel::cli {

namespace {

const QByteArray standardInputName = QByteArrayLiteral("-");
const QByteArray standardInputSource = QByteArrayLiteral("<stdin>");

// A file name in a message, quoted as the system's shell reads it.
QByteArray nameInMessage(const QByteArray &file)
{
    return windowsConventions() ? quotedForCmd(file) : quotedName(file);
}

// A write that failed because the reader has gone ends the program at once and without a word,
// as SIGPIPE does where there is one.
void endIfReaderHasGone(int error)
{
    if (readerHasGone(error))
        std::_Exit(int(ExitStatus::Trouble));
}

// A file, or standard input, as a message about trouble without a place names it.
QByteArray sourceInTrouble(const QByteArray &file)
{
    return file == standardInputName ? standardInputSource : nameInMessage(file);
}

// The postfix text of an input translated as bytes, in memory from malloc that stays for the next
// input while it is small.
class AnswerBytes final : public internal::BytePostfixStorage
{
public:
    AnswerBytes() = default;
    AnswerBytes(const AnswerBytes &) = delete;
    AnswerBytes &operator=(const AnswerBytes &) = delete;
    ~AnswerBytes() { std::free(m_bytes); }

    char *resize(std::size_t size) override
    {
        if (size > m_capacity) {
            char *const grown = static_cast<char *>(std::realloc(m_bytes, size));
            if (!grown)
                throw std::bad_alloc();
            m_bytes = grown;
            m_capacity = size;
        }
        return m_bytes;
    }
    const char *bytes() const { return m_bytes; }

    // Gives back what a long line took.
    void trim()
    {
        if (m_capacity > keptCapacity) {
            std::free(m_bytes);
            m_bytes = nullptr;
            m_capacity = 0;
        }
    }

private:
    static constexpr std::size_t keptCapacity = std::size_t(1) << 20;
    char *m_bytes = nullptr;
    std::size_t m_capacity = 0;
};

// The state of one run over its sources.
class Filter : private Decoder::Receiver
{
public:
    Filter(bool whole, bool records, const DiagnosticStyle &style)
        : m_style(style), m_decoder(whole     ? Decoder::Cut::Nowhere
                                    : records ? Decoder::Cut::AtNul
                                              : Decoder::Cut::AtLineEnds),
          m_separator(records ? '\0' : '\n')
    {
    }

    ExitStatus translateText(const QByteArray &bytes)
    {
        guard([&] {
            m_placeName = "<text>";
            m_decoder.startSource(false);
            m_decoder.decode(bytes.constData(), bytes.constData() + bytes.size(), true, *this);
            inputDone();
        });
        return finish();
    }

    ExitStatus translateFiles(const QList<QByteArray> &files)
    {
        for (const QByteArray &file : files) {
            if (m_stopped)
                break;
            guard([&] { translateSource(file); });
        }
        return finish();
    }

    ExitStatus translateNamedFiles(const QByteArray &namesFile)
    {
        guard([&] { readNames(namesFile); });
        return finish();
    }

private:
    // Out of memory anywhere ends the run with the answers so far and a message at the place of
    // the input that needed more.
    template <typename Work> void guard(Work &&work)
    {
        try {
            work();
        } catch (const std::bad_alloc &) {
            m_decoder.release();
            outOfMemory(m_decoder.cut() == Decoder::Cut::Nowhere ? 1 : m_inputNumber + 1, 1);
        }
    }

    void readNames(const QByteArray &namesFile)
    {
        const bool fromStandardInput = namesFile == standardInputName;
        const QByteArray namesSource = sourceInTrouble(namesFile);
        int fd = standardInput;
        if (!fromStandardInput && (fd = openForReading(namesFile)) < 0) {
            const int error = errno;
            trouble("cannot open " + namesSource, error);
            return;
        }
        QByteArray chunk(65536, Qt::Uninitialized);
        QByteArray name;
        qint64 nameNumber = 0;
        const auto nameDone = [&] {
            ++nameNumber;
            if (name.isEmpty()) {
                trouble(namesSource + ':' + QByteArray::number(nameNumber) +
                        ": invalid zero-length file name");
            } else if (fromStandardInput && name == standardInputName) {
                trouble("when reading file names from standard input, no file name of '-' "
                        "allowed");
            } else {
                translateSource(name);
            }
            name.resize(0);
        };
        for (;;) {
            if (m_stopped)
                break;
            if (m_output.hasPending() && nextReadWaits(fd))
                flushOutput();
            const qint64 count = readSome(fd, chunk.data(), chunk.size());
            if (count < 0) {
                const int error = errno;
                trouble("cannot read " + namesSource, error);
                break;
            }
            if (count == 0) {
                if (!name.isEmpty())
                    nameDone(); // a last name without its NUL
                break;
            }
            const char *next = chunk.constData();
            const char *const end = next + count;
            while (next < end && !m_stopped) {
                const char *const nul = static_cast<const char *>(std::memchr(next, 0, end - next));
                name.append(next, int((nul ? nul : end) - next));
                if (!nul)
                    break;
                nameDone();
                next = nul + 1;
            }
        }
        if (!fromStandardInput)
            closeFile(fd);
    }

    void translateSource(const QByteArray &file)
    {
        const bool isStandardInput = file == standardInputName;
        m_placeName = isStandardInput ? standardInputSource : nameBeforePlace(file);
        m_inputNumber = 0;
        int fd = standardInput;
        if (!isStandardInput && (fd = openForReading(file)) < 0) {
            const int error = errno;
            trouble("cannot open " + sourceInTrouble(file), error);
            return;
        }
        // Reading standard input a second time goes on where the first read stopped.
        const bool atStart = !isStandardInput || !m_standardInputStarted;
        m_decoder.startSource(atStart);
        if (isStandardInput)
            m_standardInputStarted = true;
        if (m_decoder.cut() == Decoder::Cut::Nowhere) {
            // A file's text takes at most one UTF-16 unit per byte.
            const qint64 size = regularFileSize(fd);
            if (size > 0)
                m_decoder.reserve(qsizetype(size));
        }

        if (m_buffer.isEmpty())
            m_buffer = QByteArray(65536, Qt::Uninitialized);
        char *const buffer = m_buffer.data();
        const qsizetype size = m_buffer.size();
        qsizetype kept = 0;
        int readError = 0;
        // The encoding is told by the first two bytes (a byte-order mark), or the first few.
        bool encodingKnown = !atStart;
        bool refusedEncoding = false;
        Encoding &encoding = m_encoding;
        if (atStart)
            encoding = Encoding::Utf8;
        m_converted.resize(0);
        while (!m_stopped) {
            // A program that feeds the filter over a pipe gets each answer before it must send
            // the next input.
            if (m_output.hasPending() && nextReadWaits(fd))
                flushOutput();
            const qint64 count = readSome(fd, buffer + kept, size - kept);
            if (count < 0) {
                readError = errno;
                break;
            }
            const bool sourceEnds = count == 0;
            const qsizetype available = kept + qsizetype(count);
            if (!encodingKnown && (available >= 2 || sourceEnds)) {
                encodingKnown = true;
                encoding = markedEncoding(buffer, buffer + available);
                const char *const unmarked =
                    encoding == Encoding::Utf8 && m_decoder.cut() != Decoder::Cut::AtNul
                        ? unmarkedUtf16(buffer, buffer + available)
                        : nullptr;
                if (unmarked) {
                    // Read as UTF-8, every character would be refused, each on a line of its own.
                    const QByteArray name =
                        isStandardInput ? QByteArray() : ' ' + nameInMessage(file);
                    trouble(sourceInTrouble(file) + " is " + unmarked +
                            " without a byte-order mark; convert it to UTF-8 first: iconv -f " +
                            unmarked + " -t UTF-8" + name);
                    refusedEncoding = true;
                    break;
                }
            }
            qsizetype used = 0;
            if (!encodingKnown) {
                used = 0;
            } else if (encoding == Encoding::Utf8) {
                used = m_decoder.decode(buffer, buffer + available, sourceEnds, *this);
            } else {
                // UTF-16 goes to the decoder as UTF-8, its byte-order mark included, which the
                // decoder drops at the start of a source.
                used = utf16ToUtf8(encoding, buffer, buffer + available, sourceEnds, m_converted);
                const char *const converted = m_converted.constData();
                const qsizetype decoded =
                    m_decoder.decode(converted, converted + m_converted.size(), sourceEnds, *this);
                m_converted.remove(0, decoded);
            }
            kept = available - used;
            std::memmove(buffer, buffer + used, size_t(kept));
            if (sourceEnds)
                break;
        }
        if (readError != 0) {
            // Whatever was read of this source is no input; earlier answers stay.
            trouble("cannot read " + sourceInTrouble(file), readError);
        } else if (!m_stopped && !refusedEncoding &&
                   (m_decoder.cut() == Decoder::Cut::Nowhere || !m_decoder.isEmpty())) {
            inputDone(); // the whole source, or the text after the last line end
        }
        if (!isStandardInput)
            closeFile(fd);
        m_decoder.startSource(false);
    }

    // Writes the answer to one input and, for a refused input, a message saying where and why.
    void inputDone() override
    {
        if (m_stopped)
            return;
        ++m_inputNumber;
        if (m_decoder.isAscii() && answeredAsAscii())
            return;
        const QString text = m_decoder.text();
        InfixTranslation result;
        const bool valid = m_decoder.invalidLine() == 0;
        if (valid) {
            result = translateInfixDetailed(text);
            if (result.accepted()) {
                putAnswer(result.postfix);
                if (m_style.warnings && result.warningCount > 0)
                    warnAbout(text);
                return;
            }
            if (result.outOfMemory) {
                if (result.stopLine > 0)
                    outOfMemory(result.stopLine, result.stopColumn);
                else
                    outOfMemory(1, 1);
                return;
            }
        }
        putAnswer(QString());
        m_refused = true;

        QByteArray message;
        QByteArray code = result.code.toLatin1();
        qsizetype line = valid ? result.stopLine : m_decoder.invalidLine();
        qsizetype column = valid ? result.stopColumn : m_decoder.invalidColumn();
        if (!valid) {
            message = m_encoding == Encoding::Utf8 ? "invalid UTF-8" : "invalid UTF-16";
            code = m_encoding == Encoding::Utf8 ? "invalid-utf8" : "invalid-utf16";
        } else if (!result.stopsAtEnd) {
            message = result.reason.toUtf8();
        } else if (m_decoder.cut() == Decoder::Cut::AtLineEnds) {
            message = "unexpected end of line: " + result.reason.toUtf8();
        } else {
            message = "unexpected end of input: " + result.reason.toUtf8();
        }
        QList<Mark> marks{{line, column, 1, "error", message, code}};
        if (valid && result.relatedLine > 0)
            marks.append({result.relatedLine, result.relatedColumn, 1, "note",
                          result.related.toUtf8(), result.relatedCode.toLatin1()});
        reportAt(marks, text);
    }

    // Reports what an accepted input holds that a person most likely mistyped; the answer and
    // the exit status stay as they are.
    void warnAbout(const QString &text)
    {
        for (const InfixWarning &warning : infixWarnings(text)) {
            reportAt({{warning.line, warning.column, 1, "warning", warning.message.toUtf8(),
                       warning.code.toLatin1()}},
                     text);
        }
    }

    // Reports marks in the current input, whose line numbers the source's take over where the
    // source is cut into inputs.
    void reportAt(const QList<Mark> &marks, const QString &text)
    {
        const qsizetype offset =
            m_decoder.cut() != Decoder::Cut::Nowhere ? qsizetype(m_inputNumber) - 1 : 0;
        writeAfterAnswers(renderDiagnostic(m_placeName, offset, marks, text, m_style));
    }

    void outOfMemory(qsizetype line, qsizetype column)
    {
        if (m_decoder.cut() != Decoder::Cut::Nowhere)
            m_inputNumber = qMax<qint64>(m_inputNumber, line);
        // The input's text is gone by now, and there is too little memory to show it anyway.
        DiagnosticStyle style = m_style;
        style.showSource = false;
        const qsizetype shownLine =
            m_decoder.cut() != Decoder::Cut::Nowhere ? qsizetype(m_inputNumber) : line;
        writeAfterAnswers(renderDiagnostic(
            m_placeName, 0, {{shownLine, column, 1, "error", "out of memory", "out-of-memory"}},
            QString(), style));
        m_trouble = true;
        m_stopped = true;
    }

    // Translates an input of ASCII as bytes and writes its answer, where that is the whole
    // answer: accepted without anything to warn about. Any other input is left to the Qt layer,
    // which says what there is to say about it.
    bool answeredAsAscii()
    {
        const QByteArray &bytes = m_decoder.ascii();
        internal::AsciiCall call;
        call.text = std::string_view(bytes.constData(), std::size_t(bytes.size()));
        call.storage = &m_answer;
        std::size_t length = 0;
        const bool answered = internal::translateAcceptedAscii(call, length);
        if (answered)
            putAnswer(m_answer.bytes(), qsizetype(length));
        m_answer.trim();
        return answered;
    }

    void putAnswer(const QString &text)
    {
        const QChar *in = text.constData();
        const QChar *const end = in + text.size();
        while (in < end)
            m_output.commit(encodeUtf8(in, end, m_output.room(4), m_output.end()));
        putSeparator();
    }

    void putAnswer(const char *bytes, qsizetype size)
    {
        while (size > 0) {
            char *const out = m_output.room(1);
            const qsizetype count = qMin(size, qsizetype(m_output.end() - out));
            std::memcpy(out, bytes, std::size_t(count));
            m_output.commit(out + count);
            bytes += count;
            size -= count;
        }
        putSeparator();
    }

    void putSeparator()
    {
        char *out = m_output.room(1);
        *out++ = m_separator;
        m_output.commit(out);
        if (m_output.error() != 0) {
            endIfReaderHasGone(m_output.error());
            m_stopped = true; // nothing more can reach the reader
        }
    }

    // Writes out the answers a message to standard error may refer to, where both meet.
    void answersFirst()
    {
        if (m_output.sharedWithErrors())
            flushOutput();
    }

    void writeAfterAnswers(const QByteArray &line)
    {
        answersFirst();
        if (!writeAll(standardError, line.constData(), line.size()))
            endIfReaderHasGone(errno);
    }

    void flushOutput()
    {
        m_output.flush();
        endIfReaderHasGone(m_output.error());
    }

    // Reports what went wrong, with the system's reason.
    void trouble(const QByteArray &what, int error = 0)
    {
        answersFirst();
        reportProblem(error != 0 ? what + ": " + errorText(error) : what);
        m_trouble = true;
    }

    ExitStatus finish()
    {
        flushOutput();
        if (m_output.error() != 0) {
            reportProblem("cannot write the output: " + errorText(m_output.error()));
            return ExitStatus::Trouble;
        }
        return m_trouble   ? ExitStatus::Trouble
               : m_refused ? ExitStatus::Refused
                           : ExitStatus::Translated;
    }

    const DiagnosticStyle m_style;
    Decoder m_decoder;
    AnswerBytes m_answer;
    Output m_output;
    QByteArray m_buffer;
    QByteArray m_converted;               // UTF-16 read as UTF-8, not yet decoded
    Encoding m_encoding = Encoding::Utf8; // of the current source
    QByteArray m_placeName; // the current source as a message puts it in front of a place
    qint64 m_inputNumber = 0;
    const char m_separator;
    bool m_standardInputStarted = false;
    bool m_refused = false;
    bool m_trouble = false;
    bool m_stopped = false;
};

} // namespace

ExitStatus translateText(const QByteArray &text, bool records, const DiagnosticStyle &style)
{
    return Filter(true, records, style).translateText(text);
}

ExitStatus translateSources(const Sources &sources)
{
    Filter filter(sources.whole, sources.records, sources.style);
    if (sources.namesFromFile)
        return filter.translateNamedFiles(sources.namesFile);
    return filter.translateFiles(sources.files.isEmpty() ? QList<QByteArray>{standardInputName}
                                                         : sources.files);
}

ExitStatus printInformation(const QByteArray &text)
{
    if (writeAll(standardOutput, text.constData(), text.size()))
        return ExitStatus::Translated;
    const int error = errno;
    endIfReaderHasGone(error);
    reportProblem("cannot write the output: " + errorText(error));
    return ExitStatus::Trouble;
}

void reportProblem(const QByteArray &message)
{
    const QByteArray line = "vantrel-translate: " + message + '\n';
    if (!writeAll(standardError, line.constData(), line.size()))
        endIfReaderHasGone(errno);
}

} // namespace vantrel::cli
