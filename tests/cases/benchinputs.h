#pragma once

#include <QString>

#include <vector>

// The inputs the benchmarks and the memory report translate, which the oracles' test also holds
// the reference to. Every one is built the same way on every run, so figures from different
// machines or commits describe the same work.
namespace bench {

constexpr int kilobyte = 1024;
constexpr int megabyte = 1024 * 1024;

// Ordinary arithmetic: one long sum of terms with names, numbers, calls and parentheses.
QString arithmetic(int bytes);
// "1+1+...+1".
QString flatChain(int bytes);
// "a1=1;a2=a1*2;...;aN=a(N-1)*2;aN".
QString statements(int bytes);

// The condition of "if(...)then(1)else(0)" nested k levels deep as the left side of a
// comparison: C(0) = "a<b", C(k) = "(if(" C(k-1) ")then(1)else(2)<c)". Every level opens two
// nested constructs.
QString nestedConditional(int levels);
// Copies of C(20) joined with "|" in one condition, up to about the given size.
QString nestedConditionalWide(int bytes);
// The depth of the fixed nested conditional measured beside the sized ones: as deep as the
// translator accepted when nesting was limited to 600 constructs, so that figures stay
// comparable across that change.
constexpr int fixedNestedConditionalLevels = 299;

// Copies of a comparison inside many parentheses, joined with "|" in one condition.
QString parenthesisedComparisons(int bytes);

// "if(" "-(" x 200 BIG ")" x 200 "<c)then(1)else(0)", BIG ordinary arithmetic.
QString negatedLeftSide(int bytes);

// The deep families: a single construct nested as deep as the size allows.
// "((((...1...))))".
QString nestedParentheses(int bytes);
// A polynomial in Horner form, "a0+x*(a1+x*(a2+x*(...+x*(b)...)))".
QString hornerPolynomial(int bytes);
// A lookup table of nested conditionals,
// "if(x<0)then(0*x)else(if(x<1)then(1*x)else(...else(x)...))".
QString piecewiseTable(int bytes);

// A family of inputs: its name and how to build one of about the given size.
struct Family
{
    const char *name;
    QString (*build)(int bytes);
    bool arithmeticOnly; // within the arithmetic the reference translator reads
};
// Every family, in the order the reports list them.
const std::vector<Family> &families();

// One input of a family, and the name the reports give it.
struct Input
{
    QString family;
    QString size; // "1KB", "64KB", "1MB", or a description
    QString text;
};

// Every family at about 1 KB, 64 KB and 1 MB, with the fixed nested conditional among them.
std::vector<Input> allInputs();
// The 1 MB input of every family.
std::vector<Input> megabyteInputs();

// The floor the translation is measured against: one pass copying the input without the white
// space the translator removes.
QString copyWithoutWhiteSpace(const QString &input);
// The same copy written through a pointer into storage of the full size, without the cost of
// appending one character at a time: a stricter floor, reported for information.
QString copyWithoutWhiteSpaceThroughPointer(const QString &input);

} // namespace bench
