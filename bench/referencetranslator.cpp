#include "referencetranslator.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Function
{
    QStringView name;
    QStringView output;
    int arguments;
};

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
        if (candidate.size() == length && std::equal(name, name + length, candidate.utf16()))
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

int precedence(char16_t op)
{
    switch (op) {
    case u'+':
    case u'-':
        return 1;
    case u'*':
    case u'/':
        return 2;
    case u'^':
        return 3;
    default:
        return 0; // not an operator
    }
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
        m_next = std::copy_n(text, length, m_next);
    }

    void token(QStringView text) { token(text.utf16(), text.size()); }

    // A name is written with "%" in front unless it begins with "%" or "#".
    void name(const char16_t *text, qsizetype length)
    {
        makeRoom(length + 2);
        *m_next++ = u' ';
        if (text[0] != u'%' && text[0] != u'#')
            *m_next++ = u'%';
        m_next = std::copy_n(text, length, m_next);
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

    void makeRoom(qsizetype length)
    {
        if (m_end - m_next >= length)
            return;
        const qsizetype used = m_next - begin();
        m_text.resize(std::max(2 * m_text.size(), used + length));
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
    bool negated;    // an open construct with a "-" sign in front
    quint8 function; // a call's index in the function table
    char16_t op;     // an operator's character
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
    std::vector<Pending> stack;
    // Writes the operators that wait above the innermost open construct.
    const auto writeOperators = [&](int atLeast) {
        while (!stack.empty() && stack.back().kind == Pending::Operator &&
               precedence(stack.back().op) >= atLeast) {
            output.binaryOperator(stack.back().op);
            stack.pop_back();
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
            stack.push_back({Pending::Parenthesis, negated, 0, 0});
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
                stack.push_back({functions[function].arguments == 2 ? Pending::FirstOfTwoArguments
                                                                    : Pending::LastArgument,
                                 negated, quint8(function), 0});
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
                stack.push_back({Pending::Operator, false, 0, c});
                ++i;
                break;
            }
            writeOperators(1);
            if (i == end)
                return stack.empty() ? output.finish() : QString();
            if (stack.empty())
                return {};
            Pending &open = stack.back();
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
            stack.pop_back();
            ++i;
        }
    }
}
