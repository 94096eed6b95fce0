#include "testsupport.h"
#include "translateinfix_testing.h"
#include "translatorcases.h"

#include <QThread>
#include <QtTest>

#include <string_view>

using vantrel::testing::Memoisation;

// Every row is checked twice: through translateInfix, and with remembering turned off, which
// must give the same text.
static void compareTranslation(const QString &input, const QString &expected)
{
    QCOMPARE(translateInfix(input), expected);
    QCOMPARE(vantrel::testing::translateInfixDetailed(input, Memoisation::Off).postfix, expected);
}

static QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// The rows of one of the shared tables of cases, which the oracles' test and the fuzzer's seeds
// read too.
template <std::size_t Count> static void addCases(const translatorcases::Case (&cases)[Count])
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    for (const translatorcases::Case &row : cases)
        QTest::newRow(row.name) << fromUtf8(row.input) << fromUtf8(row.postfix);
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
    addCases(translatorcases::arithmetic);
}

void TestTranslator::arithmetic()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    compareTranslation(input, expected);
}

void TestTranslator::statements_data()
{
    addCases(translatorcases::statements);
}

void TestTranslator::statements()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    compareTranslation(input, expected);
}

void TestTranslator::functionCalls_data()
{
    addCases(translatorcases::functionCalls);
}

void TestTranslator::functionCalls()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    compareTranslation(input, expected);
}

void TestTranslator::conditions_data()
{
    addCases(translatorcases::conditions);
}

void TestTranslator::conditions()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    compareTranslation(input, expected);
}

void TestTranslator::mixed_data()
{
    addCases(translatorcases::mixed);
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
    QTest::newRow("conditional followed by operator")
        << "if(a<b)then(1)else(2)+1" << 1 << 22 << false;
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
        const InfixTranslation result =
            vantrel::testing::translateInfixDetailed(input, memoisation);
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
    return VANTREL_TEST_SANITIZED ? std::min(form.levels, 100000) : form.levels;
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
static constexpr uint stackScale = VANTREL_TEST_SANITIZED ? 4 : 1;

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
    const int fits = VANTREL_TEST_SANITIZED ? 100000 : 1000000;
    QVERIFY2(result.stopColumn > fits && result.stopColumn <= levels,
             qPrintable(QString::number(result.stopColumn)));
    QCOMPARE(translateInfix(input), QString());
#if defined(Q_OS_LINUX) && !VANTREL_TEST_SANITIZED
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
