#pragma once

// Switches for the project's own tests, fuzzer and benchmarks; not installed.

#include "translateinfix.h"

namespace vantrel::testing {

// Whether the translator remembers the expressions it may read twice, by start position.
// Turning it off gives the same results more slowly; it exists so that tests and the fuzzer can
// compare both paths.
enum class Memoisation { On, Off };

InfixTranslation translateInfixDetailed(const QString &infix, Memoisation memoisation);

} // namespace vantrel::testing
