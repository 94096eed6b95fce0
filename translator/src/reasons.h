#pragma once

// Why a refused input was refused, in words: from the place where it stops, the set of things
// the rules expected there (parsecontext.h), and the text around it.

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

// Writes the reason, NUL-terminated and cut to fit, and where a second place helps, its words;
// returns that place's position in the text, or -1. Allocates nothing.
std::ptrdiff_t explain(const Explanation &explanation, char *reason, std::size_t reasonSize,
                       char *related, std::size_t relatedSize) noexcept;

void explainOutOfMemory(char *reason, std::size_t reasonSize) noexcept;

} // namespace vantrel::internal
