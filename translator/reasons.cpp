/*
 * Turns what is known of a refused input into a short English reason and, where it helps, a note
 * about a second place. explain tries the specific causes first, such as a character outside the
 * language, an unknown function or a wrong number of arguments, and otherwise lists what was
 * expected before the character found. Its helpers learn about the surroundings by scanning the
 * text backwards from the stop place. All words go straight into the caller's buffers through
 * Words, which allocates nothing.
 */
#include "reasons.h"

#include "parsecontext.h"
#include "sourcetext.h"

#include <cstring>

namespace vantrel::internal {

namespace {

// A message built in a buffer of fixed size, cut short rather than overrun, never cutting a
// character of UTF-8 in two.
class Words
{
public:
    // Terminating at once leaves an empty string if nothing is ever added, which is what explain
    // relies on when it has no note to give.
    Words(char *buffer, std::size_t size) : m_buffer(buffer), m_size(size) { terminate(); }

    Words &operator<<(const char *text)
    {
        const std::size_t length = std::strlen(text);
        // A piece goes in whole or not at all, with one byte kept for the NUL: with 40 of 48 bytes
        // used, 7 more fit and 8 do not. A piece left out does not keep a shorter later one from
        // being added.
        if (m_used + length < m_size) {
            std::memcpy(m_buffer + m_used, text, length);
            m_used += length;
        }
        terminate();
        return *this;
    }

    Words &operator<<(std::u16string_view text)
    {
        for (std::size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
                // surrogate without its partner is passed on as it is.
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            }
            character(c);
        }
        return *this;
    }

    Words &character(char32_t c)
    {
        // The longest encoding takes four bytes, so the last one stays NUL and ends the string.
        // Handing the bytes on as one piece is what keeps a character whole at the end of the
        // buffer.
        char bytes[5] = {};
        if (c < 0x80) {
            bytes[0] = char(c);
        } else if (c < 0x800) {
            // U+00D7, for example, becomes C3 97.
            bytes[0] = char(0xC0 | c >> 6);
            bytes[1] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[0] = char(0xE0 | c >> 12);
            bytes[1] = char(0x80 | (c >> 6 & 0x3F));
            bytes[2] = char(0x80 | (c & 0x3F));
        } else {
            bytes[0] = char(0xF0 | c >> 18);
            bytes[1] = char(0x80 | (c >> 12 & 0x3F));
            bytes[2] = char(0x80 | (c >> 6 & 0x3F));
            bytes[3] = char(0x80 | (c & 0x3F));
        }
        return *this << bytes;
    }

    Words &codePoint(char32_t c)
    {
        char text[12] = "U+";
        const char digits[] = "0123456789ABCDEF";
        // Four digits at least and more only where needed, so U+00AD but U+1F600. The longest form
        // takes 9 of the 12 bytes, its NUL included.
        int length = c > 0xFFFF ? (c > 0xFFFFF ? 6 : 5) : 4;
        for (int i = 0; i < length; ++i)
            text[2 + i] = digits[(c >> (4 * (length - 1 - i))) & 0xF];
        text[2 + length] = '\0';
        return *this << text;
    }

private:
    void terminate()
    {
        // A buffer of size 0 has no room even for the NUL and is never written to.
        if (m_size > 0)
            m_buffer[m_used] = '\0';
    }

    char *const m_buffer;
    const std::size_t m_size;
    std::size_t m_used = 0;
};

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
    // strchr converts its argument to char, so without the bound U+0128 would match as "(" (0x28).
    // NUL is ruled out because strchr would find the terminator of the list.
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
    // A raised digit stands for a whole power, so the hint must include the operator.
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

char32_t characterAt(std::u16string_view text, std::ptrdiff_t position)
{
    // Zero means no character; explain gets it when the input stops at its end.
    if (position < 0 || position >= std::ptrdiff_t(text.size()))
        return 0;
    const char16_t c = text[std::size_t(position)];
    if (isHighSurrogate(c) && position + 1 < std::ptrdiff_t(text.size()) &&
        isLowSurrogate(text[std::size_t(position) + 1]))
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) +
               (text[std::size_t(position) + 1] - 0xDC00);
    return c;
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
    // The whole run is judged by its first character: "a1(" gives "a1", while "2x(" gives no name.
    // Testing for an empty run first also avoids reading at a position that may be the end of the
    // text.
    if (start == position || isDigit(text[std::size_t(start)]))
        return {};
    return text.substr(std::size_t(start), std::size_t(position - start));
}

// The "(" before a position that nothing between closes, or -1. Every construct of the language
// pairs its parentheses, ")then(" and ")else(" closing one and opening the next.
std::ptrdiff_t openerBefore(std::u16string_view text, std::ptrdiff_t position)
{
    // Counts the ")" still waiting for their "(". From the end of "f(a(b),c", the ")" at 5 raises
    // the depth to 1, the "(" at 3 takes it back to 0, and the "(" at 1 is the answer.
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
    // The length is compared first because the unsigned subtraction would wrap for a position
    // smaller than the tail.
    return position >= std::ptrdiff_t(tail.size()) &&
           text.substr(std::size_t(position) - tail.size(), tail.size()) == tail;
}

// How a "(" opens its construct, as a note names it.
std::u16string_view openerWords(std::u16string_view text, std::ptrdiff_t opener,
                                const Explanation &explanation)
{
    // These two are tested before the name, since nameBefore would return "then" or "else" like
    // any other name. Every answer ends with the "(" itself, which explain counts on to find where
    // the words begin.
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
    // None of these steps empties the set: each drops bits only while another one remains.
    if (expected != End)
        expected &= ~End;
    // The order here is the order in the message, whatever the values of the bits.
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
        // left now counts the words still to come. With three expected, it is 2, 1 and 0 after
        // each in turn, giving "')', ',' or an operator".
        words << (left > 1 ? ", " : left == 1 ? " or " : "");
    }
}

// A character as a message names it: in quotes, with its code point outside ASCII, and by its
// code point alone where it cannot be seen.
void quoteCharacter(Words &words, char32_t c)
{
    // Besides control characters, this covers the no-break space, zero-width characters and
    // direction marks, some of which would reorder the words around them.
    const bool invisible = c < 0x20 || (c >= 0x7F && c <= 0xA0) || c == 0xAD ||
                           (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
                           (c >= 0x2060 && c <= 0x2069) || c == 0x061C || c == 0xFEFF ||
                           (c >= 0xD800 && c <= 0xDFFF); // an unpaired surrogate has no UTF-8
    if (invisible) {
        words.codePoint(c);
        return;
    }
    if (c == u'\'') {
        words << "\"'\"";
        return;
    }
    words << "'";
    words.character(c);
    words << "'";
    if (c >= 0x80)
        (words << " (").codePoint(c) << ")";
}

} // namespace

void explainOutOfMemory(char *reason, std::size_t reasonSize) noexcept
{
    // The temporary writes into the caller's buffer, so the words outlive it.
    Words(reason, reasonSize) << "out of memory";
}

// Returns the offset in the explanation's text where the note's place begins, or -1 when there is
// no note. The stop must not lie beyond the end of the text, since the helpers index backwards
// from it. The order of the cases matters: the general message at the end is only for input that
// no earlier case claimed.
std::ptrdiff_t explain(const Explanation &explanation, char *reason, std::size_t reasonSize,
                       char *related, std::size_t relatedSize) noexcept
{
    Words words(reason, reasonSize);
    Words note(related, relatedSize);
    switch (explanation.gaveUp) {
    case Explanation::GaveUp::OutOfMemory:
        words << "out of memory";
        return -1;
    case Explanation::GaveUp::NestedTooDeeply:
        words << "nested too deeply";
        return -1;
    case Explanation::GaveUp::No:
        break;
    }
    const std::u16string_view text = explanation.text;
    const std::ptrdiff_t stop = explanation.stop;
    const bool atEnd = stop >= std::ptrdiff_t(text.size());
    // At the end this is 0, so the comparisons with a particular character below all fail there.
    const char32_t found = characterAt(text, stop);
    const unsigned expected = explanation.expected;

    if (!atEnd && !inLanguage(found)) {
        quoteCharacter(words, found);
        words << " is not part of the language";
        const char *ascii = meant(found);
        char fullWidth[2] = {};
        // The full-width forms lie at a fixed distance from ASCII: U+FF0B - 0xFEE0 = 0x2B, which
        // is "+".
        if (!ascii && found >= 0xFF01 && found <= 0xFF5E) {
            fullWidth[0] = char(found - 0xFEE0);
            ascii = fullWidth;
        }
        if (ascii)
            words << "; did you mean '" << ascii << "'?";
        return -1;
    }

    // A name in front of "(" that is no function.
    if (found == u'(') {
        const std::u16string_view name = nameBefore(text, stop);
        if (name == u"if") {
            words << "a conditional used as an operand needs parentheses of its own: "
                     "(if(...)then(...)else(...))";
            return -1;
        }
        // An argument count of 0 marks a name that is no function. Without a name, as in ")(", the
        // general message applies.
        if (!name.empty() && explanation.argumentsOf(name) == 0) {
            words << "unknown function '" << name << "'";
            return -1;
        }
    }

    // The innermost construct still open at the stop place, or -1 outside all parentheses.
    const std::ptrdiff_t opener = openerBefore(text, stop);
    const std::u16string_view openedBy =
        opener >= 0 ? openerWords(text, opener, explanation) : std::u16string_view();

    // A call with the wrong number of arguments.
    if (opener >= 0 && (found == u',' || (found == u')' && (expected & Expected::Comma)))) {
        // A ")" gets here only where a comma could still have come, so a missing argument is
        // reported this way while other misplaced parentheses are not.
        const std::u16string_view name = nameBefore(text, opener);
        const int arguments = name.empty() ? 0 : explanation.argumentsOf(name);
        if (arguments > 0 && name != u"if") {
            words << "'" << name << "' takes "
                  << (arguments == 1 ? "one argument" : "two arguments");
            note << "in this call";
            // The note points to the name, not the parenthesis: in "sin(a,b)" the opener is at 3
            // and the name has 3 characters, which gives 0.
            return opener - std::ptrdiff_t(name.size());
        }
    }
    // Where an operand is expected, as after "a+", the general message says more.
    if (found == u')' && opener < 0 &&
        !(expected & (Expected::CloseParenthesis | Expected::Operand))) {
        words << "')' without a matching '('";
        return -1;
    }
    // A conditional followed by an operator, which only a parenthesised one may be.
    if (!atEnd && stop > 0 && text[std::size_t(stop) - 1] == u')' &&
        (found == u'+' || found == u'-' || found == u'*' || found == u'/' || found == u'^')) {
        // Starting at the ")" itself leaves it uncounted, so the scan finds its own partner. In
        // "if(a)then(b)else(c)+1" the stop is 19, the ")" is at 18 and its "(" at 16, right after
        // ")else".
        const std::ptrdiff_t open = openerBefore(text, stop - 1);
        if (open >= 0 && endsWith(text, open, u")else")) {
            words << "a conditional used as an operand needs parentheses of its own: "
                     "(if(...)then(...)else(...))";
            return -1;
        }
    }

    // listExpected would add nothing for an empty set and leave the sentence unfinished.
    if (expected == 0) {
        words << "unexpected ";
        if (atEnd)
            words << "end";
        else
            quoteCharacter(words, found);
        return -1;
    }
    words << "expected ";
    listExpected(words, expected, found);
    if (!atEnd) {
        words << " before ";
        quoteCharacter(words, found);
    }
    const unsigned closers = Expected::CloseParenthesis | Expected::Comma | Expected::Then |
                             Expected::ThenWord | Expected::Else | Expected::ElseWord;
    // The opener is worth pointing out only if something that closes or continues its construct
    // was expected; a missing operand alone has nothing to do with it.
    if (opener >= 0 && (expected & closers)) {
        note << "to match this '" << openedBy << "'";
        // openedBy includes the "(", hence the 1: for "if(a)then(b" the opener is at 9 and "then("
        // has 5 characters, so the note begins at 5.
        return opener + 1 - std::ptrdiff_t(openedBy.size());
    }
    return -1;
}

} // namespace vantrel::internal
