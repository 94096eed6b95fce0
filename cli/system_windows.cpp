// The filter's system calls on Windows: descriptors of the C runtime, with consoles read and
// written as UTF-16, and arguments taken from the wide command line.
#include "system.h"

#include "unicodetext.h"

#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace vantrel::cli {

namespace {

HANDLE handleOf(int fd)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool isConsole(int fd)
{
    DWORD mode = 0;
    return GetConsoleMode(handleOf(fd), &mode) != 0;
}

// How much of the text ends where a character ends: a character cut off at the end is left out.
qsizetype completeCharacters(const char *data, qsizetype size)
{
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const uchar c = uchar(data[size - back]);
        if (!internal::isUtf8Continuation(c))
            return internal::utf8SequenceLength(c) > back ? size - back : size;
    }
    return size;
}

// A console shows UTF-16 text written with WriteConsoleW; bytes written to it would be read in
// its code page. Standard output and standard error are written as UTF-16 where they are
// consoles, and as the bytes themselves everywhere else (pipes, files). A character split
// between two writes waits here for its remaining bytes.
struct Console
{
    bool isConsole = false;
    char pending[4] = {};
    int pendingSize = 0;
};
Console consoles[3];

// Not on the stack, which may be small; the filter writes from one thread.
wchar_t wideText[4096];

bool writeWide(HANDLE handle, const char *data, qsizetype size)
{
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, data, int(size), wideText, int(std::size(wideText)));
    if (units <= 0) {
        errno = EIO;
        return false;
    }
    for (int done = 0; done < units;) {
        DWORD written = 0;
        if (!WriteConsoleW(handle, wideText + done, DWORD(units - done), &written, nullptr) ||
            written == 0) {
            errno = EIO;
            return false;
        }
        done += int(written);
    }
    return true;
}

// Writes UTF-8 text to a console. Returns the bytes taken, or -1 with the reason in errno.
qint64 writeConsole(int fd, Console &console, const char *data, qsizetype size)
{
    qsizetype taken = 0;
    if (console.pendingSize > 0) {
        const int length = internal::utf8SequenceLength(uchar(console.pending[0]));
        while (console.pendingSize < length && taken < size &&
               internal::isUtf8Continuation(uchar(data[taken])))
            console.pending[console.pendingSize++] = data[taken++];
        if (console.pendingSize < length && taken == size)
            return taken; // still cut off: wait for the next write
        // Complete, or broken by a byte that cannot continue it: either way it goes out now.
        const int pendingSize = console.pendingSize;
        console.pendingSize = 0;
        if (!writeWide(handleOf(fd), console.pending, pendingSize))
            return -1;
        if (taken == size)
            return taken;
        data += taken;
        size -= taken;
    }
    const qsizetype chunk = qMin<qsizetype>(size, qsizetype(std::size(wideText)));
    const qsizetype complete = completeCharacters(data, chunk);
    if (complete == 0) {
        std::memcpy(console.pending, data, size_t(chunk));
        console.pendingSize = int(chunk);
        return taken + chunk;
    }
    if (!writeWide(handleOf(fd), data, complete))
        return -1;
    return taken + complete;
}

// Standard input from a console, read as UTF-16 and handed on as UTF-8, like every other input.
// A Ctrl+Z ends it where it is typed, as in the system's own programs.
struct ConsoleInput
{
    bool isConsole = false;
    bool ended = false;
    wchar_t highSurrogate = 0; // the first half of a pair whose second half is yet to come
    char bytes[3 * std::size(wideText) + 4];
    qsizetype start = 0;
    qsizetype end = 0;
};
ConsoleInput consoleInput;

qint64 readConsole(char *buffer, qsizetype size)
{
    ConsoleInput &in = consoleInput;
    while (in.start == in.end) {
        if (in.ended)
            return 0;
        wchar_t *const text = wideText + 1;
        DWORD count = 0;
        if (!ReadConsoleW(handleOf(standardInput), text, DWORD(std::size(wideText) - 1), &count,
                          nullptr)) {
            errno = EIO;
            return -1;
        }
        if (count == 0)
            return 0;
        const qsizetype endOfFile = std::find(text, text + count, wchar_t(0x1a)) - text;
        if (endOfFile < qsizetype(count)) {
            count = DWORD(endOfFile);
            in.ended = true;
        }
        wchar_t *from = text;
        if (in.highSurrogate) {
            *--from = in.highSurrogate;
            ++count;
            in.highSurrogate = 0;
        }
        if (count > 0 && !in.ended && internal::isHighSurrogate(from[count - 1]))
            in.highSurrogate = from[--count];
        in.start = 0;
        in.end = WideCharToMultiByte(CP_UTF8, 0, from, int(count), in.bytes, int(sizeof in.bytes),
                                     nullptr, nullptr);
        if (count > 0 && in.end <= 0) {
            errno = EIO;
            return -1;
        }
    }
    const qsizetype taken = qMin(size, in.end - in.start);
    std::memcpy(buffer, in.bytes + in.start, size_t(taken));
    in.start += taken;
    return taken;
}

// POSIX opens a folder and fails to read it ("Is a directory"); Windows refuses to open it
// ("Permission denied"). So a folder is opened as the null device, and reading it fails as on
// POSIX. These are the descriptors opened so.
QList<int> folders;

} // namespace

QList<QByteArray> startProgram(int argc, char *argv[])
{
    // The output must be byte-exact, so no "\n" may become "\r\n" on the way.
    _setmode(standardInput, _O_BINARY);
    _setmode(standardOutput, _O_BINARY);
    _setmode(standardError, _O_BINARY);
    consoleInput.isConsole = isConsole(standardInput);
    consoles[standardOutput].isConsole = isConsole(standardOutput);
    consoles[standardError].isConsole = isConsole(standardError);

    // argv holds the arguments in the ANSI code page, which has no place for most characters,
    // so they are taken from the wide command line, split as the C runtime splits it.
    QList<QByteArray> arguments;
    int count = 0;
    if (wchar_t **const wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        // QStringView, unlike QString::fromWCharArray, keeps a leading U+FEFF as it is.
        for (int i = 1; i < count; ++i)
            arguments.append(QStringView(wide[i]).toUtf8());
        LocalFree(wide);
        return arguments;
    }
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]).toUtf8());
    return arguments;
}

int openForReading(const QByteArray &name)
{
    const QString path = QString::fromUtf8(name);
    const auto *const wide = reinterpret_cast<const wchar_t *>(path.utf16());
    const int fd = _wopen(wide, _O_RDONLY | _O_BINARY);
    if (fd >= 0 || errno != EACCES)
        return fd;
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EACCES;
        return -1;
    }
    const int folder = _open("NUL", _O_RDONLY | _O_BINARY);
    if (folder >= 0)
        folders.append(folder);
    return folder;
}

void closeFile(int fd)
{
    folders.removeOne(fd);
    _close(fd);
}

qint64 readSome(int fd, char *buffer, qsizetype size)
{
    if (folders.contains(fd)) {
        errno = EISDIR;
        return -1;
    }
    if (fd == standardInput && consoleInput.isConsole)
        return readConsole(buffer, size);
    return _read(fd, buffer, unsigned(qMin<qsizetype>(size, INT_MAX)));
}

// A Windows pipe cannot be asked whether a read would wait, so the answers are written out
// before every read.
bool nextReadWaits(int)
{
    return true;
}

namespace {

// What WriteFile says once the reader of a pipe has gone: "the pipe has been ended" when the
// read handle of an anonymous pipe is closed, "the pipe is being closed" while its other end
// closes (and to the writes after the first), "no process is on the other end of the pipe"
// when it has disconnected (Wine says this for a pipe whose reader has exited).
bool pipeReaderHasGone(DWORD error)
{
    return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
           error == ERROR_PIPE_NOT_CONNECTED;
}

// The C error number whose words report a failed write; EPIPE where the reader has gone.
int writeErrorNumber(DWORD error)
{
    if (pipeReaderHasGone(error))
        return EPIPE;
    switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_INVALID_HANDLE:
    case ERROR_ACCESS_DENIED: // a handle opened for reading only, which POSIX reports so
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_WORKING_SET_QUOTA:
    case ERROR_NO_SYSTEM_RESOURCES:
        return ENOMEM;
    default:
        return EIO;
    }
}

} // namespace

// Pipes and files are written with WriteFile itself, not the C runtime's _write: when the reader
// of a pipe goes while a write waits, WriteFile returns the part that went through, and _write
// makes that a failure with whatever error the thread had before (often "invalid handle", from
// asking a pipe for its console mode), losing the count. Here the next write says what happened.
qint64 writeSome(int fd, const char *data, qsizetype size)
{
    if (fd >= 0 && fd < int(std::size(consoles)) && consoles[fd].isConsole)
        return writeConsole(fd, consoles[fd], data, size);
    const HANDLE handle = handleOf(fd);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        errno = EBADF;
        return -1;
    }
    DWORD written = 0;
    if (WriteFile(handle, data, DWORD(qMin<qsizetype>(size, INT_MAX)), &written, nullptr))
        return qint64(written);
    errno = writeErrorNumber(GetLastError());
    return -1;
}

// Windows has no SIGPIPE: a write to a pipe whose reader has gone fails, and says so with EPIPE,
// which no other failure of a write gives here.
bool readerHasGone(int error)
{
    return error == EPIPE;
}

namespace {

// The identity of an open disk file: its volume and its number there. Both calls are asked,
// since each of them is missing for some handles (Wine has only the first for the standard
// handles it makes from its own descriptors).
bool identify(HANDLE handle, FILE_ID_INFO &id)
{
    id = FILE_ID_INFO();
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id))
        return true;
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information))
        return false;
    id.VolumeSerialNumber = information.dwVolumeSerialNumber;
    const quint64 index = (quint64(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    std::memcpy(id.FileId.Identifier, &index, sizeof index);
    return true;
}

} // namespace

// Two handles of one disk file have the same identity; two consoles of a process are its one
// console. Whether two pipe handles are one pipe cannot be told, and taking them as one costs no
// more than writing the answers out before each message.
bool outputSharedWithErrors()
{
    const HANDLE out = handleOf(standardOutput);
    const HANDLE err = handleOf(standardError);
    const DWORD type = GetFileType(out);
    if (type != GetFileType(err))
        return false;
    switch (type) {
    case FILE_TYPE_DISK: {
        FILE_ID_INFO a;
        FILE_ID_INFO b;
        return identify(out, a) && identify(err, b) &&
               a.VolumeSerialNumber == b.VolumeSerialNumber &&
               std::memcmp(a.FileId.Identifier, b.FileId.Identifier, sizeof a.FileId.Identifier) ==
                   0;
    }
    case FILE_TYPE_CHAR:
        return consoles[standardOutput].isConsole && consoles[standardError].isConsole;
    case FILE_TYPE_PIPE:
        return true;
    default:
        return false;
    }
}

bool windowsConventions()
{
    return true;
}

bool coloursOnStandardError()
{
    const HANDLE handle = handleOf(standardError);
    DWORD mode = 0;
    if (!GetConsoleMode(handle, &mode))
        return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

} // namespace vantrel::cli
