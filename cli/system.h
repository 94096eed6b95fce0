// What the filter asks of the operating system: its arguments, descriptors read and written in
// full through interrupted calls and non-blocking descriptors, and the output buffer. This is the
// only part of the filter that differs between systems.
#pragma once

#include <QByteArray>
#include <QList>

namespace vantrel::cli {

constexpr int standardInput = 0;
constexpr int standardOutput = 1;
constexpr int standardError = 2;

// Makes the standard descriptors pass bytes unchanged, and returns the arguments after the
// program's name as UTF-8.
QList<QByteArray> startProgram(int argc, char *argv[]);

// Returns a descriptor, or -1 with the reason in errno.
int openForReading(const QByteArray &name);
void closeFile(int fd);

// Reads up to size bytes, waiting for them if the descriptor does not wait by itself. Returns the
// number read, 0 at the end, or -1 with the reason in errno.
qint64 readSome(int fd, char *buffer, qsizetype size);

// Whether a read would wait for more input than has arrived.
bool nextReadWaits(int fd);

// Writes everything, waiting where the descriptor does not wait by itself. Returns false with the
// reason in errno when that cannot be done.
bool writeAll(int fd, const char *data, qsizetype size);

// The size of a regular file, or -1 for anything else (a pipe, a terminal).
qint64 regularFileSize(int fd);

// Whether the filter follows Windows' conventions: "/?" asks for the help, and file names in
// messages are quoted as cmd reads them.
bool windowsConventions();

// Whether standard error is a terminal that shows ANSI colours (on Windows, a console that was
// switched to them).
bool coloursOnStandardError();

// The system's words for an error number.
QByteArray errorText(int error);

// Standard output, written in large blocks from a buffer of its own (not on the stack, which may
// be small). After a failed write it keeps the reason and writes nothing more.
class Output
{
public:
    Output();
    ~Output();
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // Whether standard output and standard error are one file (a terminal, a pipe, or a file
    // after "2>&1"), so that a message must follow the answers written before it.
    bool sharedWithErrors() const { return m_sharedWithErrors; }
    bool hasPending() const { return m_used > 0; }

    // Room for at least `needed` bytes (at most a few); commit() says where the writing ended.
    char *room(qsizetype needed);
    const char *end() const { return m_buffer + capacity; }
    void commit(char *writtenUpTo) { m_used = writtenUpTo - m_buffer; }

    bool flush();
    // The reason of the failed write, or 0.
    int error() const { return m_error; }

private:
    static constexpr qsizetype capacity = 65536;
    char *const m_buffer;
    qsizetype m_used = 0;
    int m_error = 0;
    bool m_sharedWithErrors = false;
};

} // namespace vantrel::cli
