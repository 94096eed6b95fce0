#pragma once

// Why a refused input was refused, in words: from the place where it stops, the set of things
// the rules expected there (parsecontext.h), and the text around it. And what an accepted input
// holds that a person most likely mistyped.

#include "catalogue.h"

#include <cstddef>
#include <string_view>

namespace vantrel::internal {

struct Explanation
{
    enum class GaveUp { No, NestedTooDeeply, OutOfMemory };

    std::u16string_view text; // as the rules read it
    std::ptrdiff_t stop = 0;  // in text
    unsigned expected = 0;    // the Expected bits noted at stop
    GaveUp gaveUp = GaveUp::No;
    // How many arguments the function of a name takes, 0 for a name that is no function.
    int (*argumentsOf)(std::u16string_view name) = nullptr;
};

struct Explained
{
    Message reason = Message::UnexpectedText;
    std::ptrdiff_t stop = 0;     // in the text: the place the reason is about, which may lie
                                 // before the place where the rules stopped
    std::ptrdiff_t related = -1; // in the text, the place of the note, or -1
    Message note = Message::OpenedHere;
};

// Writes the reason, NUL-terminated and cut to fit, and where a second place helps, its words.
// Allocates nothing.
Explained explain(const Explanation &explanation, char *reason, std::size_t reasonSize,
                  char *related, std::size_t relatedSize) noexcept;

void explainOutOfMemory(char *reason, std::size_t reasonSize) noexcept;

// One warning about an accepted input: where it starts in the raw text, and its words.
struct FoundWarning
{
    Message message;
    std::ptrdiff_t position; // in the raw text
    const char *words;       // NUL-terminated UTF-8
};

// Finds what the raw text of an accepted input holds that a person most likely mistyped, in
// the order of the text, and passes each to report. Returns how many it found. Allocates
// nothing. It takes a quick look first, and reads closely only where that may find something;
// the tests read closely without it to hold the quick look to that.
std::size_t findWarnings(std::u16string_view raw, int (*argumentsOf)(std::u16string_view name),
                         void (*report)(const FoundWarning &warning, void *context), void *context,
                         bool quickLookFirst = true) noexcept;

// The quick look: false only where the text holds nothing to warn about. For UTF-16, and for
// bytes, where any byte past ASCII counts as something.
template <typename Unit>
bool mayHaveWarnings(std::basic_string_view<Unit> raw,
                     int (*argumentsOf)(std::basic_string_view<Unit> name)) noexcept;

} // namespace vantrel::internal
