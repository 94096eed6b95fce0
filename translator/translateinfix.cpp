#include "translateinfix.h"
#include "translateinfix_testing.h"
#include "postfixoutput.h"
#include "stackroom.h"

#include <algorithm>
#include <vector>

namespace {

using vantrel::testing::Memoisation;

// The translator is a recursive-descent parser with backtracking in which every grammar rule
// writes its own postfix output. A rule takes the parse context and the cursor. When it matches
// it returns true, leaves the cursor after what it consumed and has appended its fragment of
// postfix text to the output; when it does not, it returns false and leaves the cursor and the
// output as they were. Backtracking cuts the output back along with the cursor.
//
// Postfix text follows the input's order closely: an operator's operands come before it in
// both, so each rule writes as it reads. Only a stored name (an assignment's or a range's)
// comes after the text that follows it in the input, and it is written from the input again.
//
// Every input is translated in linear time. The grammar reads text again only where a
// condition tries its alternatives (a comparison, then a parenthesised condition, then a
// negation, all from the same start); what it reads again are the expressions inside the
// parentheses. So the expression rule remembers, for each start that follows "(", where it
// ended and where its text was written, and writes that text again instead of parsing it again.

struct Function
{
    QStringView name;
    QStringView output;
    int arguments;
};

// Each name is tried only when "(" follows it, so no entry can match another's name.
constexpr Function functions[] = {
    {u"sqrt", u"sqrt", 1},
    {u"ln", u"ln", 1},
    {u"exp", u"exp", 1},
    {u"sin", u"sin", 1},
    {u"cos", u"cos", 1},
    {u"tan", u"tan", 1},
    {u"cot", u"cot", 1},
    {u"arcsin", u"arcsin", 1},
    {u"arccos", u"arccos", 1},
    {u"arctan", u"arctan", 1},
    {u"arccot", u"arccot", 1},
    {u"int", u"int", 1},
    {u"abs", u"abs", 1},
    {u"floor", u"floor", 1},
    {u"ceil", u"ceil", 1},
    // The output language has no base-10 logarithm: log x = ln x * log10(e).
    {u"log", u"ln 0.4342945 *", 1},
    {u"min", u"min", 2},
    {u"max", u"max", 2},
};

class Context
{
public:
    Context(const QString &normalised, Memoisation memoisation)
        : inputLength(int(normalised.size())), output(qsizetype(inputLength) * 2 + 16),
          m_input(reinterpret_cast<const char16_t *>(normalised.constData()))
    {
        if (memoisation == Memoisation::On)
            numberOpenings();
    }

    // The character at a position, or NUL at the end. Every comparison the rules make goes
    // through here, which also records how far the parse has looked. The rules consume only
    // characters they have matched, and NUL matches none, so they never look past the NUL that
    // ends the text.
    char16_t at(int position)
    {
        Q_ASSERT(position <= inputLength);
        farthest = std::max(farthest, position);
        return m_input[position];
    }

    // The first position from the given one whose character is not of the class.
    template <typename CharacterClass> int skip(int position, CharacterClass isOfClass)
    {
        while (isOfClass(m_input[position]))
            ++position;
        farthest = std::max(farthest, position);
        return position;
    }

    // Advances past the expected characters, or leaves the cursor where it was.
    bool expect(int &cursor, QStringView expected)
    {
        for (int i = 0; i < int(expected.size()); ++i) {
            if (at(cursor + i) != expected[i])
                return false;
        }
        cursor += int(expected.size());
        return true;
    }

    QStringView input(int from, int to) const { return QStringView(m_input + from, to - from); }

    // Writes the input between two positions.
    void writeInput(int from, int to) { output.append(input(from, to)); }

    // A name is written with "%" in front, unless it begins with "%" or "#" itself.
    void writeName(int from, int to)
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

    // Runs the expression rule's body at the cursor: the first call at a position runs it; a
    // later call writes the text it wrote again, or runs it again where that text is gone.
    template <typename Body> bool rememberedExpression(int &cursor, Body body);

    // Runs the inside of a nested construct whose opening the caller has recognised at the
    // cursor. This is where recursion enters the grammar, so this is where the stack is
    // checked; once the stack budget is spent every rule gives up and the whole input is
    // refused.
    template <typename Body> bool nested(int &cursor, Body body);

    const int inputLength;
    PostfixOutput output;
    int farthest = 0;
    bool nestedTooDeeply = false;
    int deepestPosition = 0;
    StackRoom stackRoom;

private:
    // An expression's result at a start position. Zeroed means not yet parsed.
    struct Remembered
    {
        qint32 end;         // where it ended, or notAnExpression
        qint32 from, to;    // where its text was written
        quint32 overwrites; // the output's count of overwrites then
    };
    static constexpr qint32 notAnExpression = -1;

    // Only expressions that follow "(" are read again, so only those are remembered. Bit p of
    // m_openings says whether position p follows "("; m_openingsBefore counts them before each
    // word of bits, which numbers them without a table as long as the input.
    void numberOpenings();
    Remembered *remembered(int position);

    const char16_t *const m_input;
    std::vector<quint64> m_openings;       // empty when nothing is remembered
    std::vector<quint32> m_openingsBefore; // by word of m_openings
    std::vector<Remembered> m_expressions; // by number of opening
};

// The number of bits set, counted in place: without a processor-specific build the compiler
// would call a library function for it.
quint32 bitCount(quint64 bits)
{
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return quint32((bits * 0x0101010101010101u) >> 56);
}

void Context::numberOpenings()
{
    m_openings.assign(size_t(inputLength) / 64 + 1, 0);
    for (int i = 0; i < inputLength; ++i) {
        if (m_input[i] == u'(')
            m_openings[size_t(i + 1) / 64] |= quint64(1) << ((i + 1) % 64);
    }
    m_openingsBefore.resize(m_openings.size());
    quint32 count = 0;
    for (size_t word = 0; word < m_openings.size(); ++word) {
        m_openingsBefore[word] = count;
        count += bitCount(m_openings[word]);
    }
    m_expressions.resize(count);
}

Context::Remembered *Context::remembered(int position)
{
    if (m_openings.empty())
        return nullptr;
    const quint64 word = m_openings[size_t(position) / 64];
    const quint64 bit = quint64(1) << (position % 64);
    if (!(word & bit))
        return nullptr;
    const quint32 number = m_openingsBefore[size_t(position) / 64] + bitCount(word & (bit - 1));
    return &m_expressions[number];
}

// Runs one attempt at the cursor; when it fails, the cursor and the output go back to where
// they were. Every rule that may give up after consuming or writing something runs its body
// through here.
template <typename Body> bool attempt(Context &ctx, int &cursor, Body body)
{
    const int start = cursor;
    const qsizetype written = ctx.output.size();
    if (body())
        return true;
    cursor = start;
    ctx.output.cutBack(written);
    return false;
}

template <typename Body> bool Context::rememberedExpression(int &cursor, Body body)
{
    if (nestedTooDeeply)
        return false;
    Remembered *const entry = remembered(cursor);
    if (!entry)
        return body();
    Remembered &known = *entry;
    if (known.end == notAnExpression)
        return false;
    if (known.end != 0 && output.canRewrite(known.from, known.to, known.overwrites)) {
        const qsizetype from = output.size();
        output.rewrite(known.from, known.to);
        known = {known.end, qint32(from), qint32(output.size()), output.overwrites()};
        cursor = known.end;
        return true;
    }
    const qsizetype from = output.size();
    if (!body()) {
        known.end = notAnExpression;
        return false;
    }
    known = {cursor, qint32(from), qint32(output.size()), output.overwrites()};
    return true;
}

template <typename Body> bool Context::nested(int &cursor, Body body)
{
    if (nestedTooDeeply)
        return false;
    bool matched = false;
    if (!stackRoom.run([&] { matched = attempt(*this, cursor, body); })) {
        nestedTooDeeply = true;
        deepestPosition = cursor;
    }
    return matched;
}

using Rule = bool (*)(Context &, int &);

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}
bool isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isExponentLetter(char16_t c)
{
    return c == u'e' || c == u'E' || c == u'd' || c == u'D';
}

bool parseExpression(Context &ctx, int &cursor);
bool parseSum(Context &ctx, int &cursor);
bool parseConditional(Context &ctx, int &cursor);
bool parseDisjunction(Context &ctx, int &cursor);
bool parseCondition(Context &ctx, int &cursor);

// chain -> operand {operator operand}, left-associative: each operator follows its two operands.
// The operand rule and the operators are template arguments, so that the levels of one chain
// compile into one function: each nested parenthesis then costs one stack frame for all of them.
template <Rule operand, char16_t... operators> bool parseOperatorChain(Context &ctx, int &cursor)
{
    return attempt(ctx, cursor, [&] {
        if (!operand(ctx, cursor))
            return false;
        while (((ctx.at(cursor) == operators) || ...)) {
            const char16_t op = ctx.at(cursor);
            ++cursor;
            ctx.output.append(u' ');
            if (!operand(ctx, cursor))
                return false; // a chain never ends in a dangling operator
            ctx.writeOperator(op);
        }
        return true;
    });
}

// number -> {digit | "."} [("e" | "E" | "d" | "D") ["+" | "-"] number]
// The exponent is itself a number, so "1e2e3" is one number; it is read in a loop rather than
// by recursion so that a long run of exponents cannot exhaust the stack.
bool parseNumber(Context &ctx, int &cursor)
{
    const int start = cursor;
    for (;;) {
        const int digits = cursor;
        cursor = ctx.skip(cursor, [](char16_t c) { return isDigit(c) || c == u'.'; });
        ctx.writeInput(digits, cursor);
        if (!isExponentLetter(ctx.at(cursor)))
            break;
        // Every exponent letter is written "e".
        ctx.output.append(u'e');
        ++cursor;
        if (ctx.at(cursor) == u'+' || ctx.at(cursor) == u'-') {
            ctx.writeInput(cursor, cursor + 1);
            ++cursor;
        }
    }
    return cursor != start;
}

// Reads a name without writing it: ("%" | "#" | letter) {letter | digit}, not followed by "(".
bool readName(Context &ctx, int &cursor)
{
    const int start = cursor;
    const char16_t first = ctx.at(cursor);
    if (first != u'%' && first != u'#' && !isLetter(first))
        return false;
    cursor = ctx.skip(cursor + 1, [](char16_t c) { return isLetter(c) || isDigit(c); });
    // A name followed by "(" is a call of a function the language does not know.
    if (ctx.at(cursor) == u'(') {
        cursor = start;
        return false;
    }
    return true;
}

// name -> ("%" | "#" | letter) {letter | digit}, not followed by "("
bool parseName(Context &ctx, int &cursor)
{
    const int start = cursor;
    if (!readName(ctx, cursor))
        return false;
    ctx.writeName(start, cursor);
    return true;
}

// functionCall -> oneArgumentFunction "(" sum ")" | ("min" | "max") "(" sum "," sum ")"
// Arguments are sums, so a conditional expression needs its own parentheses there.
bool parseFunctionCall(Context &ctx, int &cursor)
{
    const int afterName = ctx.skip(cursor, isLetter);
    if (ctx.at(afterName) != u'(')
        return false;
    const QStringView name = ctx.input(cursor, afterName);
    const auto function = std::find_if(std::begin(functions), std::end(functions), [name](auto &f) {
        return f.name.size() == name.size() && std::equal(name.begin(), name.end(), f.name.begin());
    });
    if (function == std::end(functions))
        return false;
    return ctx.nested(cursor, [&] {
        cursor = afterName + 1;
        ctx.output.append(u' ');
        for (int argument = 1; argument <= function->arguments; ++argument) {
            const QStringView closing = argument < function->arguments ? u"," : u")";
            if (!parseSum(ctx, cursor) || !ctx.expect(cursor, closing))
                return false;
            ctx.output.append(u' ');
        }
        ctx.output.append(function->output);
        return true;
    });
}

// operand -> ["-" | "+"] ("(" expression ")" | functionCall | name | number)
bool parseOperand(Context &ctx, int &cursor)
{
    return attempt(ctx, cursor, [&] {
        const bool negated = ctx.at(cursor) == u'-';
        if (negated || ctx.at(cursor) == u'+')
            ++cursor;
        // A negated operand is subtracted from zero.
        if (negated)
            ctx.output.append(u"0 ");
        bool matched = false;
        if (ctx.at(cursor) == u'(') {
            // Empty parentheses are not an operand.
            matched = ctx.nested(cursor, [&] {
                ++cursor;
                return parseExpression(ctx, cursor) && ctx.expect(cursor, u")");
            });
        } else if (isLetter(ctx.at(cursor))) {
            // A letter followed by "(" is not a name; it may still be an exponent letter.
            matched = parseFunctionCall(ctx, cursor) || parseName(ctx, cursor) ||
                      parseNumber(ctx, cursor);
        } else if (ctx.at(cursor) == u'%' || ctx.at(cursor) == u'#') {
            matched = parseName(ctx, cursor);
        } else {
            matched = parseNumber(ctx, cursor);
        }
        if (matched && negated)
            ctx.output.append(u" -");
        return matched;
    });
}

// power -> operand {"^" operand}
bool parsePower(Context &ctx, int &cursor)
{
    return parseOperatorChain<parseOperand, u'^'>(ctx, cursor);
}

// term -> power {("*" | "/") power}
bool parseTerm(Context &ctx, int &cursor)
{
    return parseOperatorChain<parsePower, u'*', u'/'>(ctx, cursor);
}

// sum -> term {("+" | "-") term}
bool parseSum(Context &ctx, int &cursor)
{
    return parseOperatorChain<parseTerm, u'+', u'-'>(ctx, cursor);
}

// expression -> conditional | sum
// A conditional is taken as soon as it closes, so one followed by an operator needs parentheses.
bool parseExpression(Context &ctx, int &cursor)
{
    return ctx.rememberedExpression(
        cursor, [&] { return parseConditional(ctx, cursor) || parseSum(ctx, cursor); });
}

// Tried in this order, so that "<=" is not read as "<" followed by "=".
constexpr QStringView relationalOperators[] = {u"==", u"!=", u"<=", u">=", u"<", u">"};

// condition -> expression relation expression | "(" disjunction ")" | "!" condition
// The comparison comes first even before "(": "(a+1)<b" compares a parenthesised sum, while in
// "(a<b)" the comparison fails inside the parentheses and the text is read again as a
// parenthesised condition.
bool parseCondition(Context &ctx, int &cursor)
{
    const bool comparison = attempt(ctx, cursor, [&] {
        if (!parseExpression(ctx, cursor))
            return false;
        for (QStringView relation : relationalOperators) {
            if (!ctx.expect(cursor, relation))
                continue;
            ctx.output.append(u' ');
            if (!parseExpression(ctx, cursor))
                return false;
            ctx.output.append(u' ');
            ctx.output.append(relation);
            return true;
        }
        return false;
    });
    if (comparison)
        return true;
    if (ctx.at(cursor) == u'(') {
        return ctx.nested(cursor, [&] {
            ++cursor;
            return parseDisjunction(ctx, cursor) && ctx.expect(cursor, u")");
        });
    }
    if (ctx.at(cursor) == u'!') {
        return ctx.nested(cursor, [&] {
            ++cursor;
            if (!parseCondition(ctx, cursor))
                return false;
            ctx.output.append(u" !");
            return true;
        });
    }
    return false;
}

// conjunction -> condition {"&" condition}
bool parseConjunction(Context &ctx, int &cursor)
{
    return parseOperatorChain<parseCondition, u'&'>(ctx, cursor);
}

// disjunction -> conjunction {"|" conjunction}
bool parseDisjunction(Context &ctx, int &cursor)
{
    return parseOperatorChain<parseConjunction, u'|'>(ctx, cursor);
}

// conditional -> "if(" disjunction ")then(" expression ")else(" expression ")"
// A condition or branch that is empty refuses the whole conditional.
bool parseConditional(Context &ctx, int &cursor)
{
    int afterKeyword = cursor;
    if (!ctx.expect(afterKeyword, u"if("))
        return false;
    return ctx.nested(cursor, [&] {
        cursor = afterKeyword;
        ctx.output.append(u' ');
        if (!parseDisjunction(ctx, cursor) || !ctx.expect(cursor, u")then("))
            return false;
        ctx.output.append(u' ');
        if (!parseExpression(ctx, cursor) || !ctx.expect(cursor, u")else("))
            return false;
        ctx.output.append(u' ');
        if (!parseExpression(ctx, cursor) || !ctx.expect(cursor, u")"))
            return false;
        ctx.output.append(u" IFTE");
        return true;
    });
}

// rangeDefinition -> name "[" [number] "," [number] "]"
bool parseRangeDefinition(Context &ctx, int &cursor)
{
    return attempt(ctx, cursor, [&] {
        const int nameStart = cursor;
        if (!readName(ctx, cursor))
            return false;
        const int nameEnd = cursor;
        if (!ctx.expect(cursor, u"["))
            return false;
        if (!parseNumber(ctx, cursor))
            ctx.output.append(u"-1e99");
        if (!ctx.expect(cursor, u","))
            return false;
        ctx.output.append(u' ');
        if (!parseNumber(ctx, cursor))
            ctx.output.append(u"1e99");
        if (!ctx.expect(cursor, u"]"))
            return false;
        ctx.output.append(u' ');
        ctx.writeName(nameStart, nameEnd);
        ctx.output.append(u" RANGE");
        return true;
    });
}

// assignment -> name "=" expression
// An empty right side is refused: it would store nothing.
bool parseAssignment(Context &ctx, int &cursor)
{
    return attempt(ctx, cursor, [&] {
        const int nameStart = cursor;
        if (!readName(ctx, cursor))
            return false;
        const int nameEnd = cursor;
        if (!ctx.expect(cursor, u"=") || !parseExpression(ctx, cursor))
            return false;
        ctx.output.append(u" =");
        ctx.writeName(nameStart, nameEnd);
        return true;
    });
}

// statements -> {rangeDefinition ";"} {assignment ";"} [expression]
// Always matches; every statement and the final expression are written after a space, so even
// a missing final expression leaves its space. A statement not followed by ";" is not one of
// the sequence.
void parseStatements(Context &ctx, int &cursor)
{
    for (Rule statement : {parseRangeDefinition, parseAssignment}) {
        while (attempt(ctx, cursor, [&] {
            ctx.output.append(u' ');
            return statement(ctx, cursor) && ctx.expect(cursor, u";");
        })) {
        }
    }
    ctx.output.append(u' ');
    parseExpression(ctx, cursor);
}

bool isRemovedWhiteSpace(QChar c)
{
    return c == u'\r' || c == u'\n' || c == u'\t' || c == u' ';
}

// Spells the power operator "^" ("**" scanned left to right without overlap, before white
// space goes, so "2* *3" keeps its two stars) and removes spaces, tabs and line breaks.
QString normalise(const QString &raw)
{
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
            ++i;
        } else {
            *out++ = in[i];
        }
    }
    normalised.truncate(out - normalised.constData());
    return normalised;
}

// The position in the raw text of a character of the normalised text, found by normalising
// again: only refused inputs need it.
qsizetype rawPosition(const QString &raw, int normalisedPosition)
{
    const QChar *const in = raw.constData();
    const qsizetype length = raw.size();
    int position = 0;
    for (qsizetype i = 0; i < length; ++i) {
        if (isRemovedWhiteSpace(in[i]))
            continue;
        if (position == normalisedPosition)
            return i;
        ++position;
        if (in[i] == u'*' && i + 1 < length && in[i + 1] == u'*')
            ++i;
    }
    return length;
}

// The 1-based line and column (in characters, not UTF-16 units) of a position in the raw text.
void locate(const QString &raw, qsizetype position, InfixTranslation &result)
{
    const QChar *const in = raw.constData();
    int line = 1;
    int column = 1;
    for (qsizetype i = 0; i < position; ++i) {
        if (in[i] == u'\n') {
            ++line;
            column = 1;
        } else if (!in[i].isLowSurrogate() || i == 0 || !in[i - 1].isHighSurrogate()) {
            ++column;
        }
    }
    result.stopLine = line;
    result.stopColumn = column;
}

InfixTranslation translate(const QString &infix, Memoisation memoisation, bool wantStop)
{
    const QString normalised = normalise(infix);
    Context ctx(normalised, memoisation);
    int cursor = 0;
    if (!ctx.stackRoom.run([&] { parseStatements(ctx, cursor); }))
        ctx.nestedTooDeeply = true;

    InfixTranslation result;
    if (!ctx.nestedTooDeeply && cursor == ctx.inputLength) {
        result.postfix = ctx.output.take();
        return result;
    }
    if (!wantStop)
        return result;
    // The input must end where the sequence stops, so that place was compared too.
    const int stop = ctx.nestedTooDeeply ? ctx.deepestPosition : std::max(ctx.farthest, cursor);
    result.nestedTooDeeply = ctx.nestedTooDeeply;
    if (stop >= ctx.inputLength) {
        result.stopsAtEnd = true;
        locate(infix, infix.size(), result);
    } else {
        locate(infix, rawPosition(infix, stop), result);
    }
    return result;
}

} // namespace

QString translateInfix(const QString &infix)
{
    return translate(infix, Memoisation::On, false).postfix;
}

InfixTranslation translateInfixDetailed(const QString &infix)
{
    return translate(infix, Memoisation::On, true);
}

InfixTranslation vantrel::testing::translateInfixDetailed(const QString &infix,
                                                          Memoisation memoisation)
{
    return translate(infix, memoisation, true);
}
