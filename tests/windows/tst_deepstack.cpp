// Deep input on the stacks a Windows program's threads get: the main thread's, which this
// program's link makes 1 MiB, and a thread's of 256 KiB.
#include "translateinfix.h"

#include <QTest>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

class TestDeepStack : public QObject
{
    Q_OBJECT

private slots:
    void mainThreadHasTheUsualStack();
    void deepInput_data();
    void deepInput();
};

namespace {

const int levels = 1000000;

QString nestedParentheses()
{
    return QString(levels, u'(') + QStringLiteral("x") + QString(levels, u')');
}

QString nestedCalls()
{
    return QStringLiteral("sqrt(").repeated(levels) + QStringLiteral("1") + QString(levels, u')');
}

QString nestedCallsPostfix()
{
    return QString(levels + 1, u' ') + QStringLiteral("1") +
           QStringLiteral(" sqrt").repeated(levels);
}

quintptr stackSizeOfThisThread()
{
#ifdef Q_OS_WIN
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    return high - low;
#else
    return 0;
#endif
}

// The stack left below the caller's frame, or 0 where the system does not say.
Q_NEVER_INLINE quintptr stackLeft()
{
#ifdef Q_OS_WIN
    ULONG_PTR low = 0;
    ULONG_PTR high = 0;
    GetCurrentThreadStackLimits(&low, &high);
    volatile char marker = 0;
    return reinterpret_cast<quintptr>(&marker) - low;
#else
    return 0;
#endif
}

// Takes stack until no more than the given number of bytes are left, then runs work.
template <typename Work> Q_NEVER_INLINE void withStackLeft(quintptr bytes, Work &work)
{
    volatile char taken[4096];
    taken[0] = 0;
    if (stackLeft() > bytes)
        withStackLeft(bytes, work);
    else
        work();
    taken[0] = taken[0] + 1;
}

// Runs work on a new thread with a stack of the given size and waits for it. On Windows a
// QThread's stack size is only what is committed at first, and the thread reserves at least the
// program's default (1 MiB here), so the thread is made with the size as its reservation; Wine
// gives every thread at least 1 MiB even so, so the work starts only where no more than that
// size is left.
template <typename Work> void runOnThread(uint stackSize, Work work)
{
#ifdef Q_OS_WIN
    struct Start
    {
        Work &work;
        uint stackSize;
    } start{work, stackSize};
    const auto entry = [](void *argument) -> DWORD {
        Start &what = *static_cast<Start *>(argument);
        withStackLeft(what.stackSize, what.work);
        return 0;
    };
    HANDLE thread =
        CreateThread(nullptr, stackSize, entry, &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    QVERIFY(thread);
    QCOMPARE(WaitForSingleObject(thread, INFINITE), DWORD(WAIT_OBJECT_0));
    CloseHandle(thread);
#else
    QThread *thread = QThread::create(work);
    thread->setStackSize(stackSize);
    thread->start();
    QVERIFY(thread->wait());
    delete thread;
#endif
}

} // namespace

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

    const QString parenthesesPostfix = QStringLiteral(" %x");
    QTest::newRow("parentheses, main thread") << 0u << nestedParentheses() << parenthesesPostfix;
    QTest::newRow("parentheses, 256 KiB thread")
        << uint(256 * 1024) << nestedParentheses() << parenthesesPostfix;
    QTest::newRow("calls, main thread") << 0u << nestedCalls() << nestedCallsPostfix();
    QTest::newRow("calls, 256 KiB thread")
        << uint(256 * 1024) << nestedCalls() << nestedCallsPostfix();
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
