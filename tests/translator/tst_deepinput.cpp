// Deep input where a library meets hostile callers: forked children, exit from another thread,
// atexit handlers and static destructors, resource limits, coroutines, many threads at once,
// allocation failures. The translator nests by switching to stack segments of its own on the
// caller's thread, and must leave nothing behind that any of these could trip over.

#include "stackroom.h"
#include "stacksegment.h"
#include "testsupport.h"
#include "workingmemory.h"
#include <vantrel/translateinfix.h>

#include <QProcess>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>
#endif

#if VANTREL_TEST_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

using namespace vantrel::testsupport;

const nestings::Nesting &parentheses = nestings::form("parentheses");
// Nested calls, whose output grows with the depth, so that a wrong level shows.
const nestings::Nesting &calls = nestings::form("calls");
constexpr int deep = deepLevels;

QString probe()
{
    return QCoreApplication::applicationDirPath() + "/deepinput_probe";
}

// Runs the probe through the shell so that ulimit can restrict it first. Fails the test if the
// probe hangs or does not exit normally.
QByteArray runProbe(const QString &limits, const QString &mode, int levels, int *status = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#if defined(Q_OS_WIN)
    // No shell here: the rows with limits skip on Windows.
    Q_UNUSED(limits);
    process.start(probe(), {mode, QString::number(levels)});
#else
    process.start("/bin/sh", {"-c", limits + (limits.isEmpty() ? "" : "; ") + "exec \"$0\" \"$@\"",
                              probe(), mode, QString::number(levels)});
#endif
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        qWarning("the probe hung: %s %s %d", qPrintable(limits), qPrintable(mode), levels);
        return "hung";
    }
    if (status)
        *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (process.exitStatus() != QProcess::NormalExit)
        return "crashed";
    return process.readAllStandardOutput().trimmed();
}

[[maybe_unused]] long residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

#if defined(Q_OS_UNIX)
// A coroutine on a stack of the given size, mapped away from the thread's own stack, as fiber
// and coroutine libraries run their tasks.
class Coroutine
{
public:
    template <typename Work> static void run(std::size_t stackSize, Work work)
    {
        std::vector<char> stack(stackSize);
        Coroutine self;
        self.m_call = [](void *w) { (*static_cast<Work *>(w))(); };
        self.m_work = &work;
        getcontext(&self.m_coroutine);
        self.m_coroutine.uc_stack.ss_sp = stack.data();
        self.m_coroutine.uc_stack.ss_size = stack.size();
        self.m_coroutine.uc_link = nullptr;
        const auto address = reinterpret_cast<std::uintptr_t>(&self);
        makecontext(&self.m_coroutine, reinterpret_cast<void (*)()>(entry), 2,
                    unsigned(address >> 32), unsigned(address & 0xffffffffu));
#if VANTREL_TEST_SANITIZED
        void *fake = nullptr;
        __sanitizer_start_switch_fiber(&fake, stack.data(), stack.size());
#endif
        swapcontext(&self.m_thread, &self.m_coroutine);
#if VANTREL_TEST_SANITIZED
        __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
    }

private:
    static void entry(unsigned high, unsigned low)
    {
        auto &self = *reinterpret_cast<Coroutine *>((std::uintptr_t(high) << 32) | low);
#if VANTREL_TEST_SANITIZED
        const void *bottom = nullptr;
        std::size_t size = 0;
        __sanitizer_finish_switch_fiber(nullptr, &bottom, &size);
#endif
        self.m_call(self.m_work);
#if VANTREL_TEST_SANITIZED
        __sanitizer_start_switch_fiber(nullptr, bottom, size);
#endif
        setcontext(&self.m_thread);
    }

    void (*m_call)(void *) = nullptr;
    void *m_work = nullptr;
    ucontext_t m_thread;
    ucontext_t m_coroutine;
};
#endif

} // namespace

class TestDeepInput : public QObject
{
    Q_OBJECT

private slots:
    void inProcessesOfTheirOwn_data();
    void inProcessesOfTheirOwn();
    void exitWhileAnotherThreadIsDeep();
    void forkedChild();
    void coroutine();
    void nothingStaysResident();
    void manyThreadsAtOnce();
    void debuggerTracesToMain();
    void valgrindFindsNoError_data();
    void valgrindFindsNoError();
};

void TestDeepInput::inProcessesOfTheirOwn_data()
{
    QTest::addColumn<QString>("limits");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("levels");
    QTest::addColumn<QByteArray>("outcome");

    QTest::newRow("plain") << ""
                           << "translate" << deep << QByteArray("translated");
    QTest::newRow("atexit handler") << ""
                                    << "atexit" << deep << QByteArray("translated");
    QTest::newRow("static destructor") << ""
                                       << "static" << deep << QByteArray("translated");
    // The main thread's stack limit says nothing about the stack a translation may take.
    QTest::newRow("128 KiB main stack") << "ulimit -s 128"
                                        << "translate" << deep << QByteArray("translated");
    QTest::newRow("unlimited stack, beyond the budget")
        << "ulimit -s unlimited"
        << "translate" << 4000000 << QByteArray("nested too deeply");
    // AddressSanitizer reserves terabytes of address space, so it cannot run under ulimit -v;
    // nor can it share the allocator with the probe.
    if (!VANTREL_TEST_SANITIZED) {
        // Enough for the input and the memo, not for the stack segments.
        QTest::newRow("memory limit") << "ulimit -v 400000"
                                      << "translate" << deep << QByteArray("out of memory");
        QTest::newRow("unlimited stack and a memory limit")
            << "ulimit -s unlimited; ulimit -v 400000"
            << "translate" << deep << QByteArray("out of memory");
        QTest::newRow("allocation failing on a fresh stack")
            << ""
            << "no-memory-when-deep" << 10000 << QByteArray("out of memory");
    }
    // Traces from SIGPROF handlers reach main; deeper than a trace holds, the process survives.
    QTest::newRow("sampling profiler") << ""
                                       << "profiled" << 3000 << QByteArray("translated");
    QTest::newRow("sampling profiler, deep") << ""
                                             << "profiled" << deep << QByteArray("translated");
    QTest::newRow("64 KiB handler without an alternate stack")
        << ""
        << "signal-room" << deep << QByteArray("translated");
}

void TestDeepInput::inProcessesOfTheirOwn()
{
    QFETCH(QString, limits);
    QFETCH(QString, mode);
    QFETCH(int, levels);
    QFETCH(QByteArray, outcome);
#if defined(Q_OS_WIN)
    if (!limits.isEmpty())
        QSKIP("the limits are set with a POSIX shell's ulimit, which Windows lacks");
    if (mode == "no-memory-when-deep")
        QSKIP("the probe makes allocations fail through glibc's allocator, which Windows lacks");
    if (mode == "profiled" || mode == "signal-room")
        QSKIP("the probe's profiler is built on glibc's backtrace and SIGPROF");
#endif
    int status = -1;
    QCOMPARE(runProbe(limits, mode, levels, &status), outcome);
    QCOMPARE(status, 0);
}

// exit() runs the static destructors while the other thread still translates: nothing of the
// translator may be among them, or wait for that thread.
void TestDeepInput::exitWhileAnotherThreadIsDeep()
{
    for (int run = 0; run < 20; ++run) {
        int status = -1;
        QCOMPARE(runProbe("", "exit-while-deep", deep, &status), QByteArray("exited"));
        QCOMPARE(status, 0);
    }
}

void TestDeepInput::forkedChild()
{
#if defined(Q_OS_UNIX)
    QCOMPARE(translateInfix(nestedInput(parentheses, deep)), nestedOutput(parentheses, deep));
    const QString input = nestedInput(calls, deep);
    const QString expected = nestedOutput(calls, deep);
    std::fflush(nullptr);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0)
        _exit(translateInfix(input) == expected ? 0 : 1);
    int status = 0;
    QElapsedTimer waited;
    waited.start();
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && waited.elapsed() < 120000)
        QThread::msleep(10);
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        QFAIL("the forked child hung");
    }
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
#else
    QSKIP("fork is POSIX");
#endif
}

void TestDeepInput::coroutine()
{
#if defined(Q_OS_UNIX)
    QString postfix;
    Coroutine::run(stackScale * 128 * 1024,
                   [&] { postfix = translateInfix(nestedInput(calls, deep)); });
    QVERIFY(postfix == nestedOutput(calls, deep));
#else
    QSKIP("the coroutine here is built on ucontext");
#endif
}

// The stack segments of a translation are gone when it returns, but for those the thread keeps;
// with the working memory it keeps, that is all that stays.
void TestDeepInput::nothingStaysResident()
{
#if defined(Q_OS_LINUX)
    if (VANTREL_TEST_SANITIZED)
        QSKIP("AddressSanitizer keeps freed memory in quarantine");
    const QString input = nestedInput(calls, deep);
    const QString expected = nestedOutput(calls, deep);
#if defined(__GLIBC__)
    // What the heap holds freed before the translation is not counted against it either.
    malloc_trim(0);
#endif
    const long before = residentKiB();
    QVERIFY(translateInfix(input) == expected);
#if defined(__GLIBC__)
    // The heap may keep what the memo and the output freed; only the stacks are in question.
    malloc_trim(0);
#endif
    const long after = residentKiB();
    QVERIFY(before > 0);
    // A million levels take over 500 MB of stack while they are translated. What the thread
    // keeps stays, with room for the heap's own bookkeeping.
    const long keptKiB = long(vantrel::internal::StackRoom::keptPerThread +
                              vantrel::internal::WorkingMemory::keptPerThread) /
                         1024;
    QVERIFY2(after - before < keptKiB + 2048,
             qPrintable(QString("%1 KiB before, %2 KiB after").arg(before).arg(after)));
#else
    QSKIP("resident memory is read from /proc");
#endif
}

// Translations on many threads at once share nothing, on the caller's stack or on fresh ones.
void TestDeepInput::manyThreadsAtOnce()
{
    const int depth = VANTREL_TEST_SANITIZED ? 2000 : 20000;
    const QStringList inputs = {nestedInput(calls, depth),       "a+b*c",
                                nestedInput(parentheses, depth), "if(x<1)then(2)else(3)",
                                nestedInput(calls, depth / 3),   "1+"};
    QStringList expected;
    for (const QString &input : inputs)
        expected << translateInfix(input);
    QCOMPARE(expected[0], nestedOutput(calls, depth));

    const int threads = 64;
    std::vector<QStringList> results(threads);
    std::vector<std::thread> running;
    std::atomic<bool> go{false};
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            while (!go)
                std::this_thread::yield();
            for (int round = 0; round < 3; ++round) {
                for (int i = 0; i < int(inputs.size()); ++i)
                    results[t] << translateInfix(inputs[(i + t) % inputs.size()]);
            }
        });
    }
    go = true;
    for (std::thread &thread : running)
        thread.join();
    for (int t = 0; t < threads; ++t) {
        for (int k = 0; k < int(results[t].size()); ++k) {
            const int i = (k % int(inputs.size()) + t) % int(inputs.size());
            QVERIFY2(results[t][k] == expected[i],
                     qPrintable(QString("thread %1, input %2").arg(t).arg(i)));
        }
    }
}

// gdb stopped by a signal deep on a fresh stack: the outermost frames of its backtrace are
// main's and below.
void TestDeepInput::debuggerTracesToMain()
{
#if defined(Q_OS_LINUX)
    if (VANTREL_TEST_SANITIZED)
        QSKIP("the probe raises the signal from an allocator of its own, which the sanitizers "
              "replace");
    if (!vantrel::internal::stacksegment::unwindsAcross)
        QSKIP("the portable switch ends traces at a segment's first frame");
    const QString gdb = QStandardPaths::findExecutable("gdb");
    if (gdb.isEmpty())
        QSKIP("gdb is not installed (./dev.sh test installs it)");
    QProcess process;
    process.start(gdb, {"-nx", "-batch", "-iex", "set debuginfod enabled off", "-ex", "run", "-ex",
                        "bt -3", "--args", probe(), "signal-when-deep", "3000"});
    QVERIFY(process.waitForFinished(120000));
    const QByteArray out = process.readAllStandardOutput();
    QVERIFY2(out.contains("received signal SIGUSR1"), out.right(2000).constData());
    const QByteArray outermost = out.mid(out.lastIndexOf("received signal SIGUSR1"));
    // Thousands of levels: the deepest frames are far from main's.
    QVERIFY2(QRegularExpression("\\n#[0-9]{4,} .* in main \\(")
                 .match(QString::fromUtf8(outermost))
                 .hasMatch(),
             outermost.right(2000).constData());
#else
    QSKIP("the probe stops itself with SIGUSR1 through glibc's allocator");
#endif
}

// Each tool follows the translation onto its fresh stacks and back, and finds nothing: memcheck
// with the stacks registered, DRD (which aborts at the thread's end after a registered stack)
// without.
void TestDeepInput::valgrindFindsNoError_data()
{
    QTest::addColumn<QString>("tool");
    QTest::newRow("memcheck") << "memcheck";
    QTest::newRow("drd") << "drd";
}

void TestDeepInput::valgrindFindsNoError()
{
#if defined(Q_OS_LINUX)
    QFETCH(QString, tool);
    if (VANTREL_TEST_SANITIZED)
        QSKIP("valgrind cannot run a program built with AddressSanitizer");
    const QString valgrind = QStandardPaths::findExecutable("valgrind");
    if (valgrind.isEmpty())
        QSKIP("valgrind is not installed (./dev.sh test installs it)");
    QProcess process;
    process.start(valgrind, {"--tool=" + tool, "--error-exitcode=99", "--quiet", probe(),
                             "translate", "3000"});
    QVERIFY(process.waitForFinished(300000));
    const QByteArray errors = process.readAllStandardError();
    QCOMPARE(process.readAllStandardOutput().trimmed(), QByteArray("translated"));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             errors.left(4000).constData());
#else
    QSKIP("valgrind runs on Linux here");
#endif
}

QTEST_GUILESS_MAIN(TestDeepInput)
#include "tst_deepinput.moc"
