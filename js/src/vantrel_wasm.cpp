// The entries the JavaScript package calls, over the C interface. One translation's result
// lives here between calls, so JavaScript reads it in place and releases it with the next call.

#include <vantrel/vantrel.h>

#include "stackroom.h"
#include "threadstack.h"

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

namespace {

vantrel_translation lastResult;

// The engine's stack, which bounds how deep the translator may recurse, is known to JavaScript
// alone: the package tells the budget of nested constructs it allows, and the stack room, which
// counts levels of its own size against the room it is given, gets the room that holds them.
void allowLevels(std::size_t levels)
{
    using vantrel::internal::StackRoom;
    static_assert(!VANTREL_STACK_SWITCHES, "WebAssembly has no stacks to switch to");
    const std::size_t most = (std::size_t(-1) - StackRoom::reserve) / StackRoom::levelBytes;
    const std::size_t allowed = levels < most ? levels : most;
    vantrel::internal::threadstack::assumeRoom(StackRoom::reserve +
                                               allowed * StackRoom::levelBytes);
}

} // namespace

extern "C" {

__attribute__((export_name("vantrel_wasm_translate"))) vantrel_translation *
vantrel_wasm_translate(const char *utf8, std::size_t length, std::size_t levelBudget)
{
    vantrel_translation_free(&lastResult);
    allowLevels(levelBudget);
    vantrel_translate(utf8, length, &lastResult);
    return &lastResult;
}

// For JavaScript strings with a surrogate that has no partner, which UTF-8 cannot carry: the
// translator refuses that character by its own code, as it does in UTF-16 everywhere.
__attribute__((export_name("vantrel_wasm_translate_utf16"))) vantrel_translation *
vantrel_wasm_translate_utf16(const std::uint16_t *text, std::size_t length, std::size_t levelBudget)
{
    vantrel_translation_free(&lastResult);
    allowLevels(levelBudget);
    vantrel_translate_utf16(text, length, &lastResult);
    return &lastResult;
}
}
