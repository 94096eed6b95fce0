#pragma once

// Switches for the project's own tests, fuzzer and benchmarks; not installed, and not exported
// from the shared library: they link the static one.

#include "translation.h"

namespace vantrel::testing {

// Whether the translator remembers the expressions it may read twice, by start position.
// Turning it off gives the same results more slowly; it exists so that tests and the fuzzer can
// compare both paths.
enum class Memoisation { On, Off };

Translation translate(std::u16string_view infix, Memoisation memoisation) noexcept;
StoredVerdict translate(std::u16string_view infix, PostfixStorage &storage,
                        Memoisation memoisation) noexcept;

} // namespace vantrel::testing
