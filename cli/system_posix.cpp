// The filter's system calls on POSIX systems.
#include "system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace vantrel::cli {

QList<QByteArray> startProgram(int argc, char *argv[])
{
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    return arguments;
}

int openForReading(const QByteArray &name)
{
    int fd;
    do
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

void closeFile(int fd)
{
    ::close(fd);
}

namespace {

// Waits until the descriptor is ready for the given events. A parent may hand over a
// non-blocking descriptor (Node.js does), where "try again" only means "not yet".
bool awaitReady(int fd, short events)
{
    pollfd request{fd, events, 0};
    int ready;
    do
        ready = ::poll(&request, 1, -1);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

bool tryAgain(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

bool isTerminal(int fd)
{
    return ::isatty(fd) != 0;
}

} // namespace

// A device such as /dev/null keeps no order worth the writes.
bool outputSharedWithErrors()
{
    struct stat out;
    struct stat err;
    return fstat(standardOutput, &out) == 0 && fstat(standardError, &err) == 0 &&
           out.st_dev == err.st_dev && out.st_ino == err.st_ino &&
           ((out.st_mode & S_IFMT) != S_IFCHR || isTerminal(standardOutput));
}

// Makes a read or write again after an interrupt, and after waiting for the descriptor where it
// would have had to wait.
template <typename Transfer> static qint64 retried(int fd, short event, Transfer transfer)
{
    for (;;) {
        const ssize_t count = transfer();
        if (count >= 0)
            return count;
        if (errno == EINTR)
            continue;
        if (!tryAgain(errno) || !awaitReady(fd, event))
            return -1;
    }
}

qint64 readSome(int fd, char *buffer, qsizetype size)
{
    return retried(fd, POLLIN, [&] { return ::read(fd, buffer, size_t(size)); });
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

qint64 writeSome(int fd, const char *data, qsizetype size)
{
    return retried(fd, POLLOUT, [&] { return ::write(fd, data, size_t(size)); });
}

// SIGPIPE ends the program, without a word, before a write to a pipe whose reader has gone can
// fail; where the signal is ignored, the failure is reported as any other.
bool readerHasGone(int)
{
    return false;
}

bool windowsConventions()
{
    return false;
}

bool coloursOnStandardError()
{
    const char *const term = std::getenv("TERM");
    return isTerminal(standardError) && !(term && std::strcmp(term, "dumb") == 0);
}

} // namespace vantrel::cli
