#include "translateinfix.h"

#include <algorithm>
#include <vector>

namespace {

// The translator is a recursive-descent parser with backtracking in which every grammar rule
// writes its own postfix output. A rule takes the parse context and the cursor; it returns a
// fragment and leaves the cursor after what it consumed, or returns noMatch and leaves the
// cursor where it began.
//
// Two things keep every input linear in time and memory. Fragments are not strings but handles
// into an append-only store of text pieces and joins, so building a fragment never copies the
// text below it; the postfix text is written out once at the end. And the grammar re-parses
// text only where a condition tries its alternatives (a comparison, then a parenthesised
// condition, then a negation, all from the same start); what it parses again are the
// expressions inside the parentheses. So the expression rule remembers its result per start
// position and runs at most once at each.

using Fragment = qint32;
constexpr Fragment noMatch = -1;

// Nesting deeper than this refuses the whole input instead of exhausting the stack. It counts
// the nested constructs open at once: parentheses, function calls, conditional expressions,
// parenthesised conditions and negations. One level costs at most about 800 bytes of stack in
// an optimised build, so even a thread with a 1 MiB stack stays safe.
constexpr int maxNesting = 600;

struct Function
{
    QStringView nameAndParenthesis;
    QStringView output;
    int arguments;
};

// Tried in this order. The "(" is part of every test, so no entry can match another's name.
constexpr Function functions[] = {
    {u"sqrt(", u"sqrt", 1},
    {u"ln(", u"ln", 1},
    {u"exp(", u"exp", 1},
    {u"sin(", u"sin", 1},
    {u"cos(", u"cos", 1},
    {u"tan(", u"tan", 1},
    {u"cot(", u"cot", 1},
    {u"arcsin(", u"arcsin", 1},
    {u"arccos(", u"arccos", 1},
    {u"arctan(", u"arctan", 1},
    {u"arccot(", u"arccot", 1},
    {u"int(", u"int", 1},
    {u"abs(", u"abs", 1},
    {u"floor(", u"floor", 1},
    {u"ceil(", u"ceil", 1},
    // The output language has no base-10 logarithm: log x = ln x * log10(e).
    {u"log(", u"ln 0.4342945 *", 1},
    {u"min(", u"min", 2},
    {u"max(", u"max", 2},
};

// Pieces of output text and joins of two fragments, stored once and never changed.
class FragmentStore
{
public:
    explicit FragmentStore(const QString &text) : m_text(text) {}

    // A fragment made of the text between two positions of the store's text.
    Fragment piece(int from, int to)
    {
        m_nodes.push_back({~from, to - from});
        return Fragment(m_nodes.size() - 1);
    }

    Fragment join(Fragment left, Fragment right)
    {
        m_nodes.push_back({left, right});
        return Fragment(m_nodes.size() - 1);
    }

    template <typename... More> Fragment join(Fragment first, Fragment second, More... more)
    {
        return join(join(first, second), more...);
    }

    // Writes a fragment out as text. The walk keeps its own stack of right halves still to be
    // written, since a long operator chain is a join nested as deep as the chain is long.
    QString text(Fragment fragment, qsizetype expectedLength) const
    {
        QString out(expectedLength, Qt::Uninitialized);
        qsizetype length = 0;
        const auto *const source = reinterpret_cast<const char16_t *>(m_text.constData());
        std::vector<Fragment> rightHalves;
        for (Fragment next = fragment;;) {
            Node node = m_nodes[size_t(next)];
            while (node.first >= 0) {
                rightHalves.push_back(node.second);
                node = m_nodes[size_t(node.first)];
            }
            if (length + node.second > out.size())
                out.resize(std::max<qsizetype>(2 * out.size(), length + node.second));
            std::copy_n(source + ~node.first, node.second,
                        reinterpret_cast<char16_t *>(out.data()) + length);
            length += node.second;
            if (rightHalves.empty())
                break;
            next = rightHalves.back();
            rightHalves.pop_back();
        }
        out.truncate(length);
        out.squeeze();
        return out;
    }

    void reserve(size_t nodes) { m_nodes.reserve(nodes); }

private:
    // A piece has first = ~start (negative) and second = length; a join has the two fragments.
    struct Node
    {
        qint32 first;
        qint32 second;
    };

    const QString &m_text;
    std::vector<Node> m_nodes;
};

class Context
{
public:
    Context(QString normalised, Memoisation memoisation)
        : inputLength(int(normalised.size())), m_text(withRoomForConstants(std::move(normalised))),
          store(m_text)
    {
        std::fill(std::begin(m_functionOutputs), std::end(m_functionOutputs), noMatch);
        std::fill(std::begin(m_spacedOperators), std::end(m_spacedOperators), noMatch);
        if (memoisation == Memoisation::On)
            m_expressions.resize(size_t(inputLength) + 1);
        // Reserving is cheap: untouched memory costs nothing, while growing would copy.
        store.reserve(size_t(inputLength) * 4 + 64);
    }

    // The character at a position, or NUL past the end. Every comparison the rules make goes
    // through here, which also records how far the parse has looked.
    char16_t at(int position)
    {
        farthest = std::max(farthest, position);
        return position < inputLength ? m_input[position] : u'\0';
    }

    // Advances past the expected characters, or leaves the cursor where it was.
    bool expect(int &cursor, QStringView expected)
    {
        for (int i = 0; i < expected.size(); ++i) {
            if (at(cursor + i) != expected[i])
                return false;
        }
        cursor += int(expected.size());
        return true;
    }

    // A constant text, stored once per translation after the input.
    Fragment constant(QStringView text)
    {
        Q_ASSERT(m_text.size() + text.size() <= m_text.capacity());
        const int from = int(m_text.size());
        m_text.append(text);
        return store.piece(from, int(m_text.size()));
    }

    // An operator with the space in front of it, stored on first use. The power operator is
    // written "**", the output language's spelling, whichever way the input wrote it.
    Fragment spacedOperator(char16_t op)
    {
        Fragment &spaced = m_spacedOperators[op];
        if (spaced == noMatch) {
            const char16_t text[] = {u' ', op};
            spaced = constant(op == u'^' ? QStringView(u" **") : QStringView(text, 2));
        }
        return spaced;
    }

    // The text a function call writes after its arguments, stored on first use.
    Fragment functionOutput(size_t function, QStringView text)
    {
        Fragment &output = m_functionOutputs[function];
        if (output == noMatch)
            output = constant(text);
        return output;
    }

    // Runs the expression rule's body at the cursor: the first call at a position runs it,
    // later calls at the same position return what it gave.
    template <typename Body> Fragment rememberedExpression(int &cursor, Body body)
    {
        if (nestedTooDeeply)
            return noMatch;
        if (m_expressions.empty())
            return body();
        if (const Result known = m_expressions[size_t(cursor)]; known.fragment != notYetParsed) {
            if (known.fragment != noMatch)
                cursor = known.end;
            return known.fragment;
        }
        const int start = cursor;
        const Fragment fragment = body();
        m_expressions[size_t(start)] = {fragment, cursor};
        return fragment;
    }

    // Runs the inside of a nested construct whose opening the caller has recognised at the
    // cursor. This is where recursion enters the grammar, so the nesting limit is kept here;
    // once it is exceeded every rule gives up and the whole input is refused.
    template <typename Body> Fragment nested(int &cursor, Body body);

    const int inputLength;
    int farthest = 0;
    bool nestedTooDeeply = false;
    int deepestPosition = 0;

private:
    static constexpr Fragment notYetParsed = -2;
    struct Result
    {
        Fragment fragment = notYetParsed;
        qint32 end = 0;
    };
    std::vector<Result> m_expressions; // by start position; empty when nothing is remembered
    // The normalised input followed by the constant texts of the output.
    QString m_text;
    const char16_t *const m_input = reinterpret_cast<const char16_t *>(m_text.constData());
    Fragment m_functionOutputs[std::size(functions)];
    Fragment m_spacedOperators[128]; // by operator character
    int nesting = 0;

    // The constants are appended to the input's own string, which must not move afterwards.
    static QString withRoomForConstants(QString text)
    {
        text.reserve(text.size() + 256);
        return text;
    }

public:
    FragmentStore store;

    // Texts the rules write besides pieces of the input.
    const Fragment space = constant(u" ");
    const Fragment percent = constant(u"%");
    const Fragment exponentLetter = constant(u"e");
    const Fragment negationStart = constant(u"0 ");
    const Fragment negationEnd = constant(u" -");
    const Fragment noLowerBound = constant(u"-1e99");
    const Fragment noUpperBound = constant(u"1e99");
    const Fragment rangeWord = constant(u" RANGE");
    const Fragment storeWord = constant(u" =");
    const Fragment conditionalWord = constant(u" IFTE");
    const Fragment notWord = constant(u" !");
};

using Rule = Fragment (*)(Context &, int &);

// Runs one attempt at the cursor; when it fails, the cursor goes back to where it began. Every
// rule that may give up after consuming something runs its body through here.
template <typename Body> Fragment attempt(int &cursor, Body body)
{
    const int start = cursor;
    const Fragment fragment = body();
    if (fragment == noMatch)
        cursor = start;
    return fragment;
}

template <typename Body> Fragment Context::nested(int &cursor, Body body)
{
    if (nestedTooDeeply)
        return noMatch;
    if (nesting == maxNesting) {
        nestedTooDeeply = true;
        deepestPosition = cursor;
        return noMatch;
    }
    ++nesting;
    const Fragment fragment = attempt(cursor, body);
    --nesting;
    return fragment;
}

bool isOneOf(char16_t c, QStringView characters)
{
    return std::any_of(characters.begin(), characters.end(), [c](QChar x) { return x == c; });
}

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

Fragment parseExpression(Context &ctx, int &cursor);
Fragment parseSum(Context &ctx, int &cursor);
Fragment parseConditional(Context &ctx, int &cursor);
Fragment parseDisjunction(Context &ctx, int &cursor);

// chain -> operand {operator operand}, left-associative: each operator follows its two operands.
Fragment parseOperatorChain(Context &ctx, int &cursor, QStringView operators, Rule operand)
{
    return attempt(cursor, [&] {
        Fragment chain = operand(ctx, cursor);
        if (chain == noMatch)
            return noMatch;
        while (isOneOf(ctx.at(cursor), operators)) {
            const Fragment op = ctx.spacedOperator(ctx.at(cursor));
            ++cursor;
            const Fragment right = operand(ctx, cursor);
            if (right == noMatch)
                return noMatch; // a chain never ends in a dangling operator
            chain = ctx.store.join(chain, ctx.space, right, op);
        }
        return chain;
    });
}

// number -> {digit | "."} [("e" | "E" | "d" | "D") ["+" | "-"] number]
// The exponent is itself a number, so "1e2e3" is one number; it is read in a loop rather than
// by recursion so that a long run of exponents cannot exhaust the stack.
Fragment parseNumber(Context &ctx, int &cursor)
{
    const int start = cursor;
    int pieceStart = cursor;
    Fragment text = noMatch;
    const auto appendPiece = [&](Fragment piece) {
        text = text == noMatch ? piece : ctx.store.join(text, piece);
    };
    for (;;) {
        while (isDigit(ctx.at(cursor)) || ctx.at(cursor) == u'.')
            ++cursor;
        const char16_t letter = ctx.at(cursor);
        if (!isExponentLetter(letter))
            break;
        // Every exponent letter is written "e"; a letter already written so stays in the piece.
        if (letter != u'e') {
            appendPiece(ctx.store.piece(pieceStart, cursor));
            appendPiece(ctx.exponentLetter);
            pieceStart = cursor + 1;
        }
        ++cursor;
        if (ctx.at(cursor) == u'+' || ctx.at(cursor) == u'-')
            ++cursor;
    }
    if (cursor == start)
        return noMatch;
    appendPiece(ctx.store.piece(pieceStart, cursor));
    return text;
}

// name -> ("%" | "#" | letter) {letter | digit}, not followed by "("
Fragment parseName(Context &ctx, int &cursor)
{
    const int start = cursor;
    const char16_t first = ctx.at(cursor);
    if (first != u'%' && first != u'#' && !isLetter(first))
        return noMatch;
    ++cursor;
    while (isLetter(ctx.at(cursor)) || isDigit(ctx.at(cursor)))
        ++cursor;
    // A name followed by "(" is a call of a function the language does not know.
    if (ctx.at(cursor) == u'(') {
        cursor = start;
        return noMatch;
    }
    const Fragment name = ctx.store.piece(start, cursor);
    return first == u'%' || first == u'#' ? name : ctx.store.join(ctx.percent, name);
}

// functionCall -> oneArgumentFunction "(" sum ")" | ("min" | "max") "(" sum "," sum ")"
// Arguments are sums, so a conditional expression needs its own parentheses there.
Fragment parseFunctionCall(Context &ctx, int &cursor)
{
    const char16_t first = ctx.at(cursor);
    for (size_t index = 0; index < std::size(functions); ++index) {
        const Function &function = functions[index];
        int afterName = cursor;
        if (function.nameAndParenthesis[0] != first ||
            !ctx.expect(afterName, function.nameAndParenthesis))
            continue;
        // Only the first function whose name matches is tried.
        return ctx.nested(cursor, [&] {
            cursor = afterName;
            Fragment call = ctx.space;
            for (int argument = 1; argument <= function.arguments; ++argument) {
                const Fragment value = parseSum(ctx, cursor);
                const char16_t closing = argument < function.arguments ? u',' : u')';
                if (value == noMatch || ctx.at(cursor) != closing)
                    return noMatch;
                ++cursor;
                call = ctx.store.join(call, value, ctx.space);
            }
            return ctx.store.join(call, ctx.functionOutput(index, function.output));
        });
    }
    return noMatch;
}

// operand -> ["-" | "+"] ("(" expression ")" | functionCall | name | number)
Fragment parseOperand(Context &ctx, int &cursor)
{
    return attempt(cursor, [&] {
        const bool negated = ctx.at(cursor) == u'-';
        if (negated || ctx.at(cursor) == u'+')
            ++cursor;
        Fragment operand = noMatch;
        if (ctx.at(cursor) == u'(') {
            // Empty parentheses are not an operand.
            operand = ctx.nested(cursor, [&] {
                ++cursor;
                const Fragment inner = parseExpression(ctx, cursor);
                return inner != noMatch && ctx.expect(cursor, u")") ? inner : noMatch;
            });
        } else {
            for (Rule alternative : {parseFunctionCall, parseName, parseNumber}) {
                operand = alternative(ctx, cursor);
                if (operand != noMatch)
                    break;
            }
        }
        if (operand == noMatch || !negated)
            return operand;
        return ctx.store.join(ctx.negationStart, operand, ctx.negationEnd);
    });
}

// power -> operand {"^" operand}
Fragment parsePower(Context &ctx, int &cursor)
{
    return parseOperatorChain(ctx, cursor, u"^", parseOperand);
}

// term -> power {("*" | "/") power}
Fragment parseTerm(Context &ctx, int &cursor)
{
    return parseOperatorChain(ctx, cursor, u"*/", parsePower);
}

// sum -> term {("+" | "-") term}
Fragment parseSum(Context &ctx, int &cursor)
{
    return parseOperatorChain(ctx, cursor, u"+-", parseTerm);
}

// expression -> conditional | sum
// A conditional is taken as soon as it closes, so one followed by an operator needs parentheses.
Fragment parseExpression(Context &ctx, int &cursor)
{
    return ctx.rememberedExpression(cursor, [&] {
        const Fragment conditional = parseConditional(ctx, cursor);
        return conditional != noMatch ? conditional : parseSum(ctx, cursor);
    });
}

// Tried in this order, so that "<=" is not read as "<" followed by "=".
constexpr QStringView relationalOperators[] = {u"==", u"!=", u"<=", u">=", u"<", u">"};

// condition -> expression relation expression | "(" disjunction ")" | "!" condition
// The comparison comes first even before "(": "(a+1)<b" compares a parenthesised sum, while in
// "(a<b)" the comparison fails inside the parentheses and the text is read again as a
// parenthesised condition.
Fragment parseCondition(Context &ctx, int &cursor)
{
    const Fragment comparison = attempt(cursor, [&] {
        const Fragment left = parseExpression(ctx, cursor);
        if (left == noMatch)
            return noMatch;
        for (QStringView relation : relationalOperators) {
            const int operatorStart = cursor;
            if (!ctx.expect(cursor, relation))
                continue;
            const Fragment op = ctx.store.piece(operatorStart, cursor);
            const Fragment right = parseExpression(ctx, cursor);
            if (right == noMatch)
                return noMatch;
            return ctx.store.join(left, ctx.space, right, ctx.space, op);
        }
        return noMatch;
    });
    if (comparison != noMatch)
        return comparison;
    if (ctx.at(cursor) == u'(') {
        return ctx.nested(cursor, [&] {
            ++cursor;
            const Fragment inner = parseDisjunction(ctx, cursor);
            return inner != noMatch && ctx.expect(cursor, u")") ? inner : noMatch;
        });
    }
    if (ctx.at(cursor) == u'!') {
        return ctx.nested(cursor, [&] {
            ++cursor;
            const Fragment negated = parseCondition(ctx, cursor);
            return negated != noMatch ? ctx.store.join(negated, ctx.notWord) : noMatch;
        });
    }
    return noMatch;
}

// conjunction -> condition {"&" condition}
Fragment parseConjunction(Context &ctx, int &cursor)
{
    return parseOperatorChain(ctx, cursor, u"&", parseCondition);
}

// disjunction -> conjunction {"|" conjunction}
Fragment parseDisjunction(Context &ctx, int &cursor)
{
    return parseOperatorChain(ctx, cursor, u"|", parseConjunction);
}

// conditional -> "if(" disjunction ")then(" expression ")else(" expression ")"
// A condition or branch that is empty refuses the whole conditional.
Fragment parseConditional(Context &ctx, int &cursor)
{
    int afterKeyword = cursor;
    if (!ctx.expect(afterKeyword, u"if("))
        return noMatch;
    return ctx.nested(cursor, [&] {
        cursor = afterKeyword;
        const Fragment condition = parseDisjunction(ctx, cursor);
        if (condition == noMatch || !ctx.expect(cursor, u")then("))
            return noMatch;
        const Fragment thenBranch = parseExpression(ctx, cursor);
        if (thenBranch == noMatch || !ctx.expect(cursor, u")else("))
            return noMatch;
        const Fragment elseBranch = parseExpression(ctx, cursor);
        if (elseBranch == noMatch || !ctx.expect(cursor, u")"))
            return noMatch;
        return ctx.store.join(ctx.space, condition, ctx.space, thenBranch, ctx.space, elseBranch,
                              ctx.conditionalWord);
    });
}

// rangeDefinition -> name "[" [number] "," [number] "]"
Fragment parseRangeDefinition(Context &ctx, int &cursor)
{
    return attempt(cursor, [&] {
        const Fragment name = parseName(ctx, cursor);
        if (name == noMatch || !ctx.expect(cursor, u"["))
            return noMatch;
        const Fragment lower = parseNumber(ctx, cursor);
        if (!ctx.expect(cursor, u","))
            return noMatch;
        const Fragment upper = parseNumber(ctx, cursor);
        if (!ctx.expect(cursor, u"]"))
            return noMatch;
        return ctx.store.join(lower != noMatch ? lower : ctx.noLowerBound, ctx.space,
                              upper != noMatch ? upper : ctx.noUpperBound, ctx.space, name,
                              ctx.rangeWord);
    });
}

// assignment -> name "=" expression
// An empty right side is refused: it would store nothing.
Fragment parseAssignment(Context &ctx, int &cursor)
{
    return attempt(cursor, [&] {
        const Fragment name = parseName(ctx, cursor);
        if (name == noMatch || !ctx.expect(cursor, u"="))
            return noMatch;
        const Fragment value = parseExpression(ctx, cursor);
        if (value == noMatch)
            return noMatch;
        return ctx.store.join(value, ctx.storeWord, name);
    });
}

// statements -> {rangeDefinition ";"} {assignment ";"} [expression]
// Always matches; every statement and the final expression are written after a space, so even
// a missing final expression leaves its space.
Fragment parseStatements(Context &ctx, int &cursor)
{
    Fragment output = noMatch;
    const auto append = [&](Fragment fragment) {
        output = output == noMatch ? fragment : ctx.store.join(output, fragment);
    };
    for (Rule statement : {parseRangeDefinition, parseAssignment}) {
        for (;;) {
            const int start = cursor;
            const Fragment fragment = statement(ctx, cursor);
            if (fragment == noMatch)
                break;
            if (!ctx.expect(cursor, u";")) {
                cursor = start; // not followed by ";": it is not a statement of the sequence
                break;
            }
            append(ctx.space);
            append(fragment);
        }
    }
    append(ctx.space);
    const Fragment last = parseExpression(ctx, cursor);
    if (last != noMatch)
        append(last);
    return output;
}

bool isRemovedWhiteSpace(QChar c)
{
    return c == u'\r' || c == u'\n' || c == u'\t' || c == u' ';
}

// Spells the power operator "^" ("**" scanned left to right without overlap, before white
// space goes, so "2* *3" keeps its two stars) and removes spaces, tabs and line breaks. Records
// for every character of the result the position in the raw text it came from.
QString normalise(const QString &raw, std::vector<int> *rawPositions)
{
    QString normalised(raw.size(), Qt::Uninitialized);
    QChar *out = normalised.data();
    const QChar *const in = raw.constData();
    const int length = int(raw.size());
    for (int i = 0; i < length; ++i) {
        if (isRemovedWhiteSpace(in[i]))
            continue;
        if (rawPositions)
            rawPositions->push_back(i);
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

// The 1-based line and column (in characters, not UTF-16 units) of a position in the raw text.
void locate(const QString &raw, int position, InfixTranslation &result)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < position; ++i) {
        if (raw[i] == u'\n') {
            ++line;
            column = 1;
        } else if (!raw[i].isLowSurrogate() || i == 0 || !raw[i - 1].isHighSurrogate()) {
            ++column;
        }
    }
    result.stopLine = line;
    result.stopColumn = column;
}

InfixTranslation translate(const QString &infix, Memoisation memoisation, bool wantStop)
{
    std::vector<int> rawPositions;
    Context ctx(normalise(infix, wantStop ? &rawPositions : nullptr), memoisation);
    int cursor = 0;
    const Fragment statements = parseStatements(ctx, cursor);

    InfixTranslation result;
    if (!ctx.nestedTooDeeply && cursor == ctx.inputLength) {
        result.postfix = ctx.store.text(statements, qsizetype(ctx.inputLength) * 2 + 16);
        return result;
    }
    if (!wantStop)
        return result;
    // The input must end where the sequence stops, so that place was compared too.
    const int stop = ctx.nestedTooDeeply ? ctx.deepestPosition : std::max(ctx.farthest, cursor);
    result.nestedTooDeeply = ctx.nestedTooDeeply;
    if (stop >= ctx.inputLength) {
        result.stopsAtEnd = true;
        locate(infix, int(infix.size()), result);
    } else {
        locate(infix, rawPositions[size_t(stop)], result);
    }
    return result;
}

} // namespace

QString translateInfix(const QString &infix)
{
    return translate(infix, Memoisation::On, false).postfix;
}

InfixTranslation translateInfixDetailed(const QString &infix, Memoisation memoisation)
{
    return translate(infix, memoisation, true);
}
