#include "catalogue.h"

namespace vantrel::internal {

const CatalogueRow catalogue[] = {
#define VANTREL_MESSAGE(identifier, severity, name, sentence, other, explanation)                  \
    {Severity::severity, name, sentence, other, explanation},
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

} // namespace vantrel::internal
