// Standard output of the filter, buffered.
#pragma once

#include <QtGlobal>

namespace vantrel::cli {

// Standard output, written in large blocks from a buffer of its own (not on the stack, which may
// be small). After a failed write it keeps the reason and writes nothing more.
class Output
{
public:
    Output();
    ~Output();
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // Whether a message must follow the answers written before it (see outputSharedWithErrors).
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
