// The grammar, from the whole input down to its characters. Each rule below opens with its line.
//
//   statements   -> {rangeDefinition ";"} {assignment ";"} [expression]
//   rangeDefinition -> name "[" [number] "," [number] "]"
//   assignment   -> name "=" expression
//   expression   -> conditional | sum
//   conditional  -> "if(" disjunction ")then(" expression ")else(" expression ")"
//   disjunction  -> conjunction {"|" conjunction}
//   conjunction  -> condition {"&" condition}
//   condition    -> expression relation expression | "(" disjunction ")" | "!" condition
//   sum          -> term {("+" | "-") term}
//   term         -> power {("*" | "/") power}
//   power        -> operand {"^" operand}
//   operand      -> ["-" | "+"] ("(" expression ")" | functionCall | name | number)
//   functionCall -> oneArgumentFunction "(" sum ")" | ("min" | "max") "(" sum "," sum ")"
//   name         -> ("%" | "#" | letter) {letter | digit}, not followed by "("
//   number       -> {digit | "."} [("e" | "E" | "d" | "D") ["+" | "-"] number]
//
// The translator is a recursive-descent parser with backtracking in which every grammar rule
// writes its own postfix output (see parsecontext.h for the rules' contract and the one place
// that backs up). Postfix text follows the input's order closely: an operator's operands come
// before it in both, so each rule writes as it reads. Only a stored name (an assignment's or a
// range's) comes after the text that follows it in the input, and it is written from the input
// again. Every input is translated in linear time: the expression rule remembers what it found
// after each "(" (expressionmemo.h), and nested constructs run where the stack has room
// (stackroom.h).

#include "grammar.h"

#include "parsecontext.h"

namespace vantrel::internal {

namespace {

struct Function
{
    std::u16string_view name;
    std::u16string_view output;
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

// The letters that begin a function's name, as bits from "a", and the longest name: most names
// of variables are ruled out by them before the table is read.
constexpr std::uint32_t functionInitials = [] {
    std::uint32_t initials = 0;
    for (const Function &function : functions)
        initials |= std::uint32_t(1) << (function.name[0] - u'a');
    return initials;
}();
constexpr std::size_t longestFunctionName = [] {
    std::size_t longest = 0;
    for (const Function &function : functions)
        longest = std::max(longest, function.name.size());
    return longest;
}();

// The function of a name, or null for a name that is no function.
const Function *functionNamed(std::u16string_view name)
{
    if (name.empty() || name.size() > longestFunctionName || name[0] < u'a' || name[0] > u'z' ||
        !(functionInitials & (std::uint32_t(1) << (name[0] - u'a'))))
        return nullptr;
    // The length and the first letter rule out most entries before their names are compared.
    for (const Function &function : functions) {
        if (function.name.size() == name.size() && function.name[0] == name[0] &&
            function.name == name)
            return &function;
    }
    return nullptr;
}

} // namespace

int argumentsOf(std::u16string_view name)
{
    const Function *function = functionNamed(name);
    return function ? function->arguments : 0;
}

namespace {

using Rule = bool (*)(Context &, std::ptrdiff_t &);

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

bool parseExpression(Context &ctx, std::ptrdiff_t &cursor);
bool parseSum(Context &ctx, std::ptrdiff_t &cursor);
bool parseConditional(Context &ctx, std::ptrdiff_t &cursor);
bool parseDisjunction(Context &ctx, std::ptrdiff_t &cursor);
bool parseCondition(Context &ctx, std::ptrdiff_t &cursor);

// chain -> operand {operator operand}, left-associative: each operator follows its two operands.
// The operand rule and the operators are template arguments, and every chain is inlined into the
// rule that names it, so that the levels of one chain compile into one function: each nested
// parenthesis then costs one stack frame for all of them, and deep input touches as little fresh
// stack as it can (the compiler does not always do this by itself).
template <Rule operand, char16_t... operators>
VANTREL_ALWAYS_INLINE bool parseOperatorChain(Context &ctx, std::ptrdiff_t &cursor)
{
    return attempt(ctx, cursor, [&]() VANTREL_INLINE_BODY {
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
        ctx.expectedThere(cursor, ((operators == u'&'   ? Expected::And
                                    : operators == u'|' ? Expected::Or
                                                        : Expected::Operator) |
                                   ...));
        return true;
    });
}

// number -> {digit | "."} [("e" | "E" | "d" | "D") ["+" | "-"] number]
// The exponent is itself a number, so "1e2e3" is one number; it is read in a loop rather than
// by recursion so that a long run of exponents cannot exhaust the stack.
bool parseNumber(Context &ctx, std::ptrdiff_t &cursor)
{
    const std::ptrdiff_t start = cursor;
    for (;;) {
        const std::ptrdiff_t digits = cursor;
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
bool readName(Context &ctx, std::ptrdiff_t &cursor)
{
    const std::ptrdiff_t start = cursor;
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
bool parseName(Context &ctx, std::ptrdiff_t &cursor)
{
    const std::ptrdiff_t start = cursor;
    if (!readName(ctx, cursor))
        return false;
    ctx.writeName(start, cursor);
    return true;
}

// functionCall -> oneArgumentFunction "(" sum ")" | ("min" | "max") "(" sum "," sum ")"
// Arguments are sums, so a conditional expression needs its own parentheses there.
bool parseFunctionCall(Context &ctx, std::ptrdiff_t &cursor)
{
    const std::ptrdiff_t afterName = ctx.skip(cursor, isLetter);
    if (ctx.at(afterName) != u'(')
        return false;
    const Function *function = functionNamed(ctx.input(cursor, afterName));
    if (!function)
        return false;
    return ctx.nested(cursor, [&] {
        cursor = afterName + 1;
        ctx.output.append(u' ');
        for (int argument = 1; argument <= function->arguments; ++argument) {
            const std::u16string_view closing = argument < function->arguments ? u"," : u")";
            if (!parseSum(ctx, cursor) || !ctx.expect(cursor, closing))
                return false;
            ctx.output.append(u' ');
        }
        ctx.output.append(function->output);
        return true;
    });
}

// operand -> ["-" | "+"] ("(" expression ")" | functionCall | name | number)
bool parseOperand(Context &ctx, std::ptrdiff_t &cursor)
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
        if (!matched)
            ctx.expectedThere(cursor, Expected::Operand);
        if (matched && negated)
            ctx.output.append(u" -");
        return matched;
    });
}

// power -> operand {"^" operand}
// The power and term levels are inlined into the sum, for the reason the chains are.
VANTREL_ALWAYS_INLINE bool parsePower(Context &ctx, std::ptrdiff_t &cursor)
{
    return parseOperatorChain<parseOperand, u'^'>(ctx, cursor);
}

// term -> power {("*" | "/") power}
VANTREL_ALWAYS_INLINE bool parseTerm(Context &ctx, std::ptrdiff_t &cursor)
{
    return parseOperatorChain<parsePower, u'*', u'/'>(ctx, cursor);
}

// sum -> term {("+" | "-") term}
bool parseSum(Context &ctx, std::ptrdiff_t &cursor)
{
    return parseOperatorChain<parseTerm, u'+', u'-'>(ctx, cursor);
}

// expression -> conditional | sum
// A conditional is taken as soon as it closes, so one followed by an operator needs parentheses.
bool parseExpression(Context &ctx, std::ptrdiff_t &cursor)
{
    return ctx.rememberedExpression(
        cursor, [&] { return parseConditional(ctx, cursor) || parseSum(ctx, cursor); });
}

// Tried in this order, so that "<=" is not read as "<" followed by "=".
constexpr std::u16string_view relationalOperators[] = {u"==", u"!=", u"<=", u">=", u"<", u">"};

// condition -> expression relation expression | "(" disjunction ")" | "!" condition
// The comparison comes first even before "(": "(a+1)<b" compares a parenthesised sum, while in
// "(a<b)" the comparison fails inside the parentheses and the text is read again as a
// parenthesised condition.
bool parseCondition(Context &ctx, std::ptrdiff_t &cursor)
{
    const bool comparison = attempt(ctx, cursor, [&] {
        if (!parseExpression(ctx, cursor))
            return false;
        for (std::u16string_view relation : relationalOperators) {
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
bool parseConjunction(Context &ctx, std::ptrdiff_t &cursor)
{
    return parseOperatorChain<parseCondition, u'&'>(ctx, cursor);
}

// disjunction -> conjunction {"|" conjunction}
bool parseDisjunction(Context &ctx, std::ptrdiff_t &cursor)
{
    return parseOperatorChain<parseConjunction, u'|'>(ctx, cursor);
}

// conditional -> "if(" disjunction ")then(" expression ")else(" expression ")"
// A condition or branch that is empty refuses the whole conditional.
bool parseConditional(Context &ctx, std::ptrdiff_t &cursor)
{
    std::ptrdiff_t afterKeyword = cursor;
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
bool parseRangeDefinition(Context &ctx, std::ptrdiff_t &cursor)
{
    return attempt(ctx, cursor, [&] {
        const std::ptrdiff_t nameStart = cursor;
        if (!readName(ctx, cursor))
            return false;
        const std::ptrdiff_t nameEnd = cursor;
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
bool parseAssignment(Context &ctx, std::ptrdiff_t &cursor)
{
    return attempt(ctx, cursor, [&] {
        const std::ptrdiff_t nameStart = cursor;
        if (!readName(ctx, cursor))
            return false;
        const std::ptrdiff_t nameEnd = cursor;
        if (!ctx.expect(cursor, u"=") || !parseExpression(ctx, cursor))
            return false;
        ctx.output.append(u" =");
        ctx.writeName(nameStart, nameEnd);
        return true;
    });
}

} // namespace

// statements -> {rangeDefinition ";"} {assignment ";"} [expression]
// Always matches; every statement and the final expression are written after a space, so even
// a missing final expression leaves its space. A statement not followed by ";" is not one of
// the sequence.
void parseStatements(Context &ctx, std::ptrdiff_t &cursor)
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

} // namespace vantrel::internal
