#include "system.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <QString>
#include <climits>
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace vantrel::cli {

namespace {

bool isTerminal(int fd);

} // namespace

#ifdef _WIN32

QList<QByteArray> startProgram(int argc, char *argv[])
{
    // The output must be byte-exact, so no "\n" may become "\r\n" on the way.
    _setmode(standardInput, _O_BINARY);
    _setmode(standardOutput, _O_BINARY);
    _setmode(standardError, _O_BINARY);
    // Windows hands over the arguments in the local code page.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]).toUtf8());
    return arguments;
}

int openForReading(const QByteArray &name)
{
    return _open(name.constData(), _O_RDONLY | _O_BINARY);
}

void closeFile(int fd)
{
    _close(fd);
}

qint64 readSome(int fd, char *buffer, qsizetype size)
{
    return _read(fd, buffer, unsigned(qMin<qsizetype>(size, INT_MAX)));
}

// A Windows pipe cannot be asked whether a read would wait, so the answers are written out
// before every read.
bool nextReadWaits(int)
{
    return true;
}

static qint64 writeSome(int fd, const char *data, qsizetype size)
{
    return _write(fd, data, unsigned(qMin<qsizetype>(size, INT_MAX)));
}

namespace {

bool isTerminal(int fd)
{
    return _isatty(fd) != 0;
}

} // namespace

#else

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

qint64 readSome(int fd, char *buffer, qsizetype size)
{
    for (;;) {
        const ssize_t count = ::read(fd, buffer, size_t(size));
        if (count >= 0)
            return count;
        if (errno == EINTR)
            continue;
        if (!tryAgain(errno) || !awaitReady(fd, POLLIN))
            return -1;
    }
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

static qint64 writeSome(int fd, const char *data, qsizetype size)
{
    for (;;) {
        const ssize_t count = ::write(fd, data, size_t(size));
        if (count >= 0)
            return count;
        if (errno == EINTR)
            continue;
        if (!tryAgain(errno) || !awaitReady(fd, POLLOUT))
            return -1;
    }
}

#endif

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const qint64 written = writeSome(fd, data, size);
        if (written < 0)
            return false;
        if (written == 0) {
            errno = EIO; // a write that takes nothing would be repeated for ever
            return false;
        }
        data += written;
        size -= qsizetype(written);
    }
    return true;
}

qint64 regularFileSize(int fd)
{
    struct stat status;
    if (fstat(fd, &status) != 0 || (status.st_mode & S_IFMT) != S_IFREG)
        return -1;
    return qint64(status.st_size);
}

QByteArray errorText(int error)
{
    return QByteArray(std::strerror(error));
}

Output::Output() : m_buffer(new char[capacity])
{
    // A device such as /dev/null keeps no order worth the writes.
    struct stat out;
    struct stat err;
    m_sharedWithErrors = fstat(standardOutput, &out) == 0 && fstat(standardError, &err) == 0 &&
                         out.st_dev == err.st_dev && out.st_ino == err.st_ino &&
                         ((out.st_mode & S_IFMT) != S_IFCHR || isTerminal(standardOutput));
}

Output::~Output()
{
    delete[] m_buffer;
}

char *Output::room(qsizetype needed)
{
    if (capacity - m_used < needed)
        flush();
    return m_buffer + m_used;
}

bool Output::flush()
{
    if (m_error == 0 && !writeAll(standardOutput, m_buffer, m_used))
        m_error = errno;
    m_used = 0;
    return m_error == 0;
}

} // namespace vantrel::cli
