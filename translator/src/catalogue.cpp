/*
 * Expands catalogue.def into two parallel arrays, the rows and their explanations, so that one
 * index serves both. A name is found by a linear scan of the rows. The row found then leads to its
 * explanation by its place in the table.
 */
#include "catalogue.h"

namespace vantrel::internal {

const CatalogueRow catalogue[] = {
#define VANTREL_MESSAGE(identifier, severity, name, sentence, other, explanation)                  \
    {Severity::severity, name, sentence, other},
#include "catalogue.def"
#undef VANTREL_MESSAGE
};

const std::size_t catalogueSize = sizeof catalogue / sizeof catalogue[0];

const CatalogueRow *rowNamed(std::string_view name) noexcept
{
    for (const CatalogueRow &row : catalogue) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

namespace {

const char *const explanations[] = {
#define VANTREL_MESSAGE(identifier, severity, name, sentence, other, explanation) explanation,
#include "catalogue.def"
#undef VANTREL_MESSAGE
};
static_assert(sizeof explanations / sizeof explanations[0] ==
                  sizeof catalogue / sizeof catalogue[0],
              "one explanation per row");

} // namespace

const char *explanationOf(const CatalogueRow &row) noexcept
{
    // The row must be an element of catalogue itself, not a copy: its address gives the index.
    return explanations[std::size_t(&row - catalogue)];
}

} // namespace vantrel::internal
