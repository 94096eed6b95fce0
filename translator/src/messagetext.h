#pragma once

// Messages in buffers of fixed size: a catalogue sentence with its placeholders filled in,
// written as UTF-8, cut short rather than overrun and never cutting a character in two. A long
// part taken from the input is shortened inside its quotes, so that the sentence stays whole.

#include "catalogue.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace vantrel::internal {

class Words
{
public:
    Words(char *buffer, std::size_t size) : m_buffer(buffer), m_size(size) { terminate(); }

    Words &operator<<(std::string_view text);
    // Text of the input: at most shortenedLength characters, then an ellipsis.
    Words &operator<<(std::u16string_view text);
    Words &character(char32_t c);
    Words &codePoint(char32_t c);

    std::string_view text() const { return {m_buffer, m_used}; }

    static constexpr std::size_t shortenedLength = 24;

private:
    void terminate()
    {
        if (m_size > 0)
            m_buffer[m_used] = '\0';
    }

    char *const m_buffer;
    const std::size_t m_size;
    std::size_t m_used = 0;
};

// A value for a sentence's placeholder {key}: words of UTF-8, or text of the input.
struct Argument
{
    Argument(const char *name, std::string_view text) : key(name), words(text) {}
    Argument(const char *name, std::u16string_view text) : key(name), input(text), isInput(true) {}

    const char *key;
    std::string_view words;
    std::u16string_view input;
    bool isInput = false;
};

// Writes a sentence of the catalogue with its placeholders filled in.
void compose(Words &words, const char *sentence, std::initializer_list<Argument> arguments);

// A character as a message names it: in quotes, with its code point outside ASCII, and by its
// code point alone where it cannot be seen.
void quoteCharacter(Words &words, char32_t c);

} // namespace vantrel::internal
