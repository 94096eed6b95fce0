#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// The nested forms of the language, each as the text of one level around the innermost text,
// inside a prefix and a suffix, with the postfix text each of those parts becomes. The
// translator's tests take them as deep as `levels`, the deep-input and filter tests and the
// Windows stack test pick forms by name, the fuzzer's seeds take each a few hundred levels deep,
// and the stack benchmark measures each form's bytes per level.
//
// A "%1" in an opening stands for the number of its level, counted from 0 at the outside.
namespace nestings {

struct Nesting
{
    const char *name;
    int levels; // how deep the deep tests go
    std::string_view opening, innermost, closing, prefix, suffix;
    std::string_view outOpening, outInnermost, outClosing, outPrefix, outSuffix;

    std::string input(int depth) const
    {
        return build(depth, opening, innermost, closing, prefix, suffix);
    }
    std::string output(int depth) const
    {
        return build(depth, outOpening, outInnermost, outClosing, outPrefix, outSuffix);
    }

    // The depth of the longest input of this form that takes no more than `bytes`, at least 1.
    int levelsWithin(std::size_t bytes) const
    {
        std::size_t numbers = 0;
        for (std::size_t at = 0; (at = opening.find("%1", at)) != std::string_view::npos; at += 2)
            ++numbers;
        std::size_t size = prefix.size() + innermost.size() + suffix.size();
        for (int depth = 0;; ++depth) {
            const std::size_t digits = std::to_string(depth).size();
            size += opening.size() + numbers * digits - numbers * 2 + closing.size();
            if (size > bytes && depth > 0)
                return depth;
        }
    }

private:
    static std::string build(int depth, std::string_view open, std::string_view inner,
                             std::string_view close, std::string_view before,
                             std::string_view after)
    {
        std::string text(before);
        const std::size_t number = open.find("%1");
        text.reserve(text.size() + std::size_t(depth) * (open.size() + close.size() + 2) +
                     inner.size() + after.size());
        for (int level = 0; level < depth; ++level) {
            if (number == std::string_view::npos) {
                text += open;
            } else {
                const std::string digits = std::to_string(level);
                std::string_view rest = open;
                for (std::size_t at; (at = rest.find("%1")) != std::string_view::npos;
                     rest.remove_prefix(at + 2)) {
                    text += rest.substr(0, at);
                    text += digits;
                }
                text += rest;
            }
        }
        text += inner;
        for (int level = 0; level < depth; ++level)
            text += close;
        return text += after;
    }
};

inline const Nesting forms[] = {
    {"parentheses", 1000000, "(", "1", ")", "", "", "", "1", "", " ", ""},
    {"negated parentheses", 1000000, "-(", "1", ")", "", "", "0 ", "1", " -", " ", ""},
    {"calls", 1000000, "sqrt(", "1", ")", "", "", " ", "1", " sqrt", " ", ""},
    {"two-argument calls", 1000000, "min(1,", "2", ")", "", "", " 1 ", "2", " min", " ", ""},
    {"parenthesised conditions", 1000000, "(", "a<b", ")", "if(", ")then(1)else(0)", "", "%a %b <",
     "", "  ", " 1 0 IFTE"},
    {"negated parenthesised conditions", 1000000, "!(", "a<b", ")", "if(", ")then(1)else(0)", "",
     "%a %b <", " !", "  ", " 1 0 IFTE"},
    {"negations", 1000000, "!", "a<b", "", "if(", ")then(1)else(0)", "", "%a %b <", " !", "  ",
     " 1 0 IFTE"},
    {"Horner polynomial", 100000, "a%1+x*(", "b", ")", "", "", "%a%1 %x ", "%b", " * +", " ", ""},
    {"piecewise table", 50000, "if(x<%1)then(%1*x)else(", "x", ")", "", "", " %x %1 < %1 %x * ",
     "%x", " IFTE", " ", ""},
    {"conditionals in then", 100000, "if(a<b)then(", "1", ")else(2)", "", "", " %a %b < ", "1",
     " 2 IFTE", " ", ""},
    {"conditionals as left sides", 100000, "if(", "a<b", ")then(1)else(2)<c", "if(",
     ")then(1)else(0)", " ", "%a %b <", " 1 2 IFTE %c <", "  ", " 1 0 IFTE"},
    {"parenthesised conditionals as left sides", 100000, "(if(", "a<b", ")then(1)else(2)<c)", "if(",
     ")then(1)else(0)", " ", "%a %b <", " 1 2 IFTE %c <", "  ", " 1 0 IFTE"},
};

// The form of that name; a name not in the table is a fault of the caller.
inline const Nesting &form(std::string_view name)
{
    for (const Nesting &nesting : forms) {
        if (name == nesting.name)
            return nesting;
    }
    throw std::out_of_range("no nested form named " + std::string(name));
}

} // namespace nestings
