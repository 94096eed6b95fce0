#pragma once

// The postfix text of one translation, written as the rules match.
//
// Guarantee: text that backtracking cut off can be brought back instead of translated again,
// exactly when it still stands intact, which keeps every translation linear in time. A receipt
// names text once written; reuse checks it against the places written over since. Held by
// tst_translator's rows that compare memoised and plain translations and its linear-time
// families, and by the fuzzer's comparison of both paths.

#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace vantrel::internal {

class PostfixOutput
{
public:
    // Where a piece of text was written, and how many overwrites the output had seen then.
    struct Receipt
    {
        qsizetype from = 0;
        qsizetype to = 0;
        quint64 overwritesThen = 0;
    };

    explicit PostfixOutput(qsizetype expectedSize);

    qsizetype size() const { return m_size; }

    void append(char16_t c)
    {
        prepareWrite(1);
        m_data[m_size++] = c;
    }

    void append(QStringView text)
    {
        prepareWrite(text.size());
        std::copy_n(text.utf16(), text.size(), m_data + m_size);
        m_size += text.size();
    }

    // Cuts the text back to a size it had before. The text cut off stays in place until it is
    // written over.
    void cutBack(qsizetype size)
    {
        if (size < m_size) {
            m_cutOff = std::max(m_cutOff, m_size);
            m_size = size;
            m_cut = true;
        }
    }

    // A receipt for the text written since the output had the given size.
    Receipt receiptSince(qsizetype from) const { return {from, m_size, m_overwrites}; }

    // Appends the text the receipt names if it still stands intact, and makes the receipt name
    // it where it now stands. Returns false, writing nothing, if any of it was written over.
    bool reuse(Receipt &receipt);

    QString take();

private:
    void prepareWrite(qsizetype count)
    {
        if (m_cut)
            noteOverwrite();
        if (count > m_capacity - m_size)
            grow(count);
    }

    void noteOverwrite();
    void grow(qsizetype count);

    QString m_text; // its size is the capacity
    char16_t *m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity;
    qsizetype m_cutOff = 0; // text cut off stands below here
    bool m_cut = false;     // cut back since the last write
    quint64 m_overwrites = 0;

    // Where text was written over, oldest first, keeping only the lowest place of the writes
    // since each: both the count and the place rise along the list.
    struct Overwrite
    {
        quint64 count;
        qsizetype from;
    };
    std::vector<Overwrite> m_overwriteLog;
};

} // namespace vantrel::internal
