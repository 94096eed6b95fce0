// What the filter asks of the operating system: its arguments, descriptors read and written in
// full through interrupted calls and non-blocking descriptors. The I/O reports errors and leaves
// the exit status to the filter. Each system has its own file (system_posix.cpp,
// system_windows.cpp); system.cpp holds what is the same on every system.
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

// Writes some of the bytes, waiting where the descriptor does not wait by itself. Returns the
// number written, or -1 with the reason in errno.
qint64 writeSome(int fd, const char *data, qsizetype size);

// Writes everything, waiting where the descriptor does not wait by itself. Returns false with the
// reason in errno when that cannot be done.
bool writeAll(int fd, const char *data, qsizetype size);

// Whether a failed write's reason says that the reader of a pipe has gone, which must end the
// program at once and without a word, as SIGPIPE does where there is one.
bool readerHasGone(int error);

// Whether standard output and standard error are one file (a terminal, a pipe, or a file after
// "2>&1"), so that a message must follow the answers written before it.
bool outputSharedWithErrors();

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

} // namespace vantrel::cli
