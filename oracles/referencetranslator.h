#pragma once

#include <QString>

// A plainly written translator for arithmetic alone, the yardstick the benchmarks measure the
// real translator against. It reads numbers, names, one sign per operand, + - * / ^ (or **),
// parentheses and calls of the built-in functions, in one pass with an explicit operator stack,
// and writes the output straight into the result. On that language its output is exactly
// translateInfix's; it returns the empty string for everything else, statements and
// conditionals included, and has no nesting limit.
QString referenceTranslateInfix(const QString &infix);
