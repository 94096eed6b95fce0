#include "referencetranslator.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

struct Function
{
    QStringView name;
    QStringView output;
    int arguments;
};

// The functions and what they write, repeated on purpose from the translator (and in the other
// oracle): an independent oracle must not share the product's code, or it would agree with it on a
// mistake in the table.
constexpr Function functions[] = {
    {u"sqrt", u"sqrt", 1},     {u"ln", u"ln", 1},
    {u"exp", u"exp", 1},       {u"sin", u"sin", 1},
    {u"cos", u"cos", 1},       {u"tan", u"tan", 1},
    {u"cot", u"cot", 1},       {u"arcsin", u"arcsin", 1},
    {u"arccos", u"arccos", 1}, {u"arctan", u"arctan", 1},
    {u"arccot", u"arccot", 1}, {u"int", u"int", 1},
    {u"abs", u"abs", 1},       {u"floor", u"floor", 1},
    {u"ceil", u"ceil", 1},     {u"log", u"ln 0.4342945 *", 1},
    {u"min", u"min", 2},       {u"max", u"max", 2},
};

// The function called by a name, or -1.
int findFunction(const char16_t *name, qsizetype length)
{
    for (size_t index = 0; index < std::size(functions); ++index) {
        const QStringView candidate = functions[index].name;
        if (candidate.size() != length || candidate[0] != name[0])
            continue;
        qsizetype i = 1;
        while (i < length && candidate[i] == name[i])
            ++i;
        if (i == length)
            return int(index);
    }
    return -1;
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

bool isRemovedWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// How tightly each operator binds, by character; 0 for every other character.
constexpr auto precedenceTable = [] {
    std::array<quint8, 128> table{};
    table[u'+'] = table[u'-'] = 1;
    table[u'*'] = table[u'/'] = 2;
    table[u'^'] = 3;
    return table;
}();

int precedence(char16_t c)
{
    return c < precedenceTable.size() ? precedenceTable[c] : 0;
}

// The output, written through a pointer into a string that doubles when it runs out of room.
// Every token is written after one space, which is how the whole output comes to begin with
// one; a call writes one more space when it opens.
class Output
{
public:
    explicit Output(qsizetype expectedLength) : m_text(expectedLength, Qt::Uninitialized)
    {
        m_next = begin();
        m_end = m_next + m_text.size();
    }

    void space()
    {
        makeRoom(1);
        *m_next++ = u' ';
    }

    void token(const char16_t *text, qsizetype length)
    {
        makeRoom(length + 1);
        *m_next++ = u' ';
        copy(text, length);
    }

    void token(QStringView text) { token(text.utf16(), text.size()); }

    // A name is written with "%" in front unless it begins with "%" or "#".
    void name(const char16_t *text, qsizetype length)
    {
        makeRoom(length + 2);
        *m_next++ = u' ';
        if (text[0] != u'%' && text[0] != u'#')
            *m_next++ = u'%';
        copy(text, length);
    }

    // A number is written as it stands, with every exponent letter written "e".
    void number(const char16_t *text, qsizetype length)
    {
        makeRoom(length + 1);
        *m_next++ = u' ';
        for (qsizetype i = 0; i < length; ++i)
            *m_next++ = isExponentLetter(text[i]) ? u'e' : text[i];
    }

    void binaryOperator(char16_t op)
    {
        makeRoom(3);
        *m_next++ = u' ';
        *m_next++ = op == u'^' ? u'*' : op;
        if (op == u'^')
            *m_next++ = u'*';
    }

    QString finish()
    {
        m_text.truncate(m_next - begin());
        return std::move(m_text);
    }

private:
    char16_t *begin() { return reinterpret_cast<char16_t *>(m_text.data()); }

    // Tokens are short, so a plain loop beats a call of memmove.
    void copy(const char16_t *text, qsizetype length)
    {
        for (qsizetype i = 0; i < length; ++i)
            *m_next++ = text[i];
    }

    void makeRoom(qsizetype length)
    {
        if (m_end - m_next >= length)
            return;
        const qsizetype used = m_next - begin();
        m_text.resize(std::max<qsizetype>(2 * m_text.size(), used + length));
        m_next = begin() + used;
        m_end = begin() + m_text.size();
    }

    QString m_text;
    char16_t *m_next = nullptr;
    char16_t *m_end = nullptr;
};

// What waits on the stack for the rest of its construct: an operator for its right operand, or
// an open parenthesis or call for its closing.
struct Pending
{
    enum Kind : quint8 { Operator, Parenthesis, LastArgument, FirstOfTwoArguments };
    Kind kind;
    quint8 precedence; // an operator's; 0 for an open construct, which stops every operator
    bool negated;      // an open construct with a "-" sign in front
    quint8 function;   // a call's index in the function table
    char16_t op;       // an operator's character
};

// A stack that grows by doubling, with its few operations written where the compiler can see
// them: pushing and popping happen several times per operand.
class PendingStack
{
public:
    bool empty() const { return m_size == 0; }
    Pending &top() { return m_entries[m_size - 1]; }
    void pop() { --m_size; }

    void push(Pending pending)
    {
        if (m_size == m_entries.size())
            m_entries.resize(2 * m_entries.size());
        m_entries[m_size++] = pending;
    }

private:
    std::vector<Pending> m_entries = std::vector<Pending>(64);
    size_t m_size = 0;
};

} // namespace

QString referenceTranslateInfix(const QString &infix)
{
    // White space goes and "**" becomes "^" first (two adjacent stars of the raw text, so
    // "* *" stays two stars); a NUL after the end marks it for the loop below.
    const qsizetype length = infix.size();
    const std::unique_ptr<char16_t[]> buffer(new char16_t[size_t(length) + 1]);
    const auto *const raw = reinterpret_cast<const char16_t *>(infix.constData());
    char16_t *out = buffer.get();
    for (qsizetype i = 0; i < length; ++i) {
        if (isRemovedWhiteSpace(raw[i]))
            continue;
        if (raw[i] == u'*' && i + 1 < length && raw[i + 1] == u'*') {
            *out++ = u'^';
            ++i;
        } else {
            *out++ = raw[i];
        }
    }
    *out = u'\0';
    const char16_t *const text = buffer.get();
    const qsizetype end = out - text;
    if (end == 0)
        return QStringLiteral(" ");

    Output output(2 * end + 16);
    PendingStack stack;
    // Writes the operators that wait above the innermost open construct.
    const auto writeOperators = [&](int atLeast) {
        while (!stack.empty() && stack.top().precedence >= atLeast) {
            output.binaryOperator(stack.top().op);
            stack.pop();
        }
    };

    qsizetype i = 0;
    for (;;) {
        // An operand, with one sign at most.
        const bool negated = text[i] == u'-';
        if (negated) {
            output.token(u"0");
            ++i;
        } else if (text[i] == u'+') {
            ++i;
        }
        const char16_t first = text[i];
        if (first == u'(') {
            stack.push({Pending::Parenthesis, 0, negated, 0, 0});
            ++i;
            continue;
        }
        if (isLetter(first) || first == u'%' || first == u'#') {
            const qsizetype start = i++;
            while (isLetter(text[i]) || isDigit(text[i]))
                ++i;
            if (text[i] == u'(') {
                const int function = findFunction(text + start, i - start);
                if (function < 0)
                    return {};
                output.space();
                stack.push({functions[function].arguments == 2 ? Pending::FirstOfTwoArguments
                                                               : Pending::LastArgument,
                            0, negated, quint8(function), 0});
                ++i;
                continue;
            }
            output.name(text + start, i - start);
        } else if (isDigit(first) || first == u'.') {
            const qsizetype start = i;
            for (;;) {
                while (isDigit(text[i]) || text[i] == u'.')
                    ++i;
                if (!isExponentLetter(text[i]))
                    break;
                ++i;
                if (text[i] == u'+' || text[i] == u'-')
                    ++i;
            }
            output.number(text + start, i - start);
        } else {
            return {};
        }
        if (negated)
            output.token(u"-");

        // Closings, then the operator before the next operand, or the end.
        for (;;) {
            const char16_t c = text[i];
            if (const int level = precedence(c); level > 0) {
                writeOperators(level);
                stack.push({Pending::Operator, quint8(level), false, 0, c});
                ++i;
                break;
            }
            writeOperators(1);
            if (i == end)
                return stack.empty() ? output.finish() : QString();
            if (stack.empty())
                return {};
            Pending &open = stack.top();
            if (c == u',' && open.kind == Pending::FirstOfTwoArguments) {
                open.kind = Pending::LastArgument;
                ++i;
                break;
            }
            if (c != u')' || open.kind == Pending::FirstOfTwoArguments)
                return {};
            if (open.kind == Pending::LastArgument)
                output.token(functions[open.function].output);
            if (open.negated)
                output.token(u"-");
            stack.pop();
            ++i;
        }
    }
}
