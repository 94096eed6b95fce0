#pragma once

// The catalogue of messages (catalogue.def) as the code uses it: an identifier per row, and the
// row's name, sentences and explanation.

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
    const char *explanation;
};

extern const CatalogueRow catalogue[];
extern const std::size_t catalogueSize;

inline const CatalogueRow &rowOf(Message message)
{
    return catalogue[std::size_t(message)];
}

// The row of a name, or null.
const CatalogueRow *rowNamed(std::string_view name) noexcept;

} // namespace vantrel::internal
