// Deep input on the stacks a Windows program's threads get: the main thread's, which this
// program's link makes 1 MiB, and a thread's of 256 KiB.
#include "stacks.h"
#include "testsupport.h"
#include <vantrel/translateinfix.h>

#include <QTest>

class TestDeepStack : public QObject
{
    Q_OBJECT

private slots:
    void mainThreadHasTheUsualStack();
    void deepInput_data();
    void deepInput();
};

using namespace vantrel::testsupport;

// Guards the premise of the rows below: a linker default of more than 1 MiB would let the main
// thread's rows pass without testing anything the usual Windows program meets.
void TestDeepStack::mainThreadHasTheUsualStack()
{
#ifndef Q_OS_WIN
    QSKIP("the main thread's stack size is set by the Windows link only");
#endif
    const quintptr size = stackSizeOfThisThread();
    QVERIFY2(size > 0 && size <= 1024 * 1024, qPrintable(QString::number(size)));
}

void TestDeepStack::deepInput_data()
{
    QTest::addColumn<uint>("threadStack"); // 0 for the main thread
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    for (const char *name : {"parentheses", "calls"}) {
        const nestings::Nesting &form = nestings::form(name);
        const QString input = nestedInput(form, form.levels);
        const QString expected = nestedOutput(form, form.levels);
        QTest::addRow("%s, main thread", name) << 0u << input << expected;
        QTest::addRow("%s, 256 KiB thread", name) << uint(256 * 1024) << input << expected;
    }
}

void TestDeepStack::deepInput()
{
    QFETCH(uint, threadStack);
    QFETCH(QString, input);
    QFETCH(QString, expected);

    QString postfix;
    if (threadStack == 0) {
        postfix = translateInfix(input);
    } else {
        quintptr leftAtStart = 0;
        runOnThread(threadStack, [&] {
            leftAtStart = stackLeft();
            postfix = translateInfix(input);
        });
#ifdef Q_OS_WIN
        QVERIFY2(leftAtStart > 0 && leftAtStart <= threadStack,
                 qPrintable(QString::number(leftAtStart)));
#endif
    }
    // Compared without QCOMPARE, which would print megabytes on a mismatch.
    QVERIFY2(
        postfix == expected,
        qPrintable(
            QStringLiteral("%1 characters, expected %2").arg(postfix.size()).arg(expected.size())));
}

QTEST_GUILESS_MAIN(TestDeepStack)
#include "tst_deepstack.moc"
