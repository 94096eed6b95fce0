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
    std::string_view name;
    std::string_view output;
    int arguments;
};

// Each name is tried only when "(" follows it, so no entry can match another's name.
constexpr Function functions[] = {
    {"sqrt", "sqrt", 1},
    {"ln", "ln", 1},
    {"exp", "exp", 1},
    {"sin", "sin", 1},
    {"cos", "cos", 1},
    {"tan", "tan", 1},
    {"cot", "cot", 1},
    {"arcsin", "arcsin", 1},
    {"arccos", "arccos", 1},
    {"arctan", "arctan", 1},
    {"arccot", "arccot", 1},
    {"int", "int", 1},
    {"abs", "abs", 1},
    {"floor", "floor", 1},
    {"ceil", "ceil", 1},
    // The output language has no base-10 logarithm: log x = ln x * log10(e).
    {"log", "ln 0.4342945 *", 1},
    {"min", "min", 2},
    {"max", "max", 2},
};

// The letters that begin a function's name, as bits from "a", and the longest name: most names
// of variables are ruled out by them before the table is read.
constexpr std::uint32_t functionInitials = [] {
    std::uint32_t initials = 0;
    for (const Function &function : functions)
        initials |= std::uint32_t(1) << (function.name[0] - 'a');
    return initials;
}();
constexpr std::size_t longestFunctionName = [] {
    std::size_t longest = 0;
    for (const Function &function : functions)
        longest = std::max(longest, function.name.size());
    return longest;
}();

// The function of a name, in code units of either width, or null for a name that is no function.
template <typename Unit> const Function *functionNamed(std::basic_string_view<Unit> name)
{
    if (name.empty() || name.size() > longestFunctionName || name[0] < Unit('a') ||
        name[0] > Unit('z') || !(functionInitials & (std::uint32_t(1) << (name[0] - Unit('a')))))
        return nullptr;
    // The length and the first letter rule out most entries before their names are compared.
    for (const Function &function : functions) {
        if (function.name.size() == name.size() && Unit(function.name[0]) == name[0] &&
            std::equal(name.begin(), name.end(), function.name.begin()))
            return &function;
    }
    return nullptr;
}

} // namespace

int argumentsOf(std::u16string_view name)
{
    const Function *function = functionNamed<char16_t>(name);
    return function ? function->arguments : 0;
}

int argumentsOf(std::string_view name)
{
    const Function *function = functionNamed<char>(name);
    return function ? function->arguments : 0;
}

namespace {

template <typename Unit> using Rule = bool (*)(BasicContext<Unit> &, std::ptrdiff_t &);

// Code units of either width; a byte past ASCII (a negative char) is none of these.
template <typename Unit> bool isDigit(Unit c)
{
    return c >= Unit('0') && c <= Unit('9');
}
template <typename Unit> bool isLetter(Unit c)
{
    return (c >= Unit('a') && c <= Unit('z')) || (c >= Unit('A') && c <= Unit('Z'));
}
template <typename Unit> bool isExponentLetter(Unit c)
{
    return c == Unit('e') || c == Unit('E') || c == Unit('d') || c == Unit('D');
}

template <typename Unit> bool parseExpression(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor);
template <typename Unit> bool parseSum(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor);
template <typename Unit> bool parseConditional(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor);
template <typename Unit> bool parseDisjunction(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor);
template <typename Unit> bool parseCondition(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor);

// chain -> operand {operator operand}, left-associative: each operator follows its two operands.
// The operand rule and the operators are template arguments, and every chain is inlined into the
// rule that names it, so that the levels of one chain compile into one function: each nested
// parenthesis then costs one stack frame for all of them, and deep input touches as little fresh
// stack as it can (the compiler does not always do this by itself).
template <typename Unit, Rule<Unit> operand, char... operators>
VANTREL_ALWAYS_INLINE bool parseOperatorChain(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    return attempt(ctx, cursor, [&]() VANTREL_INLINE_BODY {
        if (!operand(ctx, cursor))
            return false;
        while (((ctx.at(cursor) == Unit(operators)) || ...)) {
            const Unit op = ctx.at(cursor);
            ++cursor;
            ctx.output.append(' ');
            if (!operand(ctx, cursor))
                return false; // a chain never ends in a dangling operator
            ctx.writeOperator(op);
        }
        ctx.expectedThere(cursor, ((operators == '&'   ? Expected::And
                                    : operators == '|' ? Expected::Or
                                                       : Expected::Operator) |
                                   ...));
        return true;
    });
}

// number -> {digit | "."} [("e" | "E" | "d" | "D") ["+" | "-"] number]
// The exponent is itself a number, so "1e2e3" is one number; it is read in a loop rather than
// by recursion so that a long run of exponents cannot exhaust the stack.
template <typename Unit> bool parseNumber(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    const std::ptrdiff_t start = cursor;
    for (;;) {
        const std::ptrdiff_t digits = cursor;
        cursor = ctx.skip(cursor, [](Unit c) { return isDigit(c) || c == Unit('.'); });
        ctx.writeInput(digits, cursor);
        if (!isExponentLetter(ctx.at(cursor)))
            break;
        // Every exponent letter is written "e".
        ctx.output.append('e');
        ++cursor;
        if (ctx.at(cursor) == '+' || ctx.at(cursor) == '-') {
            ctx.writeInput(cursor, cursor + 1);
            ++cursor;
        }
    }
    return cursor != start;
}

// Reads a name without writing it: ("%" | "#" | letter) {letter | digit}, not followed by "(".
template <typename Unit> bool readName(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    const std::ptrdiff_t start = cursor;
    const Unit first = ctx.at(cursor);
    if (first != '%' && first != '#' && !isLetter(first))
        return false;
    cursor = ctx.skip(cursor + 1, [](Unit c) { return isLetter(c) || isDigit(c); });
    // A name followed by "(" is a call of a function the language does not know.
    if (ctx.at(cursor) == '(') {
        cursor = start;
        return false;
    }
    return true;
}

// name -> ("%" | "#" | letter) {letter | digit}, not followed by "("
template <typename Unit> bool parseName(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    const std::ptrdiff_t start = cursor;
    if (!readName(ctx, cursor))
        return false;
    ctx.writeName(start, cursor);
    return true;
}

// functionCall -> oneArgumentFunction "(" sum ")" | ("min" | "max") "(" sum "," sum ")"
// Arguments are sums, so a conditional expression needs its own parentheses there.
template <typename Unit> bool parseFunctionCall(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    const std::ptrdiff_t afterName = ctx.skip(cursor, isLetter<Unit>);
    if (ctx.at(afterName) != '(')
        return false;
    const Function *function = functionNamed(ctx.input(cursor, afterName));
    if (!function)
        return false;
    return ctx.nested(cursor, [&] {
        cursor = afterName + 1;
        ctx.output.append(' ');
        for (int argument = 1; argument <= function->arguments; ++argument) {
            const std::string_view closing = argument < function->arguments ? "," : ")";
            if (!parseSum(ctx, cursor) || !ctx.expect(cursor, closing))
                return false;
            ctx.output.append(' ');
        }
        ctx.output.append(function->output);
        return true;
    });
}

// operand -> ["-" | "+"] ("(" expression ")" | functionCall | name | number)
template <typename Unit> bool parseOperand(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    return attempt(ctx, cursor, [&] {
        const bool negated = ctx.at(cursor) == '-';
        if (negated || ctx.at(cursor) == '+')
            ++cursor;
        // A negated operand is subtracted from zero.
        if (negated)
            ctx.output.append("0 ");
        bool matched = false;
        if (ctx.at(cursor) == '(') {
            // Empty parentheses are not an operand.
            matched = ctx.nested(cursor, [&] {
                ++cursor;
                return parseExpression(ctx, cursor) && ctx.expect(cursor, ")");
            });
        } else if (isLetter(ctx.at(cursor))) {
            // A letter followed by "(" is not a name; it may still be an exponent letter.
            matched = parseFunctionCall(ctx, cursor) || parseName(ctx, cursor) ||
                      parseNumber(ctx, cursor);
        } else if (ctx.at(cursor) == '%' || ctx.at(cursor) == '#') {
            matched = parseName(ctx, cursor);
        } else {
            matched = parseNumber(ctx, cursor);
        }
        if (!matched)
            ctx.expectedThere(cursor, Expected::Operand);
        if (matched && negated)
            ctx.output.append(" -");
        return matched;
    });
}

// power -> operand {"^" operand}
// The power and term levels are inlined into the sum, for the reason the chains are.
template <typename Unit>
VANTREL_ALWAYS_INLINE bool parsePower(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    return parseOperatorChain<Unit, parseOperand<Unit>, '^'>(ctx, cursor);
}

// term -> power {("*" | "/") power}
template <typename Unit>
VANTREL_ALWAYS_INLINE bool parseTerm(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    return parseOperatorChain<Unit, parsePower<Unit>, '*', '/'>(ctx, cursor);
}

// sum -> term {("+" | "-") term}
template <typename Unit> bool parseSum(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    return parseOperatorChain<Unit, parseTerm<Unit>, '+', '-'>(ctx, cursor);
}

// expression -> conditional | sum
// A conditional is taken as soon as it closes, so one followed by an operator needs parentheses.
template <typename Unit> bool parseExpression(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    return ctx.rememberedExpression(
        cursor, [&] { return parseConditional(ctx, cursor) || parseSum(ctx, cursor); });
}

// Tried in this order, so that "<=" is not read as "<" followed by "=".
constexpr std::string_view relationalOperators[] = {"==", "!=", "<=", ">=", "<", ">"};

// condition -> expression relation expression | "(" disjunction ")" | "!" condition
// The comparison comes first even before "(": "(a+1)<b" compares a parenthesised sum, while in
// "(a<b)" the comparison fails inside the parentheses and the text is read again as a
// parenthesised condition.
template <typename Unit> bool parseCondition(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    const bool comparison = attempt(ctx, cursor, [&] {
        if (!parseExpression(ctx, cursor))
            return false;
        for (std::string_view relation : relationalOperators) {
            if (!ctx.expect(cursor, relation))
                continue;
            ctx.output.append(' ');
            if (!parseExpression(ctx, cursor))
                return false;
            ctx.output.append(' ');
            ctx.output.append(relation);
            return true;
        }
        return false;
    });
    if (comparison)
        return true;
    if (ctx.at(cursor) == '(') {
        return ctx.nested(cursor, [&] {
            ++cursor;
            return parseDisjunction(ctx, cursor) && ctx.expect(cursor, ")");
        });
    }
    if (ctx.at(cursor) == '!') {
        return ctx.nested(cursor, [&] {
            ++cursor;
            if (!parseCondition(ctx, cursor))
                return false;
            ctx.output.append(" !");
            return true;
        });
    }
    return false;
}

// conjunction -> condition {"&" condition}
template <typename Unit> bool parseConjunction(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    return parseOperatorChain<Unit, parseCondition<Unit>, '&'>(ctx, cursor);
}

// disjunction -> conjunction {"|" conjunction}
template <typename Unit> bool parseDisjunction(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    return parseOperatorChain<Unit, parseConjunction<Unit>, '|'>(ctx, cursor);
}

// conditional -> "if(" disjunction ")then(" expression ")else(" expression ")"
// A condition or branch that is empty refuses the whole conditional.
template <typename Unit> bool parseConditional(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    std::ptrdiff_t afterKeyword = cursor;
    if (!ctx.expect(afterKeyword, "if("))
        return false;
    return ctx.nested(cursor, [&] {
        cursor = afterKeyword;
        ctx.output.append(' ');
        if (!parseDisjunction(ctx, cursor) || !ctx.expect(cursor, ")then("))
            return false;
        ctx.output.append(' ');
        if (!parseExpression(ctx, cursor) || !ctx.expect(cursor, ")else("))
            return false;
        ctx.output.append(' ');
        if (!parseExpression(ctx, cursor) || !ctx.expect(cursor, ")"))
            return false;
        ctx.output.append(" IFTE");
        return true;
    });
}

// rangeDefinition -> name "[" [number] "," [number] "]"
template <typename Unit> bool parseRangeDefinition(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    return attempt(ctx, cursor, [&] {
        const std::ptrdiff_t nameStart = cursor;
        if (!readName(ctx, cursor))
            return false;
        const std::ptrdiff_t nameEnd = cursor;
        if (!ctx.expect(cursor, "["))
            return false;
        if (!parseNumber(ctx, cursor))
            ctx.output.append("-1e99");
        if (!ctx.expect(cursor, ","))
            return false;
        ctx.output.append(' ');
        if (!parseNumber(ctx, cursor))
            ctx.output.append("1e99");
        if (!ctx.expect(cursor, "]"))
            return false;
        ctx.output.append(' ');
        ctx.writeName(nameStart, nameEnd);
        ctx.output.append(" RANGE");
        return true;
    });
}

// assignment -> name "=" expression
// An empty right side is refused: it would store nothing.
template <typename Unit> bool parseAssignment(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    return attempt(ctx, cursor, [&] {
        const std::ptrdiff_t nameStart = cursor;
        if (!readName(ctx, cursor))
            return false;
        const std::ptrdiff_t nameEnd = cursor;
        if (!ctx.expect(cursor, "=") || !parseExpression(ctx, cursor))
            return false;
        ctx.output.append(" =");
        ctx.writeName(nameStart, nameEnd);
        return true;
    });
}

} // namespace

// statements -> {rangeDefinition ";"} {assignment ";"} [expression]
// Always matches; every statement and the final expression are written after a space, so even
// a missing final expression leaves its space. A statement not followed by ";" is not one of
// the sequence.
template <typename Unit> void parseStatements(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor)
{
    for (Rule<Unit> statement : {parseRangeDefinition<Unit>, parseAssignment<Unit>}) {
        while (attempt(ctx, cursor, [&] {
            ctx.output.append(' ');
            return statement(ctx, cursor) && ctx.expect(cursor, ";");
        })) {
        }
    }
    ctx.output.append(' ');
    parseExpression(ctx, cursor);
}

template void parseStatements(BasicContext<char16_t> &ctx, std::ptrdiff_t &cursor);
template void parseStatements(BasicContext<char> &ctx, std::ptrdiff_t &cursor);

} // namespace vantrel::internal
