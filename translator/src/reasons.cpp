#include "reasons.h"

#include "messagetext.h"
#include "parsecontext.h"
#include "sourcetext.h"
#include "unicodetext.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace vantrel::internal {

namespace {

bool isLetter(char32_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool isDigit(char32_t c)
{
    return c >= u'0' && c <= u'9';
}

// Every character that some rule reads.
bool inLanguage(char32_t c)
{
    return isLetter(c) || isDigit(c) ||
           (c < 0x80 && c != 0 && std::strchr(".%#+-*/^()<>=!&|,;[]", int(c)));
}

// The ASCII a character outside the language surely stands for, or nullptr.
const char *meant(char32_t c)
{
    switch (c) {
    case 0x2212: // minus sign
    case 0x2010: // hyphen
    case 0x2011:
    case 0x2012:
    case 0x2013: // en dash
    case 0x2014:
    case 0xFE63:
        return "-";
    case 0x00D7: // multiplication sign
    case 0x22C5: // dot operator
    case 0x2217:
    case 0x00B7:
    case 0x2219:
        return "*";
    case 0x00F7: // division sign
    case 0x2215:
    case 0x2044:
        return "/";
    case 0x00B2:
        return "^2";
    case 0x00B3:
        return "^3";
    case 0x00B9:
        return "^1";
    case 0x2264:
        return "<=";
    case 0x2265:
        return ">=";
    case 0x2260:
        return "!=";
    case 0x2227:
        return "&";
    case 0x2228:
        return "|";
    case 0x00AC:
        return "!";
    case 0x201A:
    case 0x066B:
        return ",";
    }
    return nullptr;
}

// The value of a constant's sign, which the language has no name for, or nullptr.
const char *constantValue(char32_t c)
{
    switch (c) {
    case 0x03C0: // pi
    case 0x1D70B:
        return "3.14159265358979";
    case 0x212F: // the e of the exponential function
        return "2.71828182845905";
    }
    return nullptr;
}

char32_t characterAt(std::u16string_view text, std::ptrdiff_t position)
{
    if (position < 0 || position >= std::ptrdiff_t(text.size()))
        return 0;
    return codePointAt(text.data(), text.size(), std::size_t(position));
}

// The name just before a position: letters and digits after a letter, "%" or "#".
std::u16string_view nameBefore(std::u16string_view text, std::ptrdiff_t position)
{
    std::ptrdiff_t start = position;
    while (start > 0 &&
           (isLetter(text[std::size_t(start) - 1]) || isDigit(text[std::size_t(start) - 1])))
        --start;
    if (start > 0 && (text[std::size_t(start) - 1] == u'%' || text[std::size_t(start) - 1] == u'#'))
        --start;
    if (start == position || isDigit(text[std::size_t(start)]))
        return {};
    return text.substr(std::size_t(start), std::size_t(position - start));
}

// The "(" before a position that nothing between closes, or -1. Every construct of the language
// pairs its parentheses, ")then(" and ")else(" closing one and opening the next.
std::ptrdiff_t openerBefore(std::u16string_view text, std::ptrdiff_t position)
{
    std::ptrdiff_t depth = 0;
    for (std::ptrdiff_t i = position - 1; i >= 0; --i) {
        if (text[std::size_t(i)] == u')') {
            ++depth;
        } else if (text[std::size_t(i)] == u'(') {
            if (depth == 0)
                return i;
            --depth;
        }
    }
    return -1;
}

bool endsWith(std::u16string_view text, std::ptrdiff_t position, std::u16string_view tail)
{
    return position >= std::ptrdiff_t(tail.size()) &&
           text.substr(std::size_t(position) - tail.size(), tail.size()) == tail;
}

// How a "(" opens its construct, as a note names it.
std::u16string_view openerWords(std::u16string_view text, std::ptrdiff_t opener,
                                const Explanation &explanation)
{
    if (endsWith(text, opener, u")then"))
        return u"then(";
    if (endsWith(text, opener, u")else"))
        return u"else(";
    const std::u16string_view name = nameBefore(text, opener);
    if (name == u"if")
        return u"if(";
    if (!name.empty() && explanation.argumentsOf(name) > 0)
        return text.substr(std::size_t(opener) - name.size(), name.size() + 1);
    return u"(";
}

// The things expected, as a list in words: "')' or an operator".
void listExpected(Words &words, unsigned expected, char32_t found)
{
    using namespace Expected;
    // A conditional can begin wherever an operand can; the "=" of an assignment and the "[" of
    // a range are rarely what was meant where an operator fits, unless a statement ends there.
    if (expected & Operand)
        expected &= ~If;
    if ((expected & Operator) && found != u';')
        expected &= ~(EqualsSign | OpenBracket);
    if (expected != End)
        expected &= ~End;
    static const struct
    {
        unsigned bit;
        const char *words;
    } names[] = {
        {CloseParenthesis, "')'"},
        {Comma, "','"},
        {Then, "')then('"},
        {ThenWord, "'then('"},
        {Else, "')else('"},
        {ElseWord, "'else('"},
        {CloseBracket, "']'"},
        {Semicolon, "';'"},
        {OpenBracket, "'['"},
        {EqualsSign, "'='"},
        {Comparison, "a comparison"},
        {And, "'&'"},
        {Or, "'|'"},
        {Operator, "an operator"},
        {If, "'if('"},
        {Operand, "an operand"},
        {End, "the end of the input"},
    };
    int left = 0;
    for (const auto &name : names)
        left += (expected & name.bit) ? 1 : 0;
    for (const auto &name : names) {
        if (!(expected & name.bit))
            continue;
        words << name.words;
        --left;
        words << (left > 1 ? ", " : left == 1 ? " or " : "");
    }
}

// The functions' usual names in other languages, and what this one writes for them.
const struct
{
    std::u16string_view alias;
    const char *meant;
} functionAliases[] = {
    {u"log10", "log"},   {u"lg", "log"},      {u"log2", "log(...)/log(2)"},
    {u"loge", "ln"},     {u"asin", "arcsin"}, {u"acos", "arccos"},
    {u"atan", "arctan"}, {u"acot", "arccot"}, {u"arctg", "arctan"},
    {u"tg", "tan"},      {u"ctg", "cot"},     {u"cotan", "cot"},
    {u"pow", "^"},       {u"power", "^"},     {u"ceiling", "ceil"},
    {u"fabs", "abs"},    {u"trunc", "int"},   {u"truncate", "int"},
    {u"fix", "int"},     {u"root", "sqrt"},   {u"sqr", "sqrt"},
    {u"fmin", "min"},    {u"fmax", "max"},    {u"minimum", "min"},
    {u"maximum", "max"},
};

constexpr std::u16string_view functionNames[] = {
    u"sqrt",   u"ln",     u"exp", u"sin", u"cos",   u"tan",  u"cot", u"arcsin", u"arccos",
    u"arctan", u"arccot", u"int", u"abs", u"floor", u"ceil", u"log", u"min",    u"max",
};

char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// The edit distance of two short names, ignoring case, with a swap of neighbours as one edit;
// more than the limit is reported as limit + 1.
int distance(std::u16string_view a, std::u16string_view b, int limit)
{
    constexpr std::size_t longest = 16;
    if (a.size() > longest || b.size() > longest)
        return limit + 1;
    int rows[3][longest + 1] = {};
    for (std::size_t j = 0; j <= b.size(); ++j)
        rows[1][j] = int(j);
    int *previous2 = rows[0], *previous = rows[1], *current = rows[2];
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
                lower(a[i - 2]) == lower(b[j - 1]))
                current[j] = std::min(current[j], previous2[j - 2] + 1);
        }
        int *const oldest = previous2;
        previous2 = previous;
        previous = current;
        current = oldest;
    }
    return std::min(previous[b.size()], limit + 1);
}

// Whether a name stands in the text as a variable: not followed by "(".
bool usedAsVariable(std::u16string_view text, std::u16string_view name)
{
    for (std::size_t at = text.find(name); at != std::u16string_view::npos;
         at = text.find(name, at + 1)) {
        const std::size_t end = at + name.size();
        const bool startsName = at == 0 || !(isLetter(text[at - 1]) || isDigit(text[at - 1]) ||
                                             text[at - 1] == u'%' || text[at - 1] == u'#');
        const bool endsName = end == text.size() || !(isLetter(text[end]) || isDigit(text[end]));
        if (startsName && endsName && (end == text.size() || text[end] != u'('))
            return true;
    }
    return false;
}

// What an unknown function's name most likely meant, written into the words; false for nothing.
bool suggestFunction(Words &words, std::u16string_view text, std::u16string_view name)
{
    for (const auto &alias : functionAliases) {
        if (distance(alias.alias, name, 0) == 0) {
            words << alias.meant;
            return true;
        }
    }
    // One letter off, or two in a longer name, or another case.
    const int limit = name.size() > 4 ? 2 : 1;
    int best = limit + 1;
    std::u16string_view nearest;
    for (std::u16string_view function : functionNames) {
        const int d = distance(function, name, limit);
        if (d < best) {
            best = d;
            nearest = function;
        }
    }
    if (!nearest.empty()) {
        words << nearest;
        return true;
    }
    // A variable followed by "(" was most likely multiplied.
    if (name.size() <= 2 || usedAsVariable(text, name)) {
        words << name << "*(...)";
        return true;
    }
    return false;
}

// The digits and points of a number just before or from a position.
std::u16string_view digitsBefore(std::u16string_view text, std::ptrdiff_t position)
{
    std::ptrdiff_t start = position;
    while (start > 0 &&
           (isDigit(text[std::size_t(start - 1)]) || text[std::size_t(start - 1)] == u'.'))
        --start;
    return text.substr(std::size_t(start), std::size_t(position - start));
}
std::u16string_view digitsFrom(std::u16string_view text, std::ptrdiff_t position)
{
    std::ptrdiff_t end = position;
    while (end < std::ptrdiff_t(text.size()) &&
           (isDigit(text[std::size_t(end)]) || text[std::size_t(end)] == u'.'))
        ++end;
    return text.substr(std::size_t(position), std::size_t(end - position));
}

// Whether a position lies inside the brackets of a range definition.
bool insideBrackets(std::u16string_view text, std::ptrdiff_t position)
{
    for (std::ptrdiff_t i = position - 1; i >= 0; --i) {
        const char16_t c = text[std::size_t(i)];
        if (c == u'[')
            return true;
        if (c == u']' || c == u';' || c == u'(' || c == u')')
            return false;
    }
    return false;
}

bool isComparisonStart(char32_t c)
{
    return c == u'<' || c == u'>' || c == u'!' || c == u'=';
}

// The comparison operator written at a position: one or two characters.
std::u16string_view comparisonAt(std::u16string_view text, std::ptrdiff_t position)
{
    const std::size_t at = std::size_t(position);
    if (at + 1 < text.size() && text[at + 1] == u'=')
        return text.substr(at, 2);
    return text.substr(at, 1);
}

} // namespace

void explainOutOfMemory(char *reason, std::size_t reasonSize) noexcept
{
    Words words(reason, reasonSize);
    compose(words, rowOf(Message::OutOfMemory).sentence, {});
}

Explained explain(const Explanation &explanation, char *reason, std::size_t reasonSize,
                  char *related, std::size_t relatedSize) noexcept
{
    Words words(reason, reasonSize);
    Words note(related, relatedSize);
    Explained result;
    result.stop = explanation.stop;
    const auto say = [&](Message message, std::initializer_list<Argument> arguments = {},
                         bool other = false) {
        result.reason = message;
        const CatalogueRow &row = rowOf(message);
        compose(words, other ? row.otherSentence : row.sentence, arguments);
        return result;
    };
    switch (explanation.gaveUp) {
    case Explanation::GaveUp::OutOfMemory:
        return say(Message::OutOfMemory);
    case Explanation::GaveUp::NestedTooDeeply:
        return say(Message::NestedTooDeeply);
    case Explanation::GaveUp::No:
        break;
    }
    const std::u16string_view text = explanation.text;
    const std::ptrdiff_t stop = explanation.stop;
    const bool atEnd = stop >= std::ptrdiff_t(text.size());
    const char32_t found = characterAt(text, stop);
    const unsigned expected = explanation.expected;
    // The character found, as a message quotes it.
    char foundBuffer[32];
    Words foundWords(foundBuffer, sizeof foundBuffer);
    if (!atEnd)
        quoteCharacter(foundWords, found);
    const std::string_view foundText = foundWords.text();

    if (!atEnd && !inLanguage(found)) {
        if (const char *value = constantValue(found))
            return say(Message::NoConstants, {{"character", foundText}, {"value", value}});
        char suggestionBuffer[Words::shortenedLength * 4 + 16];
        Words suggestion(suggestionBuffer, sizeof suggestionBuffer);
        if (found == 0x221A) { // the square root sign
            const std::ptrdiff_t next = stop + 1;
            std::ptrdiff_t end = next;
            while (end < std::ptrdiff_t(text.size()) &&
                   (isLetter(text[std::size_t(end)]) || isDigit(text[std::size_t(end)]) ||
                    text[std::size_t(end)] == u'.'))
                ++end;
            const std::u16string_view operand =
                text.substr(std::size_t(next), std::size_t(end - next));
            if (!operand.empty())
                suggestion << "sqrt(" << operand << ")";
            else
                suggestion << (characterAt(text, next) == u'(' ? "sqrt" : "sqrt(...)");
        } else if (const char *ascii = meant(found)) {
            suggestion << ascii;
        } else if (found >= 0xFF01 && found <= 0xFF5E) {
            suggestion.character(found - 0xFEE0);
        }
        if (suggestion.text().empty())
            return say(Message::CharacterOutsideLanguage, {{"character", foundText}});
        return say(Message::CharacterOutsideLanguage,
                   {{"character", foundText}, {"suggestion", suggestion.text()}}, true);
    }

    // A name in front of "(" that is no function.
    if (found == u'(') {
        const std::u16string_view name = nameBefore(text, stop);
        if (name == u"if")
            return say(Message::ConditionalNeedsParentheses);
        if (!name.empty() && explanation.argumentsOf(name) == 0) {
            result.stop = stop - std::ptrdiff_t(name.size());
            char suggestionBuffer[Words::shortenedLength * 4 + 16];
            Words suggestion(suggestionBuffer, sizeof suggestionBuffer);
            if (suggestFunction(suggestion, text, name))
                return say(Message::UnknownFunction,
                           {{"name", name}, {"suggestion", suggestion.text()}}, true);
            return say(Message::UnknownFunction, {{"name", name}});
        }
    }

    const std::ptrdiff_t opener = openerBefore(text, stop);
    const std::u16string_view openedBy =
        opener >= 0 ? openerWords(text, opener, explanation) : std::u16string_view();

    // A call with the wrong number of arguments, none included.
    if (opener >= 0 && (found == u',' || (found == u')' && (expected & Expected::Comma)) ||
                        (found == u')' && stop == opener + 1))) {
        const std::u16string_view name = nameBefore(text, opener);
        const int arguments = name.empty() ? 0 : explanation.argumentsOf(name);
        if (arguments > 0 && name != u"if") {
            result.related = opener - std::ptrdiff_t(name.size());
            result.note = Message::InThisCall;
            compose(note,
                    name == u"log" ? rowOf(Message::InThisCall).otherSentence
                                   : rowOf(Message::InThisCall).sentence,
                    {});
            return say(Message::WrongArgumentCount, {{"function", name}}, arguments == 2);
        }
    }
    if (found == u')' && opener < 0 &&
        !(expected & (Expected::CloseParenthesis | Expected::Operand)))
        return say(Message::UnmatchedParenthesis);
    // A conditional followed by an operator, which only a parenthesised one may be.
    if (!atEnd && stop > 0 && text[std::size_t(stop) - 1] == u')' &&
        (found == u'+' || found == u'-' || found == u'*' || found == u'/' || found == u'^')) {
        const std::ptrdiff_t open = openerBefore(text, stop - 1);
        if (open >= 0 && endsWith(text, open, u")else"))
            return say(Message::ConditionalNeedsParentheses);
    }
    // "then" or "else" without its parentheses.
    if ((expected & Expected::ThenWord) && endsWith(text, stop, u")then"))
        return say(Message::BranchNeedsParentheses, {{"keyword", "then"}});
    if ((expected & Expected::ElseWord) && endsWith(text, stop, u")else"))
        return say(Message::BranchNeedsParentheses, {{"keyword", "else"}});
    // A comparison where no condition is read, or "=" where no assignment begins.
    if (!atEnd && openedBy != u"if(") {
        if (found == u'=' && stop > 0 && text[std::size_t(stop) - 1] == u'=' &&
            (expected & Expected::Operand)) {
            result.stop = stop - 1;
            return say(Message::ComparisonOutsideCondition, {{"operator", "=="}});
        }
        if (isComparisonStart(found) && (expected & Expected::Operator)) {
            const std::u16string_view comparison = comparisonAt(text, stop);
            if (comparison == u"=")
                return say(Message::MisplacedEquals);
            if (comparison != u"!")
                return say(Message::ComparisonOutsideCondition, {{"operator", comparison}});
        }
    }
    // A decimal comma.
    if (found == u',' && stop > 0 && isDigit(text[std::size_t(stop) - 1]) &&
        isDigit(characterAt(text, stop + 1)) && !insideBrackets(text, stop)) {
        char numberBuffer[Words::shortenedLength * 2 + 16];
        Words number(numberBuffer, sizeof numberBuffer);
        number << digitsBefore(text, stop) << "." << digitsFrom(text, stop + 1);
        return say(Message::DecimalComma, {{"number", number.text()}});
    }
    // A sign in a range's bound.
    if ((found == u'-' || found == u'+') &&
        (expected & (Expected::Comma | Expected::CloseBracket)) && insideBrackets(text, stop))
        return say(Message::SignedRangeBound);
    // Statements without the final expression.
    if (atEnd && (expected & Expected::Semicolon))
        return say(Message::MissingFinalExpression);

    if (expected == 0) {
        if (atEnd)
            return say(Message::UnexpectedText, {}, true);
        return say(Message::UnexpectedText, {{"found", foundText}});
    }
    char listBuffer[160];
    Words list(listBuffer, sizeof listBuffer);
    listExpected(list, expected, found);
    const unsigned closers = Expected::CloseParenthesis | Expected::Comma | Expected::Then |
                             Expected::ThenWord | Expected::Else | Expected::ElseWord;
    Message message =
        (expected & Expected::Operand) ? Message::ExpectedOperand : Message::SyntaxError;
    if (opener >= 0 && (expected & closers)) {
        if (atEnd)
            message = Message::UnclosedParenthesis;
        result.related = opener + 1 - std::ptrdiff_t(openedBy.size());
        result.note = Message::OpenedHere;
        compose(note, rowOf(Message::OpenedHere).sentence, {{"opener", openedBy}});
    }
    if (atEnd)
        return say(message, {{"expected", list.text()}}, true);
    return say(message, {{"expected", list.text()}, {"found", foundText}});
}

namespace {

bool isRemovedWhiteSpace(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\t' || c == u' ';
}

bool isExponentLetter(char16_t c)
{
    return c == u'e' || c == u'E' || c == u'd' || c == u'D';
}

// One name or number of the raw text: where it begins and ends, and whether white space lies
// inside it.
struct Token
{
    std::ptrdiff_t from = 0, to = 0;
    std::ptrdiff_t firstSpace = -1; // the raw position of the first white space inside, or -1
};

// A token's characters as the rules read them, or as written with each run of white space one
// space; a long one is shortened.
void writeToken(Words &words, std::u16string_view raw, const Token &token, bool asWritten)
{
    char16_t buffer[Words::shortenedLength + 1];
    std::size_t used = 0;
    for (std::ptrdiff_t i = token.from; i < token.to && used < std::size(buffer); ++i) {
        const char16_t c = raw[std::size_t(i)];
        if (isRemovedWhiteSpace(c)) {
            if (!asWritten || isRemovedWhiteSpace(raw[std::size_t(i) - 1]))
                continue;
        }
        buffer[used++] = isRemovedWhiteSpace(c) ? u' ' : c;
    }
    words << std::u16string_view(buffer, used);
}

} // namespace

namespace {

// How the quick look below classes the characters of ASCII: what it passes by, and what makes
// it look around.
enum Class : unsigned char { Plain, Digit, Space, Letter, ExponentLetter, Point, NameStart };

constexpr auto classes = [] {
    struct Table
    {
        unsigned char of[128] = {};
    } table;
    for (char c : {' ', '\t', '\r', '\n'})
        table.of[int(c)] = Space;
    for (int c = 'a'; c <= 'z'; ++c)
        table.of[c] = table.of[c - 'a' + 'A'] = Letter;
    for (char c : {'e', 'E', 'd', 'D'})
        table.of[int(c)] = ExponentLetter;
    for (int c = '0'; c <= '9'; ++c)
        table.of[c] = Digit;
    table.of[int('.')] = Point;
    table.of[int('%')] = table.of[int('#')] = NameStart;
    return table;
}();

// Whether the text may hold something to warn about: one quick pass that rules out almost every
// ordinary input, so that only the others pay for the close reading. It passes by digits and
// operators, and looks around only at white space, points, exponents and names; it may say yes
// where there is nothing, never no where there is something. Accepted input is ASCII.
} // namespace

template <typename Unit>
bool mayHaveWarnings(std::basic_string_view<Unit> raw,
                     int (*argumentsOf)(std::basic_string_view<Unit> name)) noexcept
{
    // Bytes are read unsigned, so that one past ASCII is not taken for a class.
    using Code = std::conditional_t<std::is_same_v<Unit, char>, unsigned char, Unit>;
    const Code *const text = reinterpret_cast<const Code *>(raw.data());
    const std::ptrdiff_t size = std::ptrdiff_t(raw.size());
    const auto classOf = [&](std::ptrdiff_t at) {
        return at >= 0 && at < size && text[at] < 128 ? unsigned(classes.of[text[at]])
                                                      : unsigned(Plain);
    };
    const auto inToken = [](unsigned kind) { return kind != Plain && kind != Space; };
    const auto isSign = [&](std::ptrdiff_t at) {
        return at >= 0 && at < size && (text[at] == Code('+') || text[at] == Code('-'));
    };
    for (std::ptrdiff_t i = 0; i < size; ++i) {
        const Code c = text[i];
        if (c >= 128)
            return true;
        const unsigned kind = classes.of[c];
        if (kind <= Digit)
            continue; // the usual case
        switch (kind) {
        case Space: {
            std::ptrdiff_t next = i + 1;
            while (classOf(next) == Space)
                ++next;
            const unsigned before = classOf(i - 1), after = classOf(next);
            // Inside a name or a number, or between an exponent's letter, sign and digits.
            if (inToken(before) && inToken(after))
                return true;
            if ((before == ExponentLetter && isSign(next)) ||
                (isSign(i - 1) && (after == Digit || after == Point)))
                return true;
            i = next - 1;
            break;
        }
        case Point: {
            // A second point in a number's part, or a point without a digit beside it.
            std::ptrdiff_t back = i - 1;
            while (classOf(back) == Digit)
                --back;
            if (classOf(back) == Point)
                return true;
            if (classOf(i - 1) != Digit && classOf(i + 1) != Digit)
                return true;
            break;
        }
        default: {
            // A name, or an exponent's letter after a number's digits.
            if (kind == NameStart)
                break;
            const unsigned before = classOf(i - 1);
            if (kind == ExponentLetter && (before == Digit || before == Point)) {
                // A number's exponent where the digits and points before it begin the token, a
                // name's letter where a letter begins it; after another exponent it could be
                // either, and the close reading decides.
                std::ptrdiff_t back = i - 1;
                while (classOf(back) == Digit || classOf(back) == Point)
                    --back;
                const unsigned stop = classOf(back);
                if (stop == ExponentLetter || (isSign(back) && classOf(back - 1) == ExponentLetter))
                    return true;
                if (stop != Letter && stop != NameStart) {
                    // An exponent: after its letter and an optional sign, digits.
                    std::ptrdiff_t next = i + 1;
                    if (isSign(next))
                        ++next;
                    if (classOf(next) != Digit)
                        return true;
                    i = next;
                    break;
                }
            }
            // A run of letters: perhaps a function's name without "(".
            std::ptrdiff_t end = i + 1;
            for (unsigned k = classOf(end); k == Letter || k == ExponentLetter; k = classOf(end))
                ++end;
            const std::ptrdiff_t letters = end - i;
            std::ptrdiff_t next = end;
            while (classOf(next) == Space)
                ++next;
            if (letters >= 2 && letters <= 6 && classOf(end) != Digit &&
                (next >= size || text[next] != Code('(')) && !inToken(before) &&
                argumentsOf(raw.substr(std::size_t(i), std::size_t(letters))) > 0)
                return true;
            i = end - 1;
            break;
        }
        }
    }
    return false;
}

template bool mayHaveWarnings(std::u16string_view raw,
                              int (*argumentsOf)(std::u16string_view name)) noexcept;
template bool mayHaveWarnings(std::string_view raw,
                              int (*argumentsOf)(std::string_view name)) noexcept;

std::size_t findWarnings(std::u16string_view raw, int (*argumentsOf)(std::u16string_view name),
                         void (*report)(const FoundWarning &warning, void *context), void *context,
                         bool quickLookFirst) noexcept
{
    if (quickLookFirst && !mayHaveWarnings(raw, argumentsOf))
        return 0;
    std::size_t count = 0;
    const auto warn = [&](Message message, std::ptrdiff_t position,
                          std::initializer_list<Argument> arguments, bool other = false) {
        char buffer[160];
        Words words(buffer, sizeof buffer);
        const CatalogueRow &row = rowOf(message);
        compose(words, other ? row.otherSentence : row.sentence, arguments);
        report({message, position, buffer}, context);
        ++count;
    };
    // One pass over the text, as cheap as a pass can be where nothing is found: the words are
    // made only for a warning.
    const char16_t *const text = raw.data();
    const std::ptrdiff_t size = std::ptrdiff_t(raw.size());
    const auto contentFrom = [&](std::ptrdiff_t at) {
        while (at < size && text[at] <= u' ' && isRemovedWhiteSpace(text[at]))
            ++at;
        return at;
    };
    const auto at = [&](std::ptrdiff_t position) {
        return position < size ? text[position] : u'\0';
    };
    std::ptrdiff_t i = 0;
    while (i < size) {
        const char16_t first = text[i];
        Token token;
        token.from = i;
        // Takes the character at next as the token's, noting white space before it.
        const auto take = [&](std::ptrdiff_t next) {
            if (next != token.to && token.firstSpace < 0)
                token.firstSpace = token.to;
            token.to = next + 1;
        };
        if (isLetter(first) || first == u'%' || first == u'#') {
            token.to = i + 1;
            bool onlyLetters = isLetter(first);
            std::ptrdiff_t firstPartEnd = -1; // where the name's first written part ends
            std::ptrdiff_t next = contentFrom(token.to);
            while (isLetter(at(next)) || isDigit(at(next))) {
                if (next != token.to && firstPartEnd < 0)
                    firstPartEnd = token.to;
                onlyLetters = onlyLetters && isLetter(text[next]);
                take(next);
                next = contentFrom(token.to);
            }
            i = token.to;
            if (at(next) == u'(' && onlyLetters)
                continue; // a call
            const std::ptrdiff_t length = token.to - token.from;
            if (token.firstSpace < 0) {
                // The functions' names have two to six letters.
                if (length >= 2 && length <= 6 && onlyLetters &&
                    argumentsOf(raw.substr(std::size_t(token.from), std::size_t(length))) > 0) {
                    warn(Message::FunctionNameAsVariable, token.from,
                         {{"name", raw.substr(std::size_t(token.from), std::size_t(length))}});
                }
                continue;
            }
            char nameBuffer[Words::shortenedLength * 4 + 8];
            char writtenBuffer[Words::shortenedLength * 4 + 8];
            Words name(nameBuffer, sizeof nameBuffer);
            Words written(writtenBuffer, sizeof writtenBuffer);
            writeToken(name, raw, token, false);
            writeToken(written, raw, token, true);
            // A function's name and its argument, written apart.
            const std::u16string_view head =
                raw.substr(std::size_t(token.from), std::size_t(firstPartEnd - token.from));
            if (argumentsOf(head) == 1) {
                Token rest = token;
                rest.from = contentFrom(firstPartEnd);
                char suggestionBuffer[Words::shortenedLength * 4 + 8];
                Words suggestion(suggestionBuffer, sizeof suggestionBuffer);
                suggestion << head << "(";
                writeToken(suggestion, raw, rest, false);
                suggestion << ")";
                warn(Message::SpacesJoinNames, token.from,
                     {{"written", written.text()},
                      {"name", name.text()},
                      {"suggestion", suggestion.text()}},
                     true);
            } else {
                warn(Message::SpacesJoinNames, token.from,
                     {{"written", written.text()}, {"name", name.text()}});
            }
            continue;
        }
        if (isDigit(first) || first == u'.') {
            // As the number rule reads it: digits and points, then exponents.
            token.to = i;
            int points = 0, digits = 0;
            bool severalPoints = false, emptyExponent = false;
            std::ptrdiff_t next = i;
            const auto digitsAndPoints = [&] {
                points = 0;
                digits = 0;
                while (isDigit(at(next)) || at(next) == u'.') {
                    (text[next] == u'.' ? points : digits) += 1;
                    take(next);
                    next = contentFrom(token.to);
                }
                severalPoints = severalPoints || points > 1;
            };
            digitsAndPoints();
            const bool mantissaHasDigits = digits > 0;
            bool inMantissa = true;
            while (isExponentLetter(at(next))) {
                inMantissa = false;
                take(next);
                next = contentFrom(token.to);
                if (at(next) == u'+' || at(next) == u'-') {
                    take(next);
                    next = contentFrom(token.to);
                }
                digitsAndPoints();
                emptyExponent = emptyExponent || digits == 0;
            }
            i = token.to;
            if (token.firstSpace < 0 && mantissaHasDigits && !severalPoints && !emptyExponent)
                continue;
            char numberBuffer[Words::shortenedLength * 4 + 8];
            Words number(numberBuffer, sizeof numberBuffer);
            writeToken(number, raw, token, false);
            if (token.firstSpace >= 0) {
                char writtenBuffer[Words::shortenedLength * 4 + 8];
                Words written(writtenBuffer, sizeof writtenBuffer);
                writeToken(written, raw, token, true);
                warn(Message::SpacesJoinNumbers, token.from,
                     {{"written", written.text()}, {"number", number.text()}});
            } else if (!mantissaHasDigits) {
                warn(Message::NumberWithoutDigits, token.from, {{"number", number.text()}},
                     inMantissa);
            } else if (severalPoints) {
                warn(Message::SeveralDecimalPoints, token.from, {{"number", number.text()}});
            } else {
                warn(Message::EmptyExponent, token.from, {{"number", number.text()}});
            }
            continue;
        }
        ++i;
    }
    return count;
}

} // namespace vantrel::internal
