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

#include "translation.h"
#include "translation_testing.h"

#include "cancellation.h"
#include "parsecontext.h"
#include "reasons.h"
#include "sourcetext.h"
#include "workingmemory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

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

// The function of a name, or null for a name that is no function.
const Function *functionNamed(std::u16string_view name)
{
    // The length and the first letter rule out most entries before their names are compared.
    for (const Function &function : functions) {
        if (function.name.size() == name.size() && function.name[0] == name[0] &&
            function.name == name)
            return &function;
    }
    return nullptr;
}

// How many arguments the function of a name takes, 0 for a name that is no function.
int argumentsOf(std::u16string_view name)
{
    const Function *function = functionNamed(name);
    return function ? function->arguments : 0;
}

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

// Puts the reason a refused input stops into the verdict. Out of line, so that the frame in which
// the rules start stays as small as it was.
VANTREL_NOINLINE Explained explainStop(const char16_t *text, const Context &ctx,
                                       std::ptrdiff_t stop, StoredVerdict &result)
{
    Explanation explanation;
    explanation.text = std::u16string_view(text, std::size_t(ctx.inputLength));
    explanation.stop = stop;
    explanation.expected = ctx.expectedAt == stop ? ctx.expectedSet : 0u;
    explanation.argumentsOf = argumentsOf;
    explanation.gaveUp = result.outOfMemory       ? Explanation::GaveUp::OutOfMemory
                         : result.nestedTooDeeply ? Explanation::GaveUp::NestedTooDeeply
                                                  : Explanation::GaveUp::No;
    return explain(explanation, result.reason, sizeof result.reason, result.related,
                   sizeof result.related);
}

// Fills in an accepted input's warnings: their number and the first one.
void diagnoseAccepted(std::u16string_view raw, Diagnosis &diagnosis)
{
    struct First
    {
        std::u16string_view raw;
        Diagnosis &diagnosis;
    } first{raw, diagnosis};
    diagnosis.warningCount = findWarnings(
        raw, argumentsOf,
        [](const FoundWarning &found, void *context) {
            const First &sought = *static_cast<const First *>(context);
            if (sought.diagnosis.firstWarning.code)
                return;
            Warning &warning = sought.diagnosis.firstWarning;
            warning.code = rowOf(found.message).name;
            const TextPlace place = locate(sought.raw, found.position);
            warning.line = place.line;
            warning.column = place.column;
            warning.offset = std::size_t(found.position);
            std::strncpy(warning.message, found.words, sizeof warning.message - 1);
        },
        &first);
}

// The output written into the working memory, for a caller that has the text handed over: sized
// for the text the rules usually write, and continued on the heap past it.
class StagedStorage final : public PostfixStorage
{
public:
    StagedStorage(char16_t *room, std::size_t capacity) : m_data(room), m_capacity(capacity) {}

    char16_t *resize(std::size_t size) override
    {
        if (size > m_capacity) {
            std::unique_ptr<char16_t[]> grown(new char16_t[size]);
            std::copy_n(m_data, std::min(m_size, size), grown.get());
            m_heap = std::move(grown);
            m_data = m_heap.get();
            m_capacity = size;
        }
        m_size = size;
        return m_data;
    }
    const char16_t *data() const { return m_data; }

private:
    char16_t *m_data;
    std::size_t m_capacity;
    std::size_t m_size = 0;
    std::unique_ptr<char16_t[]> m_heap;
};

std::size_t openingsIn(std::u16string_view text)
{
    return std::size_t(std::count(text.begin(), text.end(), u'('));
}

void translate(const Call &call, CallVerdict &result)
{
    const bool decoded = call.decode != nullptr;
    const std::size_t maxLength = decoded ? call.maxLength : call.text.size();
    const std::size_t openings = decoded ? call.openings : openingsIn(call.text);
    const std::size_t outputRoom =
        call.deliver ? std::size_t(Context::expectedOutput(std::ptrdiff_t(maxLength))) : 0;
    WorkingMemory memory(WorkingMemory::room<char16_t>(maxLength + 1) +
                         (call.memoise ? ExpressionMemo::room(maxLength, openings) : 0) +
                         WorkingMemory::room<char16_t>(outputRoom));
    char16_t *const text = memory.take<char16_t>(maxLength + 1);
    std::u16string_view raw = call.text;
    std::ptrdiff_t length;
    if (decoded) {
        const std::ptrdiff_t rawLength = call.decode(text, call.context);
        if (rawLength < 0) {
            result.invalidText = true;
            return;
        }
        raw = std::u16string_view(text, std::size_t(rawLength));
        length = normaliseInPlace(text, raw.size());
    } else {
        length = normaliseInto(raw, text);
    }
    StagedStorage staged(call.deliver ? memory.take<char16_t>(outputRoom) : nullptr, outputRoom);
    PostfixStorage &storage = call.deliver ? staged : *call.storage;
    Context ctx(text, length, storage, call.memoise ? &memory : nullptr, openings);
    std::ptrdiff_t cursor = 0;
    bool outOfMemory = false;
    try {
        parseStatements(ctx, cursor);
        if (ctx.gaveUp == Context::GaveUp::No && cursor == ctx.inputLength) {
            result.postfixLength = std::size_t(ctx.output.finish());
            if (call.deliver)
                call.deliver(staged.data(), result.postfixLength, call.context);
            result.accepted = true;
            if (call.diagnosis) {
                // Warnings read the raw text, which decoded text is only when decoded again.
                if (decoded)
                    call.decode(text, call.context);
                diagnoseAccepted(raw, *call.diagnosis);
            }
            return;
        }
        ctx.expectedThere(cursor, Expected::End);
    } catch (const std::bad_alloc &) {
        outOfMemory = true;
    }
    result.nestedTooDeeply = ctx.gaveUp == Context::GaveUp::NestedTooDeeply;
    result.outOfMemory = outOfMemory || ctx.gaveUp == Context::GaveUp::OutOfMemory;
    if (!call.wantStop)
        return;
    // The input must end where the sequence stops, so that place was compared too.
    const std::ptrdiff_t rulesStop =
        ctx.gaveUp != Context::GaveUp::No ? ctx.gaveUpAt : std::max(ctx.farthest, cursor);
    // The reason reads the normalised text, which holds decoded text only until it is decoded
    // again.
    const Explained explained = explainStop(text, ctx, rulesStop, result);
    const std::ptrdiff_t stop = explained.stop;
    if (decoded)
        call.decode(text, call.context);
    const std::u16string_view infix = raw;
    std::ptrdiff_t offset;
    if (stop >= ctx.inputLength && !result.outOfMemory && !result.nestedTooDeeply) {
        result.stopsAtEnd = true;
        offset = endOfContent(infix);
    } else {
        offset = rawPosition(infix, stop);
    }
    const TextPlace place = locate(infix, offset);
    result.stopLine = place.line;
    result.stopColumn = place.column;
    if (call.diagnosis) {
        call.diagnosis->code = rowOf(explained.reason).name;
        call.diagnosis->offset = std::size_t(offset);
    }

    if (explained.related >= 0) {
        const std::ptrdiff_t relatedOffset = rawPosition(infix, explained.related);
        const TextPlace relatedPlace = locate(infix, relatedOffset);
        result.relatedLine = relatedPlace.line;
        result.relatedColumn = relatedPlace.column;
        if (call.diagnosis) {
            call.diagnosis->relatedCode = rowOf(explained.note).name;
            call.diagnosis->relatedOffset = std::size_t(relatedOffset);
        }
    }
}

} // namespace

CallVerdict translateCall(const Call &call) noexcept
{
    // A cancellation point in the storage's resize would unwind through this function, which
    // throws nothing, and end the process: the cancellation waits until the translation returns.
    const CancellationHeld cancellationHeld;
    CallVerdict result;
    try {
        if ((call.decode ? call.maxLength : call.text.size()) > longestInput)
            throw std::bad_alloc();
        translate(call, result);
    } catch (const std::bad_alloc &) {
        // Memory ran out before the rules began (the working memory or the output), or the input
        // is longer than any memory.
        result = CallVerdict();
        result.outOfMemory = true;
        result.stopLine = 1;
        result.stopColumn = 1;
        if (call.wantStop)
            explainOutOfMemory(result.reason, sizeof result.reason);
        if (call.diagnosis) {
            *call.diagnosis = Diagnosis();
            call.diagnosis->code = rowOf(Message::OutOfMemory).name;
        }
    }
    return result;
}

namespace {

StoredVerdict translateStored(std::u16string_view infix, PostfixStorage &storage, bool memoise,
                              bool wantStop) noexcept
{
    Call call;
    call.text = infix;
    call.storage = &storage;
    call.memoise = memoise;
    call.wantStop = wantStop;
    return translateCall(call);
}

// The postfix text in a standard string.
class StringStorage final : public PostfixStorage
{
public:
    char16_t *resize(std::size_t size) override
    {
        text.resize(size);
        return text.data();
    }
    std::u16string text;
};

Translation translateToString(std::u16string_view infix, bool memoise) noexcept
{
    Translation result;
    StringStorage storage;
    static_cast<Verdict &>(result) = translateStored(infix, storage, memoise, true);
    if (result.accepted)
        result.postfix = std::move(storage.text);
    return result;
}

} // namespace

} // namespace vantrel::internal

vantrel::Translation vantrel::translate(std::u16string_view infix) noexcept
{
    return internal::translateToString(infix, true);
}

vantrel::StoredVerdict vantrel::translate(std::u16string_view infix, PostfixStorage &storage,
                                          Place place) noexcept
{
    return internal::translateStored(infix, storage, true, place == Place::Wanted);
}

vantrel::StoredVerdict vantrel::translate(std::u16string_view infix, PostfixStorage &storage,
                                          Diagnosis &diagnosis) noexcept
{
    diagnosis = Diagnosis();
    internal::Call call;
    call.text = infix;
    call.storage = &storage;
    call.diagnosis = &diagnosis;
    return internal::translateCall(call);
}

std::size_t vantrel::findWarnings(std::u16string_view infix,
                                  void (*report)(const Warning &warning, void *context),
                                  void *context) noexcept
{
    struct Reporter
    {
        std::u16string_view infix;
        void (*report)(const Warning &warning, void *context);
        void *context;
    } reporter{infix, report, context};
    return internal::findWarnings(
        infix, internal::argumentsOf,
        [](const internal::FoundWarning &found, void *self) {
            const Reporter &to = *static_cast<const Reporter *>(self);
            Warning warning;
            warning.code = internal::rowOf(found.message).name;
            const internal::TextPlace place = internal::locate(to.infix, found.position);
            warning.line = place.line;
            warning.column = place.column;
            warning.offset = std::size_t(found.position);
            std::strncpy(warning.message, found.words, sizeof warning.message - 1);
            to.report(warning, to.context);
        },
        &reporter);
}

const char *vantrel::explanationOf(std::string_view code) noexcept
{
    const internal::CatalogueRow *row = internal::rowNamed(code);
    return row ? row->explanation : nullptr;
}

const char *vantrel::codeAt(std::size_t index) noexcept
{
    return index < internal::catalogueSize ? internal::catalogue[index].name : nullptr;
}

vantrel::StoredVerdict vantrel::testing::translate(std::u16string_view infix,
                                                   PostfixStorage &storage,
                                                   Memoisation memoisation) noexcept
{
    return internal::translateStored(infix, storage, memoisation == Memoisation::On, true);
}

vantrel::Translation vantrel::testing::translate(std::u16string_view infix,
                                                 Memoisation memoisation) noexcept
{
    return internal::translateToString(infix, memoisation == Memoisation::On);
}
