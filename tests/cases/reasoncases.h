#pragma once

#include <string_view>

// Typical mistakes, each with the reason the translator gives for refusing it and the places:
// where the input stops and, for a reason that refers to another place, that place and its
// words. tst_translator checks the library against this table and tst_cli the filter's
// messages, so both say the same.
//
// Inputs and reasons are UTF-8; a character outside ASCII is written as its bytes.
namespace reasoncases {

struct Place
{
    int line;
    int column;
};

struct Case
{
    const char *name;
    std::string_view input;
    std::string_view reason;
    Place stop;
    bool atEnd; // the input ended where more was expected
    std::string_view related = {};
    Place relatedPlace = {0, 0};
};

inline constexpr Case mistakes[] = {
    // What was expected at the farthest place the rules reached.
    {"missing operator after a number", "2x", "expected an operator before 'x'", {1, 2}, false},
    {"missing operator between parentheses",
     "(a)(b)",
     "expected an operator before '('",
     {1, 4},
     false},
    {"dangling operator", "1+", "expected an operand", {1, 3}, true},
    {"two signs", "--a", "expected an operand before '-'", {1, 2}, false},
    {"operator after operator", "2* *3", "expected an operand before '*'", {1, 4}, false},
    {"empty parentheses", "()", "expected an operand before ')'", {1, 2}, false},
    {"statement that is no assignment",
     "a;b",
     "expected '[', '=' or an operator before ';'",
     {1, 2},
     false},
    {"statement without its semicolon",
     "a=3 b",
     "expected ';' or an operator before 'b'",
     {1, 5},
     false},
    {"unclosed range", "x[0,1", "expected ']'", {1, 6}, true},
    {"condition without a comparison",
     "if(a)then(1)else(2)",
     "expected a comparison or an operator before ')'",
     {1, 5},
     false},
    {"single equals sign in a condition",
     "if(a=b)then(1)else(2)",
     "expected '=' before 'b'",
     {1, 6},
     false},
    {"closing parenthesis without an opening one",
     "1+2)",
     "')' without a matching '('",
     {1, 4},
     false},
    {"closing parenthesis after an operator",
     "1+\n)",
     "expected an operand before ')'",
     {2, 1},
     false},

    // What is left open, with the place that opened it.
    {"unclosed parenthesis",
     "(1+2*3",
     "expected ')' or an operator",
     {1, 7},
     true,
     "to match this '('",
     {1, 1}},
    {"unclosed parenthesis over lines",
     "(1\n+2",
     "expected ')' or an operator",
     {2, 3},
     true,
     "to match this '('",
     {1, 1}},
    {"unclosed call",
     "sqrt(2",
     "expected ')' or an operator",
     {1, 7},
     true,
     "to match this 'sqrt('",
     {1, 1}},
    {"unclosed condition",
     "if(a<b",
     "expected ')then(', '&', '|' or an operator",
     {1, 7},
     true,
     "to match this 'if('",
     {1, 1}},
    {"unclosed branch",
     "if(a<b)then(1",
     "expected ')else(' or an operator",
     {1, 14},
     true,
     "to match this 'then('",
     {1, 8}},
    {"wrong separator in a call",
     "min(a;b)",
     "expected ',' or an operator before ';'",
     {1, 6},
     false,
     "to match this 'min('",
     {1, 1}},

    // Characters outside the language, named, with the ASCII surely meant.
    {"minus sign",
     "1\xe2\x88\x92"
     "2",
     "'\xe2\x88\x92' (U+2212) is not part of the language; did you mean '-'?",
     {1, 2},
     false},
    {"multiplication sign",
     "2\xc3\x97"
     "3",
     "'\xc3\x97' (U+00D7) is not part of the language; did you mean '*'?",
     {1, 2},
     false},
    {"division sign",
     "6\xc3\xb7"
     "2",
     "'\xc3\xb7' (U+00F7) is not part of the language; did you mean '/'?",
     {1, 2},
     false},
    {"superscript two",
     "x\xc2\xb2",
     "'\xc2\xb2' (U+00B2) is not part of the language; did you mean '^2'?",
     {1, 2},
     false},
    {"full-width digit",
     "\xef\xbc\x91+2",
     "'\xef\xbc\x91' (U+FF11) is not part of the language; did you mean '1'?",
     {1, 1},
     false},
    {"character outside the BMP",
     "a+\xf0\x9d\x91\xa5",
     "'\xf0\x9d\x91\xa5' (U+1D465) is not part of the language",
     {1, 3},
     false},
    {"underscore", "a_b", "'_' is not part of the language", {1, 2}, false},
    {"quote", "1+2'", "\"'\" is not part of the language", {1, 4}, false},
    {"control character", "1+\x01", "U+0001 is not part of the language", {1, 3}, false},

    // Calls and conditionals.
    {"one-argument function given two",
     "log(x,2)",
     "'log' takes one argument",
     {1, 6},
     false,
     "in this call",
     {1, 1}},
    {"two-argument function given one",
     "max(1)",
     "'max' takes two arguments",
     {1, 6},
     false,
     "in this call",
     {1, 1}},
    {"two-argument function given three",
     "2*max(1,2,3)",
     "'max' takes two arguments",
     {1, 10},
     false,
     "in this call",
     {1, 3}},
    {"unknown function", "1+foo(x)", "unknown function 'foo'", {1, 6}, false},
    {"conditional followed by an operator",
     "if(a<b)then(1)else(2)*3",
     "a conditional used as an operand needs parentheses of its own: (if(...)then(...)else(...))",
     {1, 22},
     false},
    {"conditional after an operator",
     "1+if(a<b)then(1)else(2)",
     "a conditional used as an operand needs parentheses of its own: (if(...)then(...)else(...))",
     {1, 5},
     false},
};

} // namespace reasoncases
