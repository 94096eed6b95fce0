/*
 * Translates infix text to postfix by recursive descent, building the output as strings. The input
 * first loses its white space and has "**" shortened to "^"; then one parser walks it with a
 * single shared cursor, and a grammar rule returns its output fragment, or nothing when it does
 * not match. Alternatives are tried in order from the same place, so a failed one must put the
 * cursor back. The parser reports no error itself: an input is refused when the cursor is short of
 * the end after the statements are read.
 */
#include "plaintranslator.h"

#include <optional>

namespace {

using Fragment = std::optional<QString>;

// A rule may fail after moving the cursor. It is then called through attempt(), or its caller
// fails too and an attempt() further out restores the place.
class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text) {}

    int cursor = 0;

    // Reading past the end gives NUL, so rules can look ahead without checking the size. A NUL
    // inside the input looks like the end too, but no rule consumes it, so the cursor stops short
    // and the input is refused.
    QChar at(int position) const
    {
        return position < m_text.size() ? m_text[position] : QChar(u'\0');
    }

    bool startsWith(QStringView token) const
    {
        return QStringView(m_text).mid(cursor).startsWith(token);
    }

    // Advances past the token if it comes next.
    bool take(QStringView token)
    {
        if (!startsWith(token))
            return false;
        cursor += int(token.size());
        return true;
    }

    // Has a value on every path, which plainTranslation() relies on when it dereferences the
    // result. For "x=2;x+1" the assignment gives "2 =%x" and the last expression "%x 1 +", so the
    // output is " 2 =%x %x 1 +".
    Fragment statements()
    {
        QString output;
        // Range definitions must come before the first assignment: "x=1;y[0,1];" is refused, since
        // ranges are not tried again.
        for (auto statement : {&Parser::rangeDefinition, &Parser::assignment}) {
            for (;;) {
                const int start = cursor;
                const Fragment fragment = (this->*statement)();
                if (!fragment)
                    break;
                // Without its ";" a statement is undone. "x=2" alone is then read as the
                // expression "x", and the unread "=2" gets it refused.
                if (!take(u";")) {
                    cursor = start;
                    break;
                }
                output += ' ' + *fragment;
            }
        }
        // Written even when no expression follows, so empty input gives " " and an empty string
        // can mean refusal.
        output += ' ';
        if (const Fragment last = expression())
            output += *last;
        return output;
    }

private:
    using Rule = Fragment (Parser::*)();

    // Runs a rule and puts the cursor back when it does not match.
    Fragment attempt(Rule rule)
    {
        const int start = cursor;
        Fragment fragment = (this->*rule)();
        if (!fragment)
            cursor = start;
        return fragment;
    }

    // Groups from the left: "a-b-c" gives "%a %b - %c -", and powers group the same way. An
    // operator without a right operand fails the whole chain instead of ending it before the
    // operator.
    Fragment chain(const char16_t *operators, Rule operand)
    {
        const int start = cursor;
        Fragment result = (this->*operand)();
        if (!result)
            return std::nullopt;
        while (at(cursor) != u'\0' && QStringView(operators).contains(at(cursor))) {
            const QChar op = at(cursor++);
            const Fragment right = (this->*operand)();
            if (!right) {
                cursor = start;
                return std::nullopt;
            }
            *result += ' ' + *right + ' ' + op;
        }
        return result;
    }

    // A conditional cannot be followed by an operator unless it stands in parentheses, because the
    // sum is tried only when no conditional matches.
    Fragment expression()
    {
        if (Fragment conditional = attempt(&Parser::conditional))
            return conditional;
        return sum();
    }

    Fragment sum() { return chain(u"+-", &Parser::term); }
    Fragment term() { return chain(u"*/", &Parser::power); }
    Fragment power() { return chain(u"^", &Parser::signedOperand); }

    Fragment signedOperand() { return attempt(&Parser::operandBody); }

    // The sign belongs to the operand and binds tighter than a power: "-2^2" gives "0 2 - 2 ^"
    // before the final replacement. A second sign matches nothing.
    Fragment operandBody()
    {
        const bool negated = at(cursor) == u'-';
        if (negated || at(cursor) == u'+')
            ++cursor;
        Fragment operand;
        if (at(cursor) == u'(') {
            ++cursor;
            operand = expression();
            if (!operand || !take(u")"))
                return std::nullopt;
        } else {
            // Names go before numbers, so "e5" here is the name "%e5", although number() could
            // read it as an exponent.
            operand = attempt(&Parser::functionCall);
            if (!operand)
                operand = name();
            if (!operand)
                operand = number();
            if (!operand)
                return std::nullopt;
        }
        return negated ? "0 " + *operand + " -" : *operand;
    }

    Fragment functionCall()
    {
        // The functions and what they write, repeated on purpose from the translator (and in the
        // other oracle): an independent oracle must not share the product's code, or it would agree
        // with it on a mistake in the table.
        static const struct
        {
            const char16_t *name;
            const char16_t *output;
            int arguments;
        } functions[] = {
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
        for (const auto &function : functions) {
            // Matching the parenthesis with the name keeps "sinx" from being read as a call, and
            // makes the table's order irrelevant.
            if (!take(QString::fromUtf16(function.name) + '('))
                continue;
            QString call = QStringLiteral(" ");
            for (int argument = 1; argument <= function.arguments; ++argument) {
                // An argument is a sum, so a conditional needs its own parentheses here.
                // "min(a,b)" gives " %a %b min", with the extra space in front that a call has.
                const Fragment value = sum();
                if (!value || !take(argument < function.arguments ? u"," : u")"))
                    return std::nullopt;
                call += *value + ' ';
            }
            return call + QString::fromUtf16(function.output);
        }
        return std::nullopt;
    }

    static bool isLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
    static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

    Fragment name()
    {
        const int start = cursor;
        const QChar first = at(cursor);
        if (first != u'%' && first != u'#' && !isLetter(first))
            return std::nullopt;
        ++cursor;
        while (isLetter(at(cursor)) || isDigit(at(cursor)))
            ++cursor;
        // A word before "(" is no name, so unknown functions are refused. The cursor is restored
        // by hand because operandBody() tries number() next from the same place.
        if (at(cursor) == u'(') {
            cursor = start;
            return std::nullopt;
        }
        const QString text = m_text.mid(start, cursor - start);
        return first == u'%' || first == u'#' ? text : '%' + text;
    }

    // Recursive in the exponent, as the language describes it.
    Fragment number()
    {
        QString text;
        while (isDigit(at(cursor)) || at(cursor) == u'.')
            text += at(cursor++);
        const QChar letter = at(cursor);
        // With nothing read the cursor has not moved, which lets a range leave out a bound.
        if (letter != u'e' && letter != u'E' && letter != u'd' && letter != u'D')
            return text.isEmpty() ? Fragment() : Fragment(text);
        // Every exponent letter is written "e", and the exponent may be missing: "1d-3" gives
        // "1e-3" and "2e" stays "2e".
        ++cursor;
        text += 'e';
        if (at(cursor) == u'+' || at(cursor) == u'-')
            text += at(cursor++);
        if (const Fragment exponent = number())
            text += *exponent;
        return text;
    }

    // "if(a<b)then(1)else(2)" gives " %a %b < 1 2 IFTE".
    Fragment conditional()
    {
        if (!take(u"if("))
            return std::nullopt;
        const Fragment condition = disjunction();
        if (!condition || !take(u")then("))
            return std::nullopt;
        const Fragment thenBranch = expression();
        if (!thenBranch || !take(u")else("))
            return std::nullopt;
        const Fragment elseBranch = expression();
        if (!elseBranch || !take(u")"))
            return std::nullopt;
        return ' ' + *condition + ' ' + *thenBranch + ' ' + *elseBranch + " IFTE";
    }

    Fragment disjunction() { return chain(u"|", &Parser::conjunction); }
    Fragment conjunction() { return chain(u"&", &Parser::condition); }

    Fragment comparison()
    {
        const Fragment left = expression();
        if (!left)
            return std::nullopt;
        // Longer relations come first; otherwise "<=" would match as "<" and the right side would
        // fail at "=".
        for (const char16_t *relation : {u"==", u"!=", u"<=", u">=", u"<", u">"}) {
            if (!take(relation))
                continue;
            const Fragment right = expression();
            if (!right)
                return std::nullopt;
            return *left + ' ' + *right + ' ' + QString::fromUtf16(relation);
        }
        return std::nullopt;
    }

    Fragment parenthesisedCondition()
    {
        if (!take(u"("))
            return std::nullopt;
        const Fragment inner = disjunction();
        if (!inner || !take(u")"))
            return std::nullopt;
        return inner;
    }

    Fragment negation()
    {
        if (!take(u"!"))
            return std::nullopt;
        const Fragment inner = condition();
        if (!inner)
            return std::nullopt;
        return *inner + " !";
    }

    Fragment condition()
    {
        // A "(" may open arithmetic, as in "(a+b)<c", or a condition, as in "(a<b)". The
        // comparison is tried first; on "(a<b)" it fails at "<", and the parenthesised form starts
        // again from the "(".
        for (Rule alternative :
             {&Parser::comparison, &Parser::parenthesisedCondition, &Parser::negation}) {
            if (Fragment fragment = attempt(alternative))
                return fragment;
        }
        return std::nullopt;
    }

    Fragment rangeDefinition() { return attempt(&Parser::rangeDefinitionBody); }

    Fragment rangeDefinitionBody()
    {
        const Fragment variable = name();
        if (!variable || !take(u"["))
            return std::nullopt;
        // A missing bound is allowed and takes its default below: "x[0,]" gives "0 1e99 %x RANGE".
        const Fragment lower = number();
        if (!take(u","))
            return std::nullopt;
        const Fragment upper = number();
        if (!take(u"]"))
            return std::nullopt;
        return lower.value_or(QStringLiteral("-1e99")) + ' ' +
               upper.value_or(QStringLiteral("1e99")) + ' ' + *variable + " RANGE";
    }

    Fragment assignment() { return attempt(&Parser::assignmentBody); }

    Fragment assignmentBody()
    {
        const Fragment variable = name();
        if (!variable || !take(u"="))
            return std::nullopt;
        const Fragment value = expression();
        if (!value)
            return std::nullopt;
        return *value + " =" + *variable;
    }

    // A reference, so the string must outlive the parser.
    const QString &m_text;
};

} // namespace

QString plainTranslation(const QString &infix)
{
    QString normalised;
    for (int i = 0; i < infix.size(); ++i) {
        const QChar c = infix[i];
        // Stars are paired in the raw text, before white space goes: "* *" stays two stars, which
        // the parser refuses, and "***" becomes "^*".
        if (c == u'*' && i + 1 < infix.size() && infix[i + 1] == u'*') {
            normalised += '^';
            ++i;
        } else if (c != u'\r' && c != u'\n' && c != u'\t' && c != u' ') {
            normalised += c;
        }
    }
    Parser parser(normalised);
    QString postfix = *parser.statements();
    if (parser.cursor != normalised.size())
        return QString();
    // Only operators can have put "^" in the output, since names and numbers cannot contain it.
    return postfix.replace(u'^', QStringLiteral("**"));
}
