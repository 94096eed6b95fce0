/*
 * Callers take space with room(), write into it and commit(); the bytes leave in blocks, when a
 * request no longer fits or flush() is called.
 */
#include "output.h"

#include "system.h"

#include <cerrno>

namespace vantrel::cli {

Output::Output() : m_buffer(new char[capacity]), m_sharedWithErrors(outputSharedWithErrors()) {}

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
    // Emptied after a failed write too, so that room() still has space to give.
    m_used = 0;
    return m_error == 0;
}

} // namespace vantrel::cli
