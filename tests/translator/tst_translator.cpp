#include "translateinfix_testing.h"

#include <QThread>
#include <QtTest>

using vantrel::testing::Memoisation;

#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VANTREL_ADDRESS_SANITIZER
#define VANTREL_ADDRESS_SANITIZER 0
#endif

// Every row is checked twice: through translateInfix, and with remembering turned off, which
// must give the same text.
static void compareTranslation(const QString &input, const QString &expected)
{
    QCOMPARE(translateInfix(input), expected);
    QCOMPARE(vantrel::testing::translateInfixDetailed(input, Memoisation::Off).postfix, expected);
}

class TestTranslator : public QObject
{
    Q_OBJECT

private slots:
    void arithmetic_data();
    void arithmetic();
    void statements_data();
    void statements();
    void functionCalls_data();
    void functionCalls();
    void conditions_data();
    void conditions();
    void mixed_data();
    void mixed();
    void stopPosition_data();
    void stopPosition();
    void nesting_data();
    void nesting();
    void nestingOnSmallStacks_data();
    void nestingOnSmallStacks();
    void nestingBeyondTheStackBudget();
    void nestedConditionsInLinearTime();
};

void TestTranslator::arithmetic_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Precedence and associativity.
    QTest::newRow("sum") << "1+2"
                         << " 1 2 +";
    QTest::newRow("product binds tighter") << "1+2*3"
                                           << " 1 2 3 * +";
    QTest::newRow("parentheses") << "(1+2)*3"
                                 << " 1 2 + 3 *";
    QTest::newRow("minus is left-associative") << "a-b-c"
                                               << " %a %b - %c -";
    QTest::newRow("division is left-associative") << "a/b/c"
                                                  << " %a %b / %c /";
    QTest::newRow("power is left-associative") << "2^3^4"
                                               << " 2 3 ** 4 **";
    QTest::newRow("power binds tighter than product") << "2*3^2"
                                                      << " 2 3 2 ** *";
    QTest::newRow("all levels") << "a+b*c^d-e/f"
                                << " %a %b %c %d ** * + %e %f / -";

    // Signs belong to the operand and bind tighter than every operator.
    QTest::newRow("negated name") << "-x"
                                  << " 0 %x -";
    QTest::newRow("negated parentheses") << "-(1+2)"
                                         << " 0 1 2 + -";
    QTest::newRow("plus sign") << "+5"
                               << " 5";
    QTest::newRow("sign before power") << "-2^2"
                                       << " 0 2 - 2 **";
    QTest::newRow("sign after operator") << "3*-2"
                                         << " 3 0 2 - *";
    QTest::newRow("sign in exponent") << "a^-b"
                                      << " %a 0 %b - **";
    QTest::newRow("lone minus") << "-"
                                << "";
    QTest::newRow("lone plus") << "+"
                               << "";
    QTest::newRow("two signs") << "--a"
                               << "";
    QTest::newRow("sign then plus") << "-+a"
                                    << "";

    // Names.
    QTest::newRow("names with digits") << "x1+Y2"
                                       << " %x1 %Y2 +";
    QTest::newRow("names with % and #") << "#c+%d"
                                        << " #c %d +";
    QTest::newRow("lone %") << "%"
                            << " %";
    QTest::newRow("lone #") << "#"
                            << " #";
    QTest::newRow("e is a name") << "e"
                                 << " %e";
    QTest::newRow("function name without call") << "sqrt"
                                                << " %sqrt";
    QTest::newRow("underscore") << "a_b"
                                << "";
    QTest::newRow("dot ends a name") << "a1.5"
                                     << "";
    QTest::newRow("% only first") << "a%b"
                                  << "";
    QTest::newRow("name after number") << "1a"
                                       << "";
    QTest::newRow("unknown function") << "f(x)"
                                      << "";
    QTest::newRow("upper-case function") << "SQRT(4)"
                                         << "";

    // Numbers.
    QTest::newRow("negative exponent") << "1.5e-3"
                                       << " 1.5e-3";
    QTest::newRow("D exponent with sign") << "2D+5"
                                          << " 2e+5";
    QTest::newRow("E exponent") << "2.5E2"
                                << " 2.5e2";
    QTest::newRow("d exponent") << "3d4"
                                << " 3e4";
    QTest::newRow("plain exponent") << "1e5"
                                    << " 1e5";
    QTest::newRow("dots anywhere") << "1.2.3"
                                   << " 1.2.3";
    QTest::newRow("leading dot") << ".5"
                                 << " .5";
    QTest::newRow("trailing dot") << "2."
                                  << " 2.";
    QTest::newRow("lone dot") << "."
                              << " .";
    QTest::newRow("exponent with dots") << "1e2.5"
                                        << " 1e2.5";
    QTest::newRow("exponent of exponent") << "1E2D3"
                                          << " 1e2e3";
    QTest::newRow("exponent without digits") << "1e"
                                             << " 1e";
    QTest::newRow("exponent letter before call") << "2*e(1)"
                                                 << "";

    // Incomplete input.
    QTest::newRow("dangling operator") << "1+"
                                       << "";
    QTest::newRow("unclosed parenthesis") << "(1+2"
                                          << "";
    QTest::newRow("unclosed after operator") << "2*(3"
                                             << "";
    QTest::newRow("stray closing parenthesis") << "1)"
                                               << "";
    QTest::newRow("leftover after operand") << "2(3)"
                                            << "";

    // Empty parentheses are not an operand, with or without a sign.
    QTest::newRow("empty parentheses") << "()"
                                       << "";
    QTest::newRow("negated empty parentheses") << "-()"
                                               << "";
    QTest::newRow("empty parentheses as operand") << "1+()"
                                                  << "";
}

void TestTranslator::arithmetic()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    compareTranslation(input, expected);
}

void TestTranslator::statements_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty input") << ""
                                 << " ";
    QTest::newRow("only white space") << " \t\r\n"
                                      << " ";
    QTest::newRow("caret") << "2^3"
                           << " 2 3 **";
    QTest::newRow("double star") << "2**3"
                                 << " 2 3 **";
    QTest::newRow("double star with spaces") << "2 ** 3"
                                             << " 2 3 **";
    QTest::newRow("both power spellings") << "1^2**3"
                                          << " 1 2 ** 3 **";
    QTest::newRow("triple star") << "2***3"
                                 << "";
    QTest::newRow("quadruple star") << "a****b"
                                    << "";
    QTest::newRow("split double star") << "2* *3"
                                       << "";
    QTest::newRow("white space everywhere") << "3 + 4\n* 5\r\t"
                                            << " 3 4 5 * +";
    QTest::newRow("space inside a number") << "1 2"
                                           << " 12";
    QTest::newRow("form feed is not white space") << "1\f+2"
                                                  << "";
    QTest::newRow("no-break space is not white space") << QString("1") + QChar(0xa0) + "+2"
                                                       << "";
    QTest::newRow("two expressions") << "a;b"
                                     << "";

    QTest::newRow("assignment") << "a=3;a+1"
                                << " 3 =%a %a 1 +";
    QTest::newRow("two assignments") << "x=1;y=2;x+y"
                                     << " 1 =%x 2 =%y %x %y +";
    QTest::newRow("assignment uses earlier") << "a=1;b=a*2;b"
                                             << " 1 =%a %a 2 * =%b %b";
    QTest::newRow("assignment of # name") << "#n=2;#n"
                                          << " 2 =#n #n";
    QTest::newRow("assignment without final expression") << "a=3;"
                                                         << " 3 =%a ";
    QTest::newRow("assignment alone") << "a=3"
                                      << "";
    QTest::newRow("assignment with empty right side") << "a=;1"
                                                      << "";
    QTest::newRow("comparison is not an assignment") << "a==b;1"
                                                     << "";

    QTest::newRow("range") << "x[0,10];x*2"
                           << " 0 10 %x RANGE %x 2 *";
    QTest::newRow("open range") << "x[,];x"
                                << " -1e99 1e99 %x RANGE %x";
    QTest::newRow("range with exponents") << "x[1e-3,2.5E2];x"
                                          << " 1e-3 2.5e2 %x RANGE %x";
    QTest::newRow("range redefined") << "x[0,1];x[0,2];x"
                                     << " 0 1 %x RANGE 0 2 %x RANGE %x";
    QTest::newRow("range then assignment") << "x[0,1];y=2;y+x"
                                           << " 0 1 %x RANGE 2 =%y %y %x +";
    QTest::newRow("range without final expression") << "x[0,1];"
                                                    << " 0 1 %x RANGE ";
    QTest::newRow("range alone") << "x[0,1]"
                                 << "";
    QTest::newRow("range without separator") << "x[0,1]x"
                                             << "";
    QTest::newRow("range after assignment") << "y=2;x[0,1];x"
                                            << "";
    QTest::newRow("negative bound") << "x[-1,1];x"
                                    << "";
    QTest::newRow("one bound") << "x[1];x"
                               << "";
    QTest::newRow("three bounds") << "x[1,2,3];x"
                                  << "";
    QTest::newRow("conditional assigned") << "a=if(x>0)then(x)else(-x);a"
                                          << "  %x 0 > %x 0 %x - IFTE =%a %a";
}

void TestTranslator::statements()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    compareTranslation(input, expected);
}

void TestTranslator::functionCalls_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("sqrt") << "sqrt(2)"
                          << "  2 sqrt";
    QTest::newRow("log through ln") << "log(x)"
                                    << "  %x ln 0.4342945 *";
    QTest::newRow("ln and log") << "ln(x)+log(y)"
                                << "  %x ln  %y ln 0.4342945 * +";
    QTest::newRow("min") << "min(a,b)"
                         << "  %a %b min";
    QTest::newRow("max of sums") << "max(1+2,3*4)"
                                 << "  1 2 + 3 4 * max";
    QTest::newRow("max plus min") << "max(1,2)+min(3,4)"
                                  << "  1 2 max  3 4 min +";
    QTest::newRow("nested calls") << "sin(cos(x))"
                                  << "   %x cos sin";
    QTest::newRow("signed argument") << "abs(-3)"
                                     << "  0 3 - abs";
    QTest::newRow("negated call") << "-sqrt(x)"
                                  << " 0  %x sqrt -";
    QTest::newRow("call as power base") << "abs(x)^2"
                                        << "  %x abs 2 **";
    QTest::newRow("space before parenthesis") << "sqrt (4)"
                                              << "  4 sqrt";
    QTest::newRow("exp times ln") << "exp(1)*ln(2)"
                                  << "  1 exp  2 ln *";
    QTest::newRow("two calls") << "int(x)+floor(y)"
                               << "  %x int  %y floor +";
    QTest::newRow("name without parenthesis") << "sin"
                                              << " %sin";
    QTest::newRow("name with prefix of function") << "sinx"
                                                  << " %sinx";
    QTest::newRow("conditional argument in parentheses") << "sqrt((if(a<b)then(1)else(2)))"
                                                         << "   %a %b < 1 2 IFTE sqrt";
    QTest::newRow("min of calls") << "min(sqrt(a),ceil(b))"
                                  << "   %a sqrt  %b ceil min";

    // Every one-argument function, and what it writes.
    const char *const sameName[] = {"sqrt",   "ln",  "exp",    "sin",    "cos",
                                    "tan",    "cot", "arcsin", "arccos", "arctan",
                                    "arccot", "int", "abs",    "floor",  "ceil"};
    for (const char *name : sameName) {
        QTest::addRow("function %s", name)
            << QString("%1(1)").arg(name) << QString("  1 %1").arg(name);
    }

    QTest::newRow("too many arguments") << "sqrt(1,2)"
                                        << "";
    QTest::newRow("too few arguments") << "min(1)"
                                       << "";
    QTest::newRow("three arguments") << "max(1,2,3)"
                                     << "";
    QTest::newRow("upper case") << "SQRT(4)"
                                << "";
    QTest::newRow("call followed by parenthesis") << "sqrt(x)(1)"
                                                  << "";
    QTest::newRow("bare conditional argument") << "sqrt(if(a<b)then(1)else(2))"
                                               << "";
    QTest::newRow("unclosed call") << "sqrt(2"
                                   << "";
    QTest::newRow("empty argument") << "sqrt()"
                                    << "";
    QTest::newRow("empty first argument") << "min(,1)"
                                          << "";
    QTest::newRow("empty second argument") << "min(1,)"
                                           << "";
    QTest::newRow("empty arguments") << "max(,)"
                                     << "";
}

void TestTranslator::functionCalls()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    compareTranslation(input, expected);
}

void TestTranslator::conditions_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("less") << "if(a<b)then(1)else(2)"
                          << "  %a %b < 1 2 IFTE";
    QTest::newRow("and binds tighter than or") << "if(a<=b&c!=d|!(e>f))then(x)else(y)"
                                               << "  %a %b <= %c %d != & %e %f > ! | %x %y IFTE";
    QTest::newRow("parenthesised or") << "if(a<b&(c<d|e<f))then(1)else(0)"
                                      << "  %a %b < %c %d < %e %f < | & 1 0 IFTE";
    QTest::newRow("parenthesised left side") << "if((a+1)<b)then(1)else(2)"
                                             << "  %a 1 + %b < 1 2 IFTE";
    QTest::newRow("parenthesised comparison") << "if((a<b))then(1)else(2)"
                                              << "  %a %b < 1 2 IFTE";
    QTest::newRow("double negation") << "if(!!(a<b))then(1)else(0)"
                                     << "  %a %b < ! ! 1 0 IFTE";
    QTest::newRow("negation of comparison") << "if(!a<b)then(1)else(0)"
                                            << "  %a %b < ! 1 0 IFTE";
    QTest::newRow("conditional in parentheses") << "(if(a==b)then(1)else(2))*3"
                                                << "  %a %b == 1 2 IFTE 3 *";
    QTest::newRow("nested in then") << "if(a<b)then(if(c<d)then(1)else(2))else(3)"
                                    << "  %a %b <  %c %d < 1 2 IFTE 3 IFTE";
    QTest::newRow("conditional in comparison") << "if(if(a<b)then(1)else(2)>c)then(1)else(0)"
                                               << "   %a %b < 1 2 IFTE %c > 1 0 IFTE";
    QTest::newRow("parenthesised conditional compared")
        << "if((if(a<b)then(1)else(2))<c)then(1)else(0)"
        << "   %a %b < 1 2 IFTE %c < 1 0 IFTE";
    QTest::newRow("or chain left-associative") << "if(a<b|c<d|e<f)then(1)else(0)"
                                               << "  %a %b < %c %d < | %e %f < | 1 0 IFTE";
    QTest::newRow("greater or equal") << "if(a>=b)then(1)else(0)"
                                      << "  %a %b >= 1 0 IFTE";
    QTest::newRow("greater") << "if(a>-b)then(1)else(0)"
                             << "  %a 0 %b - > 1 0 IFTE";
    QTest::newRow("arithmetic in branches") << "if(x>0)then(x*2)else(-x)"
                                            << "  %x 0 > %x 2 * 0 %x - IFTE";
    QTest::newRow("keywords need parentheses") << "if (a<b) then (1) else (2)"
                                               << "  %a %b < 1 2 IFTE";

    QTest::newRow("followed by operator") << "if(a<b)then(1)else(2)+1"
                                          << "";
    QTest::newRow("after operator") << "1+if(a<b)then(1)else(2)"
                                    << "";
    QTest::newRow("chained comparison") << "if(a<b<c)then(1)else(0)"
                                        << "";
    QTest::newRow("single equals") << "if(a=b)then(1)else(0)"
                                   << "";
    QTest::newRow("bare expression") << "if(a)then(1)else(2)"
                                     << "";
    QTest::newRow("parenthesised expression") << "if((a+1))then(1)else(2)"
                                              << "";
    QTest::newRow("word operator") << "if(a<b and c<d)then(1)else(2)"
                                   << "";
    QTest::newRow("upper-case keyword") << "IF(a<b)then(1)else(2)"
                                        << "";
    QTest::newRow("missing else") << "if(a<b)then(1)"
                                  << "";
    QTest::newRow("comparison alone") << "a==b"
                                      << "";
    QTest::newRow("negation alone") << "!a"
                                    << "";
    QTest::newRow("less or equal alone") << "a<=b"
                                         << "";
    QTest::newRow("dangling and") << "if(a<b&)then(1)else(2)"
                                  << "";
    QTest::newRow("empty condition") << "if()then(1)else(2)"
                                     << "";
    QTest::newRow("empty then") << "if(a<b)then()else(2)"
                                << "";
    QTest::newRow("empty else") << "if(a<b)then(1)else()"
                                << "";
    QTest::newRow("all empty") << "if()then()else()"
                               << "";
}

void TestTranslator::conditions()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    compareTranslation(input, expected);
}

void TestTranslator::mixed_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("range, assignment with call, conditional")
        << "x[0,10];y=sqrt(x);if(y>2)then(y)else(-y)"
        << " 0 10 %x RANGE  %x sqrt =%y  %y 2 > %y 0 %y - IFTE";
    QTest::newRow("assignments with min and max")
        << "lo=min(a,b);hi=max(a,b);(hi-lo)**2"
        << "  %a %b min =%lo  %a %b max =%hi %hi %lo - 2 **";
    QTest::newRow("call in condition") << "if(abs(x)<1e-6|x!=x)then(0)else(log(x))"
                                       << "   %x abs 1e-6 < %x %x != | 0  %x ln 0.4342945 * IFTE";
    QTest::newRow("multi-line program")
        << "t[0, 1];\nk = 2 ** 3;\nif (t >= .5) then (k * t) else (0)"
        << " 0 1 %t RANGE 2 3 ** =%k  %t .5 >= %k %t * 0 IFTE";
}

void TestTranslator::mixed()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    compareTranslation(input, expected);
}

void TestTranslator::stopPosition_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("atEnd"); // the input ended where more was expected

    QTest::newRow("second statement") << "a;b" << 1 << 2 << false;
    QTest::newRow("parenthesis after number") << "2(3)" << 1 << 2 << false;
    QTest::newRow("underscore") << "a_b" << 1 << 2 << false;
    QTest::newRow("split double star") << "2* *3" << 1 << 4 << false;
    QTest::newRow("conditional followed by operator") << "if(a<b)then(1)else(2)+1" << 1 << 22 << false;
    QTest::newRow("second line") << "x = 1;\ny = (2 +)\n" << 2 << 9 << false;
    QTest::newRow("after power spelled with stars") << "2**3)" << 1 << 5 << false;
    QTest::newRow("characters, not code units")
        << QString("a+") + QChar(0xd835) + QChar(0xdc65) + "+?" << 1 << 3 << false;
    QTest::newRow("after astral character")
        << QString("(") + QChar(0xd835) + QChar(0xdc65) + ")+b)" << 1 << 2 << false;
    QTest::newRow("unknown function") << "1+f(x)" << 1 << 4 << false;
    QTest::newRow("misspelled function") << "sqrx(1)" << 1 << 5 << false;
    QTest::newRow("empty argument") << "sqrt()" << 1 << 6 << false;

    // Input that ends early stops just past its last character that is not white space.
    QTest::newRow("dangling operator") << "1+" << 1 << 3 << true;
    QTest::newRow("unclosed parenthesis") << "(1+2" << 1 << 5 << true;
    QTest::newRow("trailing line breaks") << "(1+2\n\n" << 1 << 5 << true;
    QTest::newRow("trailing blanks and CR LF") << "x=1;\r\n  y=2+\t \r\n" << 2 << 7 << true;
    QTest::newRow("empty right side, then white space") << "a= \n" << 1 << 3 << true;
}

void TestTranslator::stopPosition()
{
    QFETCH(QString, input);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(bool, atEnd);

    for (Memoisation memoisation : {Memoisation::On, Memoisation::Off}) {
        const InfixTranslation result = vantrel::testing::translateInfixDetailed(input, memoisation);
        QVERIFY(!result.accepted());
        QVERIFY(!result.nestedTooDeeply);
        QVERIFY(!result.outOfMemory);
        QCOMPARE(result.stopsAtEnd, atEnd);
        QCOMPARE(result.stopLine, qsizetype(line));
        QCOMPARE(result.stopColumn, qsizetype(column));
    }
}

// A nested input: the text of one level around the innermost text, inside a prefix and a
// suffix, and the postfix text each of those parts becomes. A "%1" in an opening stands for the
// number of its level, counted from 0 at the outside.
struct Nesting
{
    const char *name;
    int levels; // how deep the deep test goes
    QString opening, innermost, closing, prefix, suffix;
    QString outOpening, outInnermost, outClosing, outPrefix, outSuffix;

    QString input(int depth) const
    {
        return build(depth, opening, innermost, closing, prefix, suffix);
    }
    QString output(int depth) const
    {
        return build(depth, outOpening, outInnermost, outClosing, outPrefix, outSuffix);
    }

private:
    static QString build(int depth, const QString &open, const QString &inner, const QString &close,
                         const QString &before, const QString &after)
    {
        QString text = before;
        if (open.contains("%1")) {
            for (int level = 0; level < depth; ++level)
                text += QString(open).replace("%1", QString::number(level));
        } else {
            text += open.repeated(depth);
        }
        return text + inner + close.repeated(depth) + after;
    }
};

static const Nesting nestings[] = {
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

// The sanitizers make every level several times larger and slower, so their build goes less
// deep.
static int deepLevels(const Nesting &form)
{
    return VANTREL_ADDRESS_SANITIZER ? std::min(form.levels, 100000) : form.levels;
}

static void addNestingRows()
{
    QTest::addColumn<int>("nesting");
    for (int i = 0; i < int(std::size(nestings)); ++i)
        QTest::newRow(nestings[i].name) << i;
}

void TestTranslator::nesting_data()
{
    addNestingRows();
}

// Nesting is limited by memory alone: a million levels translate on the main thread.
void TestTranslator::nesting()
{
    QFETCH(int, nesting);
    const Nesting &form = nestings[nesting];
    QCOMPARE(translateInfix(form.input(1)), form.output(1));
    QCOMPARE(translateInfix(form.input(3)), form.output(3));
    const int levels = deepLevels(form);
    const QString postfix = translateInfix(form.input(levels));
    // Compared without QCOMPARE, which would print megabytes on a mismatch.
    QVERIFY2(postfix == form.output(levels),
             qPrintable(QString("%1 levels: %2 characters, expected %3")
                            .arg(levels)
                            .arg(postfix.size())
                            .arg(form.output(levels).size())));
}

// AddressSanitizer's frames are several times larger, so its build gives small stacks more room.
static constexpr uint stackScale = VANTREL_ADDRESS_SANITIZER ? 4 : 1;

// Runs work on a new thread with the given stack size and waits for it.
template <typename Work> static void runOnThread(uint stackSize, Work work)
{
    QThread *thread = QThread::create(work);
    thread->setStackSize(stackSize);
    thread->start();
    QVERIFY(thread->wait());
    delete thread;
}

// Takes the given number of bytes of stack, then runs work.
template <typename Work> static Q_NEVER_INLINE void withStackTaken(int bytes, Work work)
{
    volatile char taken[4096];
    taken[0] = 0;
    if (bytes > int(sizeof taken))
        withStackTaken(bytes - int(sizeof taken), work);
    else
        work();
    taken[0] = taken[0] + 1;
}

void TestTranslator::nestingOnSmallStacks_data()
{
    QTest::addColumn<int>("stackTaken");
    QTest::newRow("whole 256 KiB stack") << 0;
    QTest::newRow("64 KiB of the stack left") << int(stackScale * 192 * 1024);
}

// The translation continues on stacks of its own, so the caller's stack does not matter: a
// thread with a 256 KiB stack, or with only 64 KiB of it left, translates every form as deep.
void TestTranslator::nestingOnSmallStacks()
{
    QFETCH(int, stackTaken);
    QStringList results;
    runOnThread(stackScale * 256 * 1024, [&] {
        withStackTaken(stackTaken, [&] {
            for (const Nesting &form : nestings)
                results << translateInfix(form.input(deepLevels(form)));
        });
    });
    QCOMPARE(results.size(), int(std::size(nestings)));
    for (int i = 0; i < results.size(); ++i) {
        const Nesting &form = nestings[i];
        QVERIFY2(results[i] == form.output(deepLevels(form)), form.name);
    }
}

// The stacks of one translation are limited to 1 GiB: an input that needs more is refused as
// nested too deeply, at the construct that did not fit, and the memory taken stays within that.
void TestTranslator::nestingBeyondTheStackBudget()
{
    const int levels = 4000000; // more than 1 GiB at any cost per level above 270 bytes
    const QString input = QString("(").repeated(levels) + "1" + QString(")").repeated(levels);
    const InfixTranslation result = translateInfixDetailed(input);
    QCOMPARE(result.postfix, QString());
    QVERIFY(result.nestedTooDeeply);
    QVERIFY(!result.stopsAtEnd);
    QCOMPARE(result.stopLine, 1);
    // Every level deep enough for the tests above fits.
    const int fits = VANTREL_ADDRESS_SANITIZER ? 100000 : 1000000;
    QVERIFY2(result.stopColumn > fits && result.stopColumn <= levels,
             qPrintable(QString::number(result.stopColumn)));
    QCOMPARE(translateInfix(input), QString());
#if defined(Q_OS_LINUX) && !VANTREL_ADDRESS_SANITIZER
    // The peak resident memory of this process, the earlier tests' included. (Under
    // AddressSanitizer its shadow memory would count too.)
    QFile status("/proc/self/status");
    QVERIFY(status.open(QIODevice::ReadOnly));
    QByteArray peak;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            peak = line;
    }
    const qint64 peakKiB = peak.mid(6).trimmed().split(' ').value(0).toLongLong();
    QVERIFY2(peakKiB > 0 && peakKiB < (1024 + 512) * 1024, peak.constData());
#endif
}

// Nested conditionals as left sides of comparisons are parsed twice per level by the comparison
// and the parenthesised-condition alternatives; remembering makes each level cost the same, so
// this input of 40 levels finishes at once (it would take days if each level doubled the work).
void TestTranslator::nestedConditionsInLinearTime()
{
    QString condition = "a<b";
    for (int level = 0; level < 40; ++level)
        condition = "(if(" + condition + ")then(1)else(2)<c)";
    const QString postfix = translateInfix("if(" + condition + ")then(1)else(0)");
    QCOMPARE(postfix.count("IFTE"), 41);
    QVERIFY(postfix.startsWith(QString(42, u' ') + "%a %b < 1 2 IFTE %c < 1 2 IFTE"));
}

QTEST_GUILESS_MAIN(TestTranslator)
#include "tst_translator.moc"
