#pragma once

// Switches for the project's own tests, fuzzer and benchmarks; not installed, and not exported
// from the shared library: they link the static one.

#include "translation.h"

#include <cstdint>

namespace vantrel::testing {

// Whether the translator remembers the expressions it may read twice, by start position.
// Turning it off gives the same results more slowly; it exists so that tests and the fuzzer can
// compare both paths.
enum class Memoisation { On, Off };

Translation translate(std::u16string_view infix, Memoisation memoisation) noexcept;
StoredVerdict translate(std::u16string_view infix, PostfixStorage &storage,
                        Memoisation memoisation) noexcept;

} // namespace vantrel::testing

namespace vantrel::internal {

// The longest input any entry takes; a longer one is out of memory, which it would be anyway, so
// that no size computed from the length can overflow (the translation's text, output and memo
// each take a few bytes per character).
constexpr std::size_t longestInput = std::size_t(PTRDIFF_MAX) / 16;

// For the C interface, which decodes UTF-8 into a buffer of its own: translates the text in a
// buffer of at least length + 1 characters, normalising it in place rather than in a copy of
// the size of the input; for a refused input, restore writes the same text into the buffer
// again, so that its place can be found.
// With a diagnosis, which may be null, filled in as the public translate fills it.
StoredVerdict translateInBuffer(char16_t *buffer, std::size_t length, PostfixStorage &storage,
                                void (*restore)(char16_t *buffer, void *context), void *context,
                                Diagnosis *diagnosis) noexcept;

} // namespace vantrel::internal
