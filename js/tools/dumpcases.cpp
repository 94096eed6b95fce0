// Writes the translator's case table and the nested forms as JSON, for the package's tests: the
// same tables the C++ tests read, so a case added there is checked through JavaScript as well.
// Inputs are written as hexadecimal bytes, since some are deliberately not UTF-8.

#include "nestings.h"
#include "translatorcases.h"

#include <cstdio>
#include <string_view>

namespace {

void writeString(std::string_view text)
{
    std::putchar('"');
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            std::printf("\\%c", c);
        else if (byte < 0x20 || byte == 0x7f)
            std::printf("\\u%04x", byte);
        else
            std::putchar(c);
    }
    std::putchar('"');
}

void writeHex(std::string_view bytes)
{
    std::putchar('"');
    for (const char c : bytes)
        std::printf("%02x", static_cast<unsigned char>(c));
    std::putchar('"');
}

} // namespace

int main()
{
    std::printf("{\"cases\": [");
    const char *separator = "\n";
    for (const translatorcases::Table &table : translatorcases::tables) {
        for (const translatorcases::Case &entry : table) {
            std::printf("%s{\"table\": ", separator);
            writeString(table.name);
            std::printf(", \"name\": ");
            writeString(entry.name);
            std::printf(", \"input\": ");
            writeHex(entry.input);
            std::printf(", \"postfix\": ");
            writeString(entry.postfix);
            std::printf("}");
            separator = ",\n";
        }
    }
    std::printf("],\n\"nestings\": [");
    separator = "\n";
    for (const nestings::Nesting &form : nestings::forms) {
        std::printf("%s{\"name\": ", separator);
        writeString(form.name);
        std::printf(", \"levels\": %d", form.levels);
        const std::string_view parts[] = {
            form.opening,    form.innermost,    form.closing,    form.prefix,    form.suffix,
            form.outOpening, form.outInnermost, form.outClosing, form.outPrefix, form.outSuffix};
        const char *names[] = {"opening",   "innermost",  "closing",      "prefix",
                               "suffix",    "outOpening", "outInnermost", "outClosing",
                               "outPrefix", "outSuffix"};
        for (int i = 0; i < 10; ++i) {
            std::printf(", \"%s\": ", names[i]);
            writeString(parts[i]);
        }
        std::printf("}");
        separator = ",\n";
    }
    std::printf("]}\n");
    return 0;
}
