// The entries the JavaScript package calls, over the C interface. One translation's result
// lives here between calls, so JavaScript reads it in place and releases it with the next call.

#include <vantrel/vantrel.h>

#include <cstddef>
#include <cstdint>

// The package reads these fields at these offsets; they must not move.
static_assert(sizeof(void *) == 4, "wasm32");
static_assert(offsetof(vantrel_translation, status) == 0, "layout");
static_assert(offsetof(vantrel_translation, postfix) == 4, "layout");
static_assert(offsetof(vantrel_translation, postfix_length) == 8, "layout");
static_assert(offsetof(vantrel_translation, line) == 12, "layout");
static_assert(offsetof(vantrel_translation, column) == 16, "layout");
static_assert(offsetof(vantrel_translation, stops_at_end) == 20, "layout");
static_assert(offsetof(vantrel_translation, reason) == 24, "layout");
static_assert(offsetof(vantrel_translation, related_line) == 184, "layout");
static_assert(offsetof(vantrel_translation, related_column) == 188, "layout");
static_assert(offsetof(vantrel_translation, related) == 192, "layout");
static_assert(offsetof(vantrel_translation, code) == 240, "layout");
static_assert(offsetof(vantrel_translation, warning_count) == 256, "layout");
static_assert(offsetof(vantrel_translation, warning_code) == 260, "layout");
static_assert(offsetof(vantrel_translation, warning_line) == 264, "layout");
static_assert(offsetof(vantrel_translation, warning_column) == 268, "layout");
static_assert(offsetof(vantrel_translation, warning) == 276, "layout");

namespace vantrel::internal {
extern std::size_t wasmLevelBudget;
}

namespace {
vantrel_translation lastResult;
}

extern "C" {

__attribute__((export_name("vantrel_wasm_translate"))) vantrel_translation *
vantrel_wasm_translate(const char *utf8, std::size_t length, std::size_t levelBudget)
{
    vantrel_translation_free(&lastResult);
    vantrel::internal::wasmLevelBudget = levelBudget;
    vantrel_translate(utf8, length, &lastResult);
    return &lastResult;
}

// For JavaScript strings with a surrogate that has no partner, which UTF-8 cannot carry: the
// translator refuses that character by its own code, as it does in UTF-16 everywhere.
__attribute__((export_name("vantrel_wasm_translate_utf16"))) vantrel_translation *
vantrel_wasm_translate_utf16(const std::uint16_t *text, std::size_t length, std::size_t levelBudget)
{
    vantrel_translation_free(&lastResult);
    vantrel::internal::wasmLevelBudget = levelBudget;
    vantrel_translate_utf16(text, length, &lastResult);
    return &lastResult;
}
}
