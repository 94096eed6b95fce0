/*
 * Builds messages in a caller's fixed buffer. compose walks a sentence and appends its plain
 * stretches and the values of its placeholders, while quoteCharacter appends the name of one
 * character. Both end in the byte overload of operator<<, the one place that checks the room left
 * and copies.
 */
#include "messagetext.h"

#include "unicodetext.h"

#include <cstring>

namespace vantrel::internal {

Words &Words::operator<<(std::string_view text)
{
    // A piece goes in whole or not at all, so a UTF-8 sequence is never split; the strict < keeps
    // a byte for the NUL. With 8 bytes and 5 used, 2 more fit and 3 do not.
    if (m_used + text.size() < m_size) {
        std::memcpy(m_buffer + m_used, text.data(), text.size());
        m_used += text.size();
    }
    terminate();
    return *this;
}

Words &Words::operator<<(std::u16string_view text)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Tested only while text remains, so exactly 24 characters get no ellipsis.
        if (characters == shortenedLength)
            return *this << "\xe2\x80\xa6"; // "…"
        const char32_t c = codePointAt(text.data(), text.size(), i);
        // Such a character took two UTF-16 units but counts once.
        if (c >= 0x10000)
            ++i;
        character(c);
        ++characters;
    }
    return *this;
}

Words &Words::character(char32_t c)
{
    char bytes[longestUtf8Sequence];
    return *this << std::string_view(bytes, encodeUtf8(c, bytes));
}

Words &Words::codePoint(char32_t c)
{
    char text[12] = "U+";
    const char digits[] = "0123456789ABCDEF";
    // At least four digits, highest first: 0xA0 gives U+00A0, 0x1D70B gives U+1D70B.
    int length = c > 0xFFFF ? (c > 0xFFFFF ? 6 : 5) : 4;
    for (int i = 0; i < length; ++i)
        text[2 + i] = digits[(c >> (4 * (length - 1 - i))) & 0xF];
    return *this << std::string_view(text, std::size_t(2 + length));
}

// Each '{' in the sentence needs its '}'. Values are not scanned again, so braces from the input
// stay literal; a key without an argument writes nothing.
void compose(Words &words, const char *sentence, std::initializer_list<Argument> arguments)
{
    const std::string_view text(sentence);
    std::size_t from = 0;
    while (from < text.size()) {
        const std::size_t open = text.find('{', from);
        if (open == std::string_view::npos) {
            words << text.substr(from);
            return;
        }
        const std::size_t close = text.find('}', open);
        words << text.substr(from, open - from);
        const std::string_view key = text.substr(open + 1, close - open - 1);
        for (const Argument &argument : arguments) {
            if (key != argument.key)
                continue;
            if (argument.isInput)
                words << argument.input;
            else
                words << argument.words;
            break;
        }
        from = close + 1;
    }
}

void quoteCharacter(Words &words, char32_t c)
{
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

} // namespace vantrel::internal
