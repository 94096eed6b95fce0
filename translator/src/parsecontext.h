#pragma once

// What the grammar rules share while they translate one input: the normalised text and how far
// they have looked into it, the output, the expression memo and the room on the stack.
//
// A rule takes the context and the cursor. When it matches it returns true, leaves the cursor
// after what it consumed and has appended its fragment of postfix text to the output; when it
// does not, it returns false and leaves the cursor and the output as they were.

#include "compiler.h"
#include "expressionmemo.h"
#include "postfixoutput.h"
#include "stackroom.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <string_view>

namespace vantrel::internal {

// What the rules may have expected at a place, as bits of a set.
namespace Expected {
enum : unsigned {
    CloseParenthesis = 1u << 0, // ")"
    Comma = 1u << 1,
    Then = 1u << 2,     // ")then("
    ThenWord = 1u << 3, // "then(", after its ")"
    Else = 1u << 4,     // ")else("
    ElseWord = 1u << 5, // "else(", after its ")"
    CloseBracket = 1u << 6,
    Semicolon = 1u << 7,
    OpenBracket = 1u << 8,
    EqualsSign = 1u << 9, // an assignment's "=", or the second character of "==" or "!="
    Comparison = 1u << 10,
    And = 1u << 11,
    Or = 1u << 12,
    Operator = 1u << 13, // + - * / ^
    Operand = 1u << 14,
    If = 1u << 15, // "if("
    End = 1u << 16,
};
} // namespace Expected

// The rules read code units of either width: char16_t for UTF-16 input, char for ASCII read from
// UTF-8. They match only ASCII, so a wider unit never matches, and write only ASCII.
template <typename Unit> class BasicContext
{
public:
    enum class GaveUp { No, NestedTooDeeply, OutOfMemory };
    using Output = BasicPostfixOutput<Unit>;

    // The input ends with a NUL at its length. The memo takes its room in the working memory,
    // for at most the given number of "("; without working memory nothing is remembered.
    BasicContext(const Unit *normalised, std::ptrdiff_t length, typename Output::Storage &storage,
                 WorkingMemory *memoMemory, std::size_t openings)
        : inputLength(length), output(storage, expectedOutput(length)), m_input(normalised),
          m_memo(m_input, inputLength, memoMemory, openings)
    {
    }

    // The postfix text's usual most, in characters, for a normalised input of the given length:
    // where the text grows past it, the output grows.
    static std::ptrdiff_t expectedOutput(std::ptrdiff_t length) { return length * 2 + 16; }

    // The character at a position, or NUL at the end. Every comparison the rules make goes
    // through here, which also records how far the parse has looked. The rules consume only
    // characters they have matched, and NUL matches none, so they never look past the NUL that
    // ends the text.
    Unit at(std::ptrdiff_t position)
    {
        assert(position <= inputLength);
        farthest = std::max(farthest, position);
        return m_input[position];
    }

    // The first position from the given one whose character is not of the class.
    template <typename CharacterClass>
    std::ptrdiff_t skip(std::ptrdiff_t position, CharacterClass isOfClass)
    {
        while (isOfClass(m_input[position]))
            ++position;
        farthest = std::max(farthest, position);
        return position;
    }

    // Advances past the expected characters, or leaves the cursor where it was.
    bool expect(std::ptrdiff_t &cursor, std::string_view expected)
    {
        const std::ptrdiff_t length = std::ptrdiff_t(expected.size());
        for (std::ptrdiff_t i = 0; i < length; ++i) {
            if (at(cursor + i) != Unit(expected[std::size_t(i)])) {
                if (cursor + i >= expectedAt)
                    noteExpected(cursor + i, kindOf(expected, i));
                return false;
            }
        }
        cursor += length;
        return true;
    }

    // Notes what a rule expected at a position where it found something else. Of all that
    // failed, the farthest place and the set of things expected there say why an input is
    // refused; the usual way for a parser that backtracks.
    void expectedThere(std::ptrdiff_t position, unsigned what)
    {
        if (position >= expectedAt)
            noteExpected(position, what);
    }

    std::basic_string_view<Unit> input(std::ptrdiff_t from, std::ptrdiff_t to) const
    {
        return std::basic_string_view<Unit>(m_input + from, std::size_t(to - from));
    }

    // Writes the input between two positions.
    void writeInput(std::ptrdiff_t from, std::ptrdiff_t to)
    {
        output.appendInput(m_input + from, to - from);
    }

    // A name is written with "%" in front, unless it begins with "%" or "#" itself.
    void writeName(std::ptrdiff_t from, std::ptrdiff_t to)
    {
        if (m_input[from] != Unit('%') && m_input[from] != Unit('#'))
            output.append(Unit('%'));
        writeInput(from, to);
    }

    // An operator with the space in front of it. The power operator is written "**", the output
    // language's spelling, whichever way the input wrote it.
    VANTREL_ALWAYS_INLINE void writeOperator(Unit op)
    {
        if (op == Unit('^'))
            output.append(" **");
        else
            output.append(Unit(' '), op);
    }

    // Runs the expression rule's body at the cursor: the first call at a remembered start runs
    // it; a later call writes the text it wrote again, or runs it again where that text is gone.
    template <typename Body> bool rememberedExpression(std::ptrdiff_t &cursor, Body body);

    // Runs the inside of a nested construct whose opening the caller has recognised at the
    // cursor. This is where recursion enters the grammar, so this is where the stack is checked;
    // once the translation gives up, every rule fails and the whole input is refused.
    template <typename Body> bool nested(std::ptrdiff_t &cursor, Body body);

    const std::ptrdiff_t inputLength;
    Output output;
    std::ptrdiff_t farthest = 0;
    std::ptrdiff_t expectedAt = 0;
    unsigned expectedSet = 0; // of Expected's bits
    GaveUp gaveUp = GaveUp::No;
    std::ptrdiff_t gaveUpAt = 0; // the start of the construct that did not fit
    StackRoom stackRoom;

private:
    enum class Recalled { Nothing, NotAnExpression, Reused };

    // The rest of expectedThere: inline, because a long chain of operators reaches a new
    // farthest place at every operand.
    void noteExpected(std::ptrdiff_t position, unsigned what)
    {
        if (position > expectedAt) {
            expectedAt = position;
            expectedSet = what;
        } else {
            expectedSet |= what;
        }
    }

    // What a text that expect() did not find stands for, where it failed at its index'th
    // character: only the rest of it was missing after the first ones matched.
    static unsigned kindOf(std::string_view text, std::ptrdiff_t index);

    // What the memo knows of the expression at a remembered start: that it is none, or its text,
    // written again, with the cursor moved past it. Kept out of line, like remember, so that the
    // frames of the recursion they serve stay small.
    VANTREL_NOINLINE Recalled recall(std::ptrdiff_t &cursor);

    // Remembers how the expression at start ended (-1 for no expression) and where its text was
    // written.
    VANTREL_NOINLINE void remember(std::ptrdiff_t start, std::ptrdiff_t end, std::ptrdiff_t from);

    const Unit *const m_input;
    ExpressionMemo m_memo;
};

// The members defined out of line are instantiated for both widths in parsecontext.cpp.
using Context = BasicContext<char16_t>;

// Runs one attempt at the cursor; when it fails, the cursor and the output go back to where they
// were. Every rule that may give up after consuming or writing something runs its body through
// here: it is the one place that backs up. Inlined into each rule, so that the levels of an
// operator chain stay one frame.
template <typename Unit, typename Body>
VANTREL_ALWAYS_INLINE bool attempt(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor, Body body)
{
    const std::ptrdiff_t start = cursor;
    const std::ptrdiff_t written = ctx.output.size();
    if (body())
        return true;
    cursor = start;
    ctx.output.cutBack(written);
    return false;
}

template <typename Unit>
template <typename Body>
bool BasicContext<Unit>::rememberedExpression(std::ptrdiff_t &cursor, Body body)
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
    const std::ptrdiff_t start = cursor;
    const std::ptrdiff_t from = output.size();
    const bool matched = body();
    remember(start, matched ? cursor : -1, from);
    return matched;
}

template <typename Unit>
template <typename Body>
bool BasicContext<Unit>::nested(std::ptrdiff_t &cursor, Body body)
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
