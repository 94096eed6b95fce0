#pragma once

// The catalogue of messages (catalogue.def) as the code uses it: an identifier per row, the
// row's name and sentences, and apart from them its explanation.

#include <cstddef>
#include <string_view>

namespace vantrel::internal {

enum class Severity { Error, Note, Warning };

enum class Message : unsigned char {
#define VANTREL_MESSAGE(identifier, severity, name, sentence, other, explanation) identifier,
#include "catalogue.def"
#undef VANTREL_MESSAGE
};

struct CatalogueRow
{
    Severity severity;
    const char *name;
    const char *sentence;
    const char *otherSentence; // empty where the row has one sentence
};

extern const CatalogueRow catalogue[];
extern const std::size_t catalogueSize;

inline const CatalogueRow &rowOf(Message message)
{
    return catalogue[std::size_t(message)];
}

// The row of a name, or null.
const CatalogueRow *rowNamed(std::string_view name) noexcept;

// The explanation of a row. The explanations are kept apart from the rows, which every
// translation reads, so that a program that never explains (the WebAssembly module) leaves
// their text out when it is linked.
const char *explanationOf(const CatalogueRow &row) noexcept;

} // namespace vantrel::internal
