#pragma once

// The grammar's rules (grammar.cpp), as the entries use them.

#include <cstddef>
#include <string_view>

namespace vantrel::internal {

template <typename Unit> class BasicContext;

// statements, the rule of a whole input: reads from cursor as far as the statements and the
// final expression go, writing their postfix text, and leaves cursor where they stop. For code
// units of either width (char16_t, char).
template <typename Unit> void parseStatements(BasicContext<Unit> &ctx, std::ptrdiff_t &cursor);

// How many arguments the function of a name takes, 0 for a name that is no function.
int argumentsOf(std::u16string_view name);
int argumentsOf(std::string_view name);

} // namespace vantrel::internal
