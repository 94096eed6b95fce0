#pragma once

#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

// The postfix text of one translation, written as the rules match. Backtracking cuts it back;
// the text cut off stays in place until it is written over, so an expression that is read again
// can have its earlier text moved back instead of being translated again. The output keeps
// count of where it has been written over, which says whether such text is still intact.
class PostfixOutput
{
public:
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

    // Cuts the text back to a size it had before.
    void cutBack(qsizetype size)
    {
        if (size < m_size) {
            m_cutOff = std::max(m_cutOff, m_size);
            m_size = size;
            m_cut = true;
        }
    }

    // How many times text cut off has been written over so far.
    quint32 overwrites() const { return m_overwrites; }

    // Whether the text once written at from..to, when overwrites() was as given, still stands
    // there, cut off but not written over, so that rewrite can bring it back.
    bool canRewrite(qsizetype from, qsizetype to, quint32 overwritesThen) const;

    // Appends the text that stands at from..to, beyond the end.
    void rewrite(qsizetype from, qsizetype to);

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
    quint32 m_overwrites = 0;

    // Where text was written over, oldest first, keeping only the lowest place of the writes
    // since each: both the count and the place rise along the list.
    struct Overwrite
    {
        quint32 count;
        qsizetype from;
    };
    std::vector<Overwrite> m_overwriteLog;
};
