// What the filter asks of the system in the same way everywhere.
#include "system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <sys/types.h>

namespace vantrel::cli {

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

} // namespace vantrel::cli
