#pragma once

// What the grammar rules share while they translate one input: the normalised text and how far
// they have looked into it, the output, the expression memo and the room on the stack.
//
// A rule takes the context and the cursor. When it matches it returns true, leaves the cursor
// after what it consumed and has appended its fragment of postfix text to the output; when it
// does not, it returns false and leaves the cursor and the output as they were.

#include "expressionmemo.h"
#include "postfixoutput.h"
#include "stackroom.h"

#include <QString>
#include <QStringView>

#include <algorithm>

namespace vantrel::internal {

class Context
{
public:
    enum class GaveUp { No, NestedTooDeeply, OutOfMemory };

    Context(const QString &normalised, bool memoise)
        : inputLength(normalised.size()), output(inputLength * 2 + 16),
          m_input(reinterpret_cast<const char16_t *>(normalised.constData())),
          m_memo(m_input, inputLength, memoise)
    {
    }

    // The character at a position, or NUL at the end. Every comparison the rules make goes
    // through here, which also records how far the parse has looked. The rules consume only
    // characters they have matched, and NUL matches none, so they never look past the NUL that
    // ends the text.
    char16_t at(qsizetype position)
    {
        Q_ASSERT(position <= inputLength);
        farthest = std::max(farthest, position);
        return m_input[position];
    }

    // The first position from the given one whose character is not of the class.
    template <typename CharacterClass> qsizetype skip(qsizetype position, CharacterClass isOfClass)
    {
        while (isOfClass(m_input[position]))
            ++position;
        farthest = std::max(farthest, position);
        return position;
    }

    // Advances past the expected characters, or leaves the cursor where it was.
    bool expect(qsizetype &cursor, QStringView expected)
    {
        for (qsizetype i = 0; i < expected.size(); ++i) {
            if (at(cursor + i) != expected[i])
                return false;
        }
        cursor += expected.size();
        return true;
    }

    QStringView input(qsizetype from, qsizetype to) const
    {
        return QStringView(m_input + from, to - from);
    }

    // Writes the input between two positions.
    void writeInput(qsizetype from, qsizetype to) { output.append(input(from, to)); }

    // A name is written with "%" in front, unless it begins with "%" or "#" itself.
    void writeName(qsizetype from, qsizetype to)
    {
        if (m_input[from] != u'%' && m_input[from] != u'#')
            output.append(u'%');
        writeInput(from, to);
    }

    // An operator with the space in front of it. The power operator is written "**", the output
    // language's spelling, whichever way the input wrote it.
    void writeOperator(char16_t op)
    {
        if (op == u'^') {
            output.append(u" **");
        } else {
            const char16_t text[] = {u' ', op};
            output.append(QStringView(text, 2));
        }
    }

    // Runs the expression rule's body at the cursor: the first call at a remembered start runs
    // it; a later call writes the text it wrote again, or runs it again where that text is gone.
    template <typename Body> bool rememberedExpression(qsizetype &cursor, Body body);

    // Runs the inside of a nested construct whose opening the caller has recognised at the
    // cursor. This is where recursion enters the grammar, so this is where the stack is checked;
    // once the translation gives up, every rule fails and the whole input is refused.
    template <typename Body> bool nested(qsizetype &cursor, Body body);

    const qsizetype inputLength;
    PostfixOutput output;
    qsizetype farthest = 0;
    GaveUp gaveUp = GaveUp::No;
    qsizetype gaveUpAt = 0; // the start of the construct that did not fit
    StackRoom stackRoom;

private:
    enum class Recalled { Nothing, NotAnExpression, Reused };

    // What the memo knows of the expression at a remembered start: that it is none, or its text,
    // written again, with the cursor moved past it. Kept out of line, like remember, so that the
    // frames of the recursion they serve stay small.
    Q_NEVER_INLINE Recalled recall(qsizetype &cursor);

    // Remembers how the expression at start ended (-1 for no expression) and where its text was
    // written.
    Q_NEVER_INLINE void remember(qsizetype start, qsizetype end, qsizetype from);

    const char16_t *const m_input;
    ExpressionMemo m_memo;
};

// Runs one attempt at the cursor; when it fails, the cursor and the output go back to where they
// were. Every rule that may give up after consuming or writing something runs its body through
// here: it is the one place that backs up.
template <typename Body> bool attempt(Context &ctx, qsizetype &cursor, Body body)
{
    const qsizetype start = cursor;
    const qsizetype written = ctx.output.size();
    if (body())
        return true;
    cursor = start;
    ctx.output.cutBack(written);
    return false;
}

template <typename Body> bool Context::rememberedExpression(qsizetype &cursor, Body body)
{
    if (gaveUp != GaveUp::No)
        return false;
    if (!m_memo.remembers(cursor))
        return body();
    switch (recall(cursor)) {
    case Recalled::Reused:
        return true;
    case Recalled::NotAnExpression:
        return false;
    case Recalled::Nothing:
        break;
    }
    const qsizetype start = cursor;
    const qsizetype from = output.size();
    const bool matched = body();
    remember(start, matched ? cursor : -1, from);
    return matched;
}

template <typename Body> bool Context::nested(qsizetype &cursor, Body body)
{
    if (gaveUp != GaveUp::No)
        return false;
    bool matched = false;
    const StackRoom::Outcome outcome =
        stackRoom.run([&] { matched = attempt(*this, cursor, body); });
    if (outcome != StackRoom::Outcome::Ran && gaveUp == GaveUp::No) {
        gaveUp = outcome == StackRoom::Outcome::OverBudget ? GaveUp::NestedTooDeeply
                                                           : GaveUp::OutOfMemory;
        gaveUpAt = cursor;
    }
    return matched;
}

} // namespace vantrel::internal
