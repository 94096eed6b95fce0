#include "diagnostics.h"

#include "unicodetext.h"

#include <QChar>

#include <algorithm>

namespace vantrel::cli {

namespace {

// The most cells of an input line shown; a longer line is shown as a window around the place.
constexpr qsizetype windowCells = 80;
constexpr int tabStop = 8;

const char bold[] = "\033[01m";
const char red[] = "\033[01;31m";
const char cyan[] = "\033[01;36m";
const char magenta[] = "\033[01;35m";
const char green[] = "\033[01;32m";
const char plain[] = "\033[m";

// The invisible characters that change the order in which a terminal shows the text around
// them: the bidirectional embeddings, overrides, isolates and marks. Shown raw, they could make
// a line read otherwise than the input it is.
bool isBidirectionalControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E ||
           c == 0x200F || c == 0x061C;
}

// Walks the characters of a line as they are shown, telling each one's index, its first cell,
// its cells and its text: tabs become spaces, control characters U+FFFD and bidirectional
// controls their names ("<U+202E>"), so that the line shows the input in its order and the caret
// line below lines up. Nothing is kept, so a line of millions of characters costs no memory.
template <typename Visit> void walkLine(QStringView line, Visit visit)
{
    qsizetype cell = 0;
    qsizetype index = 0;
    char16_t name[] = u"<U+0000>";
    for (qsizetype i = 0; i < line.size(); ++i, ++index) {
        char32_t codePoint = line[i].unicode();
        QStringView text = line.mid(i, 1);
        qsizetype cells;
        if (isBidirectionalControl(codePoint)) {
            constexpr char16_t digits[] = u"0123456789ABCDEF";
            for (int digit = 0; digit < 4; ++digit)
                name[6 - digit] = digits[(codePoint >> (4 * digit)) & 0xF];
            text = QStringView(name, 8);
            cells = text.size();
        } else if (internal::isHighSurrogate(codePoint) && i + 1 < line.size() &&
                   internal::isLowSurrogate(line[i + 1].unicode())) {
            codePoint = internal::codePointOfPair(line[i].unicode(), line[i + 1].unicode());
            text = line.mid(i, 2);
            ++i;
            cells = cellsOf(codePoint);
        } else if (codePoint == u'\t') {
            cells = tabStop - cell % tabStop;
            text = QStringView(u"        ").left(cells);
        } else if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0) ||
                   internal::isSurrogate(codePoint)) {
            cells = 1;
            text = QStringView(u"\uFFFD");
        } else {
            cells = cellsOf(codePoint);
        }
        visit(index, cell, cells, text);
        cell += cells;
    }
}

// The source line and the caret line under one mark.
QByteArray snippet(const QString &text, const Mark &mark, qsizetype shownLine,
                   const DiagnosticStyle &style)
{
    qsizetype start = 0;
    for (qsizetype line = 1; line < mark.line && start >= 0; ++line) {
        start = text.indexOf(u'\n', start);
        if (start >= 0)
            ++start;
    }
    if (start < 0)
        return QByteArray();
    qsizetype end = text.indexOf(u'\n', start);
    if (end < 0)
        end = text.size();
    const QStringView line = QStringView(text).mid(start, end - start);

    // The column counts characters; the caret covers the cells of the marked ones, or one cell
    // just past the end.
    const qsizetype first = std::max<qsizetype>(mark.column - 1, 0);
    const qsizetype last = first + std::max<qsizetype>(mark.length, 1);
    qsizetype lineCells = 0;
    qsizetype caretFrom = -1;
    qsizetype caretTo = -1;
    walkLine(line, [&](qsizetype index, qsizetype from, qsizetype cells, QStringView) {
        if (index == first)
            caretFrom = from;
        if (index < last)
            caretTo = from + cells;
        lineCells = from + cells;
    });
    if (caretFrom < 0) {
        caretFrom = lineCells;
        caretTo = lineCells + 1;
    }
    caretTo = std::max(caretTo, caretFrom + 1);

    // A long line is shown from a little before the place, cut at whole characters.
    qsizetype windowFrom = 0;
    qsizetype windowTo = lineCells;
    if (lineCells > windowCells) {
        windowFrom = std::max<qsizetype>(0, caretFrom - windowCells / 3);
        windowTo = windowFrom + windowCells;
    }
    QString source;
    qsizetype shownFrom = -1;
    qsizetype shownTo = windowFrom;
    walkLine(line, [&](qsizetype, qsizetype from, qsizetype cells, QStringView character) {
        if (from < windowFrom || from + cells > windowTo)
            return;
        if (shownFrom < 0)
            shownFrom = from;
        source += character;
        shownTo = from + cells;
    });
    if (shownFrom < 0)
        shownFrom = windowFrom;
    const bool cutBefore = shownFrom > 0;
    const bool cutAfter = shownTo < lineCells;
    if (cutBefore)
        source.prepend(u"...");
    if (cutAfter)
        source.append(u"...");

    const QByteArray number = QByteArray::number(shownLine);
    const QByteArray gutter(std::max<qsizetype>(4, number.size()) + 1, ' ');
    QByteArray out = gutter.left(gutter.size() - number.size()) + number + " | " + source.toUtf8() +
                     '\n' + gutter + " | ";
    const qsizetype indent = (cutBefore ? 3 : 0) + std::max<qsizetype>(caretFrom - shownFrom, 0);
    const qsizetype underline =
        std::max<qsizetype>(1, std::min(caretTo, std::max(shownTo, caretFrom + 1)) - caretFrom);
    out += QByteArray(indent, ' ');
    if (style.colour)
        out += green;
    out += '^' + QByteArray(underline - 1, '~');
    if (style.colour)
        out += plain;
    return out + '\n';
}

} // namespace

int cellsOf(char32_t c)
{
    if (c < 0x300)
        return 1;
    const QChar::Category category = QChar::category(c);
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing ||
        category == QChar::Other_Format || c == 0x200B)
        return 0;
    // The East Asian Wide and Fullwidth blocks, and the emoji that terminals draw two cells wide.
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
                      (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
                      (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

QByteArray renderDiagnostic(const QByteArray &name, qsizetype lineOffset, const QList<Mark> &marks,
                            const QString &text, const DiagnosticStyle &style)
{
    QByteArray out;
    for (const Mark &mark : marks) {
        const qsizetype shownLine = mark.line + lineOffset;
        const QByteArray place = name + ':' + QByteArray::number(shownLine) + ':' +
                                 QByteArray::number(mark.column) + ':';
        if (style.colour) {
            const char *const colour = mark.severity == "error"     ? red
                                       : mark.severity == "warning" ? magenta
                                                                    : cyan;
            out += bold + place + plain + ' ' + colour + mark.severity + ':' + plain;
        } else {
            out += place + ' ' + mark.severity + ':';
        }
        out += ' ' + mark.message;
        if (!mark.code.isEmpty())
            out += " [" + mark.code + ']';
        out += '\n';
        if (style.showSource)
            out += snippet(text, mark, shownLine, style);
    }
    return out;
}

} // namespace vantrel::cli
