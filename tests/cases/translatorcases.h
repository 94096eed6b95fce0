/*
 * Holds compile-time tables of translator cases, grouped by the part of the language they
 * exercise, and gathers them in one array of Table views. A test loops over that array and, inside
 * it, over each view's cases; every case carries the translator's result and a mark that tells
 * what to expect of the reference translator. Everything is constexpr and refers to string
 * literals, so nothing is allocated and nothing depends on the order of initialisation. A case
 * added to an existing array is picked up by itself, while a new array must also be listed at the
 * end.
 */
#pragma once

#include <cstddef>
#include <string_view>

// The translator's cases, each an input and the postfix text it must give (empty: refused). They
// are the main tables of tst_translator, tst_reference holds both oracles to them, and the
// fuzzer starts from their inputs, so a case added here is checked everywhere at once.
//
// Inputs and results are UTF-8; a character outside ASCII is written as its bytes.
namespace translatorcases {

// What the reference translator, which reads arithmetic alone, makes of a case.
enum Reference {
    // The mark goes by the result, not by the syntax. "a=3" is an assignment, yet it is Covered:
    // without its semicolon the translator refuses it, and the reference returns the empty string
    // as well. The same holds for a faulty conditional such as "if(a<b&)then(1)else(2)".
    Covered, // it gives the same result: arithmetic, or an input refused by both
    // The case's postfix is then the translator's result alone, and the reference must give the
    // empty string: for "a=3;a+1" the one writes " 3 =%a %a 1 +" and the other nothing. A single
    // conditional inside ordinary arithmetic is enough, as in "sqrt((if(a<b)then(1)else(2)))". An
    // entry marked so needs a postfix that is not empty.
    Outside, // the input is accepted but lies outside arithmetic, so the reference refuses it
};

// An aggregate whose entries fill the fields by position. Input and postfix have the same type, so
// swapping these two members, or their values in an entry, would still compile and turn the case
// around. Any new field belongs at the end, with a default, if the present entries are to keep
// their meaning.
struct Case
{
    // A plain C string is enough for a label; only the texts below need a stored length.
    const char *name;
    // Read it with its size, never as a C string: "NUL inside" has four characters, and stopping
    // at the NUL would leave "1+", a different case. The size counts bytes, not characters: the
    // input with the no-break space has five bytes but four characters once decoded.
    std::string_view input;
    // Spaces are part of the result. Each operand and operator brings one in front, and a call or
    // a conditional adds one more before its contents: "sqrt(2)" gives " ", " 2" and " sqrt",
    // hence two spaces at the start, and "sin(cos(x))" starts with three. An empty expression
    // still writes one space, so the empty input gives " ", which is accepted, and "a=3;" ends in
    // a space. Only a text of length zero means refused, so neither side may be trimmed before
    // comparing.
    std::string_view postfix;
    // An entry that leaves this out still compiles and gets the enumerator of value zero, Covered.
    // An accepted input with a statement or a conditional must therefore name Outside itself, or
    // the reference would be expected to translate it.
    Reference reference;
};

// Numbers, names, signs, the operators and their precedence, parentheses.
inline constexpr Case arithmetic[] = {
    // Precedence and associativity.
    {"sum", "1+2", " 1 2 +", Covered},
    {"product binds tighter", "1+2*3", " 1 2 3 * +", Covered},
    {"parentheses", "(1+2)*3", " 1 2 + 3 *", Covered},
    {"minus is left-associative", "a-b-c", " %a %b - %c -", Covered},
    {"division is left-associative", "a/b/c", " %a %b / %c /", Covered},
    {"power is left-associative", "2^3^4", " 2 3 ** 4 **", Covered},
    {"power binds tighter than product", "2*3^2", " 2 3 2 ** *", Covered},
    {"all levels", "a+b*c^d-e/f", " %a %b %c %d ** * + %e %f / -", Covered},

    // Signs belong to the operand and bind tighter than every operator.
    {"negated name", "-x", " 0 %x -", Covered},
    {"negated parentheses", "-(1+2)", " 0 1 2 + -", Covered},
    {"plus sign", "+5", " 5", Covered},
    {"sign before power", "-2^2", " 0 2 - 2 **", Covered},
    {"sign after operator", "3*-2", " 3 0 2 - *", Covered},
    {"sign in exponent", "a^-b", " %a 0 %b - **", Covered},
    {"lone minus", "-", "", Covered},
    {"lone plus", "+", "", Covered},
    {"two signs", "--a", "", Covered},
    {"sign then plus", "-+a", "", Covered},

    // Names.
    {"names with digits", "x1+Y2", " %x1 %Y2 +", Covered},
    {"names with % and #", "#c+%d", " #c %d +", Covered},
    {"names", "x1+Y2+#c+%d", " %x1 %Y2 + #c + %d +", Covered},
    {"function name as a name", "sqrt+e", " %sqrt %e +", Covered},
    {"lone %", "%", " %", Covered},
    {"lone #", "#", " #", Covered},
    {"e is a name", "e", " %e", Covered},
    {"function name without call", "sqrt", " %sqrt", Covered},
    {"underscore", "a_b", "", Covered},
    {"dot ends a name", "a1.5", "", Covered},
    {"% only first", "a%b", "", Covered},
    {"name after number", "1a", "", Covered},
    {"unknown function", "f(x)", "", Covered},
    {"upper-case function", "SQRT(4)", "", Covered},

    // Numbers.
    {"negative exponent", "1.5e-3", " 1.5e-3", Covered},
    {"D exponent with sign", "2D+5", " 2e+5", Covered},
    {"E exponent", "2.5E2", " 2.5e2", Covered},
    {"d exponent", "3d4", " 3e4", Covered},
    {"plain exponent", "1e5", " 1e5", Covered},
    {"dots anywhere", "1.2.3", " 1.2.3", Covered},
    {"leading dot", ".5", " .5", Covered},
    {"trailing dot", "2.", " 2.", Covered},
    {"lone dot", ".", " .", Covered},
    {"exponent with dots", "1e2.5", " 1e2.5", Covered},
    {"exponent of exponent", "1E2D3", " 1e2e3", Covered},
    {"exponent without digits", "1e", " 1e", Covered},
    {"exponent letter before call", "2*e(1)", "", Covered},
    {"numbers", "1.5e-3+2D+5*2.5E2", " 1.5e-3 2e+5 2.5e2 * +", Covered},
    {"dots", "1.2.3+.5+2.+.", " 1.2.3 .5 + 2. + . +", Covered},

    // Incomplete input.
    {"dangling operator", "1+", "", Covered},
    {"unclosed parenthesis", "(1+2", "", Covered},
    {"unclosed after operator", "2*(3", "", Covered},
    {"stray closing parenthesis", "1)", "", Covered},
    {"leftover after operand", "2(3)", "", Covered},
    {"comma outside a call", "(1,2)", "", Covered},

    // Empty parentheses are not an operand, with or without a sign.
    {"empty parentheses", "()", "", Covered},
    {"negated empty parentheses", "-()", "", Covered},
    {"empty parentheses as operand", "1+()", "", Covered},
};

// The whole input: white space, the power operator's two spellings, assignments and ranges.
inline constexpr Case statements[] = {
    {"empty input", "", " ", Covered},
    {"only white space", " \t\r\n", " ", Covered},
    {"caret", "2^3", " 2 3 **", Covered},
    {"double star", "2**3", " 2 3 **", Covered},
    {"double star with spaces", "2 ** 3", " 2 3 **", Covered},
    {"both power spellings", "1^2**3", " 1 2 ** 3 **", Covered},
    {"triple star", "2***3", "", Covered},
    {"quadruple star", "a****b", "", Covered},
    {"split double star", "2* *3", "", Covered},
    {"white space everywhere", "3 + 4\n* 5\r\t", " 3 4 5 * +", Covered},
    {"space inside a number", "1 2", " 12", Covered},
    {"white space inside a number", "1 2\n+\t3", " 12 3 +", Covered},
    {"form feed is not white space", "1\f+2", "", Covered},
    {"no-break space is not white space", "1\xc2\xa0+2", "", Covered},
    // "\000" is the NUL character, an ordinary character that no rule accepts; the length keeps
    // it and what follows in the input.
    {"NUL inside", std::string_view("1+\0002", 4), "", Covered},
    {"two expressions", "a;b", "", Covered},

    {"assignment", "a=3;a+1", " 3 =%a %a 1 +", Outside},
    {"two assignments", "x=1;y=2;x+y", " 1 =%x 2 =%y %x %y +", Outside},
    {"assignment uses earlier", "a=1;b=a*2;b", " 1 =%a %a 2 * =%b %b", Outside},
    {"assignment of # name", "#n=2;#n", " 2 =#n #n", Outside},
    {"assignment without final expression", "a=3;", " 3 =%a ", Outside},
    {"assignment alone", "a=3", "", Covered},
    {"assignment with empty right side", "a=;1", "", Covered},
    {"comparison is not an assignment", "a==b;1", "", Covered},

    {"range", "x[0,10];x*2", " 0 10 %x RANGE %x 2 *", Outside},
    {"open range", "x[,];x", " -1e99 1e99 %x RANGE %x", Outside},
    {"range with exponents", "x[1e-3,2.5E2];x", " 1e-3 2.5e2 %x RANGE %x", Outside},
    {"range redefined", "x[0,1];x[0,2];x", " 0 1 %x RANGE 0 2 %x RANGE %x", Outside},
    {"range then assignment", "x[0,1];y=2;y+x", " 0 1 %x RANGE 2 =%y %y %x +", Outside},
    {"range without final expression", "x[0,1];", " 0 1 %x RANGE ", Outside},
    {"range alone", "x[0,1]", "", Covered},
    {"range without separator", "x[0,1]x", "", Covered},
    {"range after assignment", "y=2;x[0,1];x", "", Covered},
    {"negative bound", "x[-1,1];x", "", Covered},
    {"one bound", "x[1];x", "", Covered},
    {"three bounds", "x[1,2,3];x", "", Covered},
    {"conditional assigned", "a=if(x>0)then(x)else(-x);a", "  %x 0 > %x 0 %x - IFTE =%a %a",
     Outside},
};

// Calls of the one- and two-argument functions.
inline constexpr Case functionCalls[] = {
    {"sqrt", "sqrt(2)", "  2 sqrt", Covered},
    {"log through ln", "log(x)", "  %x ln 0.4342945 *", Covered},
    {"ln and log", "ln(x)+log(y)", "  %x ln  %y ln 0.4342945 * +", Covered},
    {"min", "min(a,b)", "  %a %b min", Covered},
    {"max of sums", "max(1+2,3*4)", "  1 2 + 3 4 * max", Covered},
    {"max plus min", "max(1,2)+min(3,4)", "  1 2 max  3 4 min +", Covered},
    {"min and max", "max(1,2)+min(3+4,5*6)", "  1 2 max  3 4 + 5 6 * min +", Covered},
    {"nested calls", "sin(cos(x))", "   %x cos sin", Covered},
    {"signed argument", "abs(-3)", "  0 3 - abs", Covered},
    {"negated call", "-sqrt(x)", " 0  %x sqrt -", Covered},
    {"call as power base", "abs(x)^2", "  %x abs 2 **", Covered},
    {"space before parenthesis", "sqrt (4)", "  4 sqrt", Covered},
    {"exp times ln", "exp(1)*ln(2)", "  1 exp  2 ln *", Covered},
    {"two calls", "int(x)+floor(y)", "  %x int  %y floor +", Covered},
    {"name without parenthesis", "sin", " %sin", Covered},
    {"name with prefix of function", "sinx", " %sinx", Covered},
    {"conditional argument in parentheses", "sqrt((if(a<b)then(1)else(2)))",
     "   %a %b < 1 2 IFTE sqrt", Outside},
    {"min of calls", "min(sqrt(a),ceil(b))", "   %a sqrt  %b ceil min", Covered},

    // Every one-argument function, and what it writes.
    {"function sqrt", "sqrt(1)", "  1 sqrt", Covered},
    {"function ln", "ln(1)", "  1 ln", Covered},
    {"function exp", "exp(1)", "  1 exp", Covered},
    {"function sin", "sin(1)", "  1 sin", Covered},
    {"function cos", "cos(1)", "  1 cos", Covered},
    {"function tan", "tan(1)", "  1 tan", Covered},
    {"function cot", "cot(1)", "  1 cot", Covered},
    {"function arcsin", "arcsin(1)", "  1 arcsin", Covered},
    {"function arccos", "arccos(1)", "  1 arccos", Covered},
    {"function arctan", "arctan(1)", "  1 arctan", Covered},
    {"function arccot", "arccot(1)", "  1 arccot", Covered},
    {"function int", "int(1)", "  1 int", Covered},
    {"function abs", "abs(1)", "  1 abs", Covered},
    {"function floor", "floor(1)", "  1 floor", Covered},
    {"function ceil", "ceil(1)", "  1 ceil", Covered},
    {"every function",
     "sqrt(1)+ln(1)+exp(1)+sin(1)+cos(1)+tan(1)+cot(1)+arcsin(1)+arccos(1)+arctan(1)+"
     "arccot(1)+int(1)+abs(1)+floor(1)+ceil(1)",
     "  1 sqrt  1 ln +  1 exp +  1 sin +  1 cos +  1 tan +  1 cot +  1 arcsin +  1 arccos +"
     "  1 arctan +  1 arccot +  1 int +  1 abs +  1 floor +  1 ceil +",
     Covered},

    // Every one-argument function, and what it writes.

    {"too many arguments", "sqrt(1,2)", "", Covered},
    {"too few arguments", "min(1)", "", Covered},
    {"three arguments", "max(1,2,3)", "", Covered},
    {"call followed by parenthesis", "sqrt(x)(1)", "", Covered},
    {"misspelled function", "sqrx(1)", "", Covered},
    {"bare conditional argument", "sqrt(if(a<b)then(1)else(2))", "", Covered},
    {"unclosed call", "sqrt(2", "", Covered},
    {"empty argument", "sqrt()", "", Covered},
    {"empty first argument", "min(,1)", "", Covered},
    {"empty second argument", "min(1,)", "", Covered},
    {"empty arguments", "max(,)", "", Covered},
};

// Conditional expressions and their conditions.
inline constexpr Case conditions[] = {
    {"less", "if(a<b)then(1)else(2)", "  %a %b < 1 2 IFTE", Outside},
    {"and binds tighter than or", "if(a<=b&c!=d|!(e>f))then(x)else(y)",
     "  %a %b <= %c %d != & %e %f > ! | %x %y IFTE", Outside},
    {"parenthesised or", "if(a<b&(c<d|e<f))then(1)else(0)",
     "  %a %b < %c %d < %e %f < | & 1 0 IFTE", Outside},
    {"parenthesised left side", "if((a+1)<b)then(1)else(2)", "  %a 1 + %b < 1 2 IFTE", Outside},
    {"parenthesised comparison", "if((a<b))then(1)else(2)", "  %a %b < 1 2 IFTE", Outside},
    {"double negation", "if(!!(a<b))then(1)else(0)", "  %a %b < ! ! 1 0 IFTE", Outside},
    {"negation of comparison", "if(!a<b)then(1)else(0)", "  %a %b < ! 1 0 IFTE", Outside},
    {"conditional in parentheses", "(if(a==b)then(1)else(2))*3", "  %a %b == 1 2 IFTE 3 *",
     Outside},
    {"nested in then", "if(a<b)then(if(c<d)then(1)else(2))else(3)",
     "  %a %b <  %c %d < 1 2 IFTE 3 IFTE", Outside},
    {"conditional in comparison", "if(if(a<b)then(1)else(2)>c)then(1)else(0)",
     "   %a %b < 1 2 IFTE %c > 1 0 IFTE", Outside},
    {"parenthesised conditional compared", "if((if(a<b)then(1)else(2))<c)then(1)else(0)",
     "   %a %b < 1 2 IFTE %c < 1 0 IFTE", Outside},
    {"or chain left-associative", "if(a<b|c<d|e<f)then(1)else(0)",
     "  %a %b < %c %d < | %e %f < | 1 0 IFTE", Outside},
    {"greater or equal", "if(a>=b)then(1)else(0)", "  %a %b >= 1 0 IFTE", Outside},
    {"greater", "if(a>-b)then(1)else(0)", "  %a 0 %b - > 1 0 IFTE", Outside},
    {"arithmetic in branches", "if(x>0)then(x*2)else(-x)", "  %x 0 > %x 2 * 0 %x - IFTE", Outside},
    {"keywords need parentheses", "if (a<b) then (1) else (2)", "  %a %b < 1 2 IFTE", Outside},

    {"followed by operator", "if(a<b)then(1)else(2)+1", "", Covered},
    {"after operator", "1+if(a<b)then(1)else(2)", "", Covered},
    {"chained comparison", "if(a<b<c)then(1)else(0)", "", Covered},
    {"single equals", "if(a=b)then(1)else(0)", "", Covered},
    {"bare expression", "if(a)then(1)else(2)", "", Covered},
    {"parenthesised expression", "if((a+1))then(1)else(2)", "", Covered},
    {"word operator", "if(a<b and c<d)then(1)else(2)", "", Covered},
    {"upper-case keyword", "IF(a<b)then(1)else(2)", "", Covered},
    {"missing else", "if(a<b)then(1)", "", Covered},
    {"comparison alone", "a==b", "", Covered},
    {"negation alone", "!a", "", Covered},
    {"less or equal alone", "a<=b", "", Covered},
    {"dangling and", "if(a<b&)then(1)else(2)", "", Covered},
    {"empty condition", "if()then(1)else(2)", "", Covered},
    {"empty then", "if(a<b)then()else(2)", "", Covered},
    {"empty else", "if(a<b)then(1)else()", "", Covered},
    {"all empty", "if()then()else()", "", Covered},
};

// Programs that use several parts of the language together.
inline constexpr Case mixed[] = {
    {"range, assignment with call, conditional", "x[0,10];y=sqrt(x);if(y>2)then(y)else(-y)",
     " 0 10 %x RANGE  %x sqrt =%y  %y 2 > %y 0 %y - IFTE", Outside},
    {"assignments with min and max", "lo=min(a,b);hi=max(a,b);(hi-lo)**2",
     "  %a %b min =%lo  %a %b max =%hi %hi %lo - 2 **", Outside},
    {"call in condition", "if(abs(x)<1e-6|x!=x)then(0)else(log(x))",
     "   %x abs 1e-6 < %x %x != | 0  %x ln 0.4342945 * IFTE", Outside},
    {"multi-line program", "t[0, 1];\nk = 2 ** 3;\nif (t >= .5) then (k * t) else (0)",
     " 0 1 %t RANGE 2 3 ** =%k  %t .5 >= %k %t * 0 IFTE", Outside},
    {"unclosed on the second line", "x = 1;\ny = (2 +)\n", "", Covered},
};

// One of the tables above, for looping over them all.
struct Table
{
    // Written by hand in the list below and independent of the array's identifier: functionCalls
    // appears as "function calls".
    const char *name;
    // Points into one of the arrays above and owns nothing. Those arrays live as long as the
    // program, so a Table can be copied freely. A pointer also hides the array's length from the
    // type, which lets tables of different lengths share one array.
    const Case *first;
    // Counts whole cases, refused ones included; for the mixed table it is 5.
    std::size_t count;

    // Together with end() this is all a range-based for loop needs, so a Table can be looped over
    // like a container.
    const Case *begin() const { return first; }
    // One past the last case, a place to compare with and not to read: for the mixed table it is
    // first + 5, while the last case is at first + 4.
    const Case *end() const { return first + count; }
};

// Taking the array by reference keeps its length in the type, from which Count is deduced, so no
// count has to be kept in step by hand when cases come or go. A plain pointer to cases does not
// compile here. The array must outlive the Table, which keeps only its address.
template <std::size_t Count> constexpr Table table(const char *name, const Case (&cases)[Count])
{
    // Fills name, first and count by position; the array turns into a pointer to its first case
    // here, after its length has been taken.
    return {name, cases, Count};
}

// The one place that decides which arrays a loop over all cases sees: an array defined above but
// not listed here would be skipped without any error. Its own length is deduced, so adding a line
// is enough, and the loop meets the tables in the order written.
inline constexpr Table tables[] = {
    table("arithmetic", arithmetic),
    table("statements", statements),
    table("function calls", functionCalls),
    table("conditions", conditions),
    table("mixed", mixed),
};

} // namespace translatorcases
