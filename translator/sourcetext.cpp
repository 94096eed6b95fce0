/*
 * Rewrites raw input into the compact text the rules parse, and maps positions there back to the
 * raw text. rawPosition repeats the scan of normalise, so the two must skip and pair characters
 * alike. The position locate takes is a raw one.
 */
#include "sourcetext.h"

namespace vantrel::internal {

namespace {

bool isRemovedWhiteSpace(QChar c)
{
    return c == u'\r' || c == u'\n' || c == u'\t' || c == u' ';
}

} // namespace

QString normalise(const QString &raw)
{
    // Each step writes at most one character per character read, so the raw size is room enough.
    QString normalised(raw.size(), Qt::Uninitialized);
    QChar *out = normalised.data();
    const QChar *const in = raw.constData();
    const qsizetype length = raw.size();
    for (qsizetype i = 0; i < length; ++i) {
        // Everything removed is a control character or the space.
        if (in[i] <= u' ' && isRemovedWhiteSpace(in[i]))
            continue;
        if (in[i] == u'*' && i + 1 < length && in[i + 1] == u'*') {
            *out++ = u'^';
            // Skips the second star, so "***" becomes "^*".
            ++i;
        } else {
            *out++ = in[i];
        }
    }
    normalised.truncate(out - normalised.constData());
    return normalised;
}

// Found by normalising again: only refused inputs need it.
qsizetype rawPosition(const QString &raw, qsizetype normalisedPosition)
{
    const QChar *const in = raw.constData();
    const qsizetype length = raw.size();
    qsizetype position = 0;
    for (qsizetype i = 0; i < length; ++i) {
        if (isRemovedWhiteSpace(in[i]))
            continue;
        // In "2 ** 3", normalised position 2 is the "3" at raw index 5.
        if (position == normalisedPosition)
            return i;
        ++position;
        if (in[i] == u'*' && i + 1 < length && in[i + 1] == u'*')
            ++i;
    }
    return length;
}

qsizetype endOfContent(const QString &raw)
{
    qsizetype end = raw.size();
    while (end > 0 && isRemovedWhiteSpace(raw.at(end - 1)))
        --end;
    return end;
}

TextPlace locate(const QString &raw, qsizetype position)
{
    const QChar *const in = raw.constData();
    TextPlace place;
    // Reads without a bounds check, so position must not exceed raw.size().
    for (qsizetype i = 0; i < position; ++i) {
        if (in[i] == u'\n') {
            ++place.line;
            place.column = 1;
        } else if (!in[i].isLowSurrogate() || i == 0 || !in[i - 1].isHighSurrogate()) {
            // A surrogate pair counts once, at its high half; a lone surrogate still counts.
            ++place.column;
        }
    }
    return place;
}

} // namespace vantrel::internal
