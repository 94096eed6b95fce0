// Runs the vantrel-translate filter as a separate process and compares its bytes and exit code.
#include "translateinfix.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

struct Run
{
    QByteArray out;
    QByteArray err;
    int exitCode = -1;
};

Run runFilter(const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(QStringLiteral(VANTREL_TRANSLATE_PATH), arguments);
    Run run;
    if (!process.waitForStarted()) {
        run.err = "could not start " VANTREL_TRANSLATE_PATH;
        return run;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        run.err = "the filter did not finish normally";
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.exitCode = process.exitCode();
    return run;
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void modes_data();
    void modes();
    void refused_data();
    void refused();
    void outputThatCannotBeWrittenFails();

private:
    QByteArray m_usage;
};

void TestCli::initTestCase()
{
    const Run help = runFilter({"--help"}, {});
    QCOMPARE(help.err, QByteArray());
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith("Usage: vantrel-translate [--lines] [--] [TEXT]\n"));
    QVERIFY(help.out.contains("--lines"));
    QVERIFY(help.out.contains("-h, --help"));
    QVERIFY(help.out.contains("vantrel-translate -- -x\n"));
    QVERIFY(help.out.endsWith('\n'));
    m_usage = help.out;
}

void TestCli::modes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expectedOut");
    QTest::addColumn<QByteArray>("expectedErr");
    QTest::addColumn<int>("expectedExit");

    const QByteArray optionHint = "; to translate an expression that begins with \"-\", write: "
                                  "vantrel-translate -- ";

    QTest::newRow("argument") << QStringList{"1+2"} << QByteArray() << QByteArray(" 1 2 +\n")
                              << QByteArray() << 0;
    QTest::newRow("argument keeps leading and double spaces")
        << QStringList{"int(x)+floor(y)"} << QByteArray() << QByteArray("  %x int  %y floor +\n")
        << QByteArray() << 0;
    QTest::newRow("argument with a function")
        << QStringList{"sqrt(2)"} << QByteArray() << QByteArray("  2 sqrt\n") << QByteArray() << 0;
    QTest::newRow("argument leaves standard input unread")
        << QStringList{"2**3"} << QByteArray("a;b\n") << QByteArray(" 2 3 **\n") << QByteArray()
        << 0;
    QTest::newRow("empty argument")
        << QStringList{""} << QByteArray() << QByteArray(" \n") << QByteArray() << 0;
    QTest::newRow("argument after --")
        << QStringList{"--", "-x"} << QByteArray() << QByteArray(" 0 %x -\n") << QByteArray() << 0;
    QTest::newRow("argument refused")
        << QStringList{"2(3)"} << QByteArray() << QByteArray("\n")
        << QByteArray("vantrel-translate: cannot translate: stops at line 1, column 2\n") << 1;
    QTest::newRow("non-ASCII argument refused at its character")
        << QStringList{QString::fromUtf8("ab+\xc3\xa9")} << QByteArray() << QByteArray("\n")
        << QByteArray("vantrel-translate: cannot translate: stops at line 1, column 4\n") << 1;

    QTest::newRow("standard input with line breaks is one input")
        << QStringList() << QByteArray("3 + 4\n* 5\r\n") << QByteArray(" 3 4 5 * +\n")
        << QByteArray() << 0;
    QTest::newRow("empty standard input")
        << QStringList() << QByteArray() << QByteArray(" \n") << QByteArray() << 0;
    QTest::newRow("standard input with non-ASCII text")
        << QStringList() << QByteArray("x\xe2\x82\xac") << QByteArray("\n")
        << QByteArray("vantrel-translate: cannot translate: stops at line 1, column 2\n") << 1;
    QTest::newRow("standard input is not cut at a NUL byte")
        << QStringList() << QByteArray("1\0", 2) << QByteArray("\n")
        << QByteArray("vantrel-translate: cannot translate: stops at line 1, column 2\n") << 1;

    QTest::newRow("lines") << QStringList{"--lines"}
                           << QByteArray("1+2\nsqrt(2)\r\na;b\n\n2*x") // last line has no newline
                           << QByteArray(" 1 2 +\n  2 sqrt\n\n \n 2 %x *\n")
                           << QByteArray("vantrel-translate: line 3: cannot translate: "
                                         "stops at column 2\n")
                           << 1;
    QTest::newRow("lines all translated") << QStringList{"--lines"} << QByteArray("1\n2\n")
                                          << QByteArray(" 1\n 2\n") << QByteArray() << 0;
    QTest::newRow("lines of empty standard input")
        << QStringList{"--lines"} << QByteArray() << QByteArray() << QByteArray() << 0;
    QTest::newRow("lines with non-ASCII text")
        << QStringList{"--lines"} << QByteArray("\xc3\xa9\xc3\xa9\nab+\xe2\x82\xac*2\n")
        << QByteArray("\n\n")
        << QByteArray("vantrel-translate: line 1: cannot translate: stops at column 1\n"
                      "vantrel-translate: line 2: cannot translate: stops at column 4\n")
        << 1;

    QTest::newRow("short help") << QStringList{"-h"} << QByteArray() << m_usage << QByteArray()
                                << 0;
    QTest::newRow("help after another option")
        << QStringList{"--lines", "--help"} << QByteArray() << m_usage << QByteArray() << 0;
    QTest::newRow("unknown option")
        << QStringList{"-x"} << QByteArray() << QByteArray()
        << "vantrel-translate: unknown option \"-x\"" + optionHint + "-x\n" + m_usage << 2;
    QTest::newRow("unknown long option")
        << QStringList{"1", "--line"} << QByteArray() << QByteArray()
        << "vantrel-translate: unknown option \"--line\"" + optionHint + "--line\n" + m_usage << 2;
    QTest::newRow("two texts") << QStringList{"1", "2"} << QByteArray() << QByteArray()
                               << "vantrel-translate: more than one TEXT given (quote an "
                                  "expression that contains spaces)\n" +
                                      m_usage
                               << 2;
    QTest::newRow("text with lines")
        << QStringList{"--lines", "1"} << QByteArray("1\n") << QByteArray()
        << "vantrel-translate: TEXT cannot be given together with --lines\n" + m_usage << 2;
}

// Both tables have the same columns and are checked the same way.
static void compareRunWithRow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expectedOut);
    QFETCH(QByteArray, expectedErr);
    QFETCH(int, expectedExit);

    const Run run = runFilter(arguments, input);
    QCOMPARE(run.err, expectedErr);
    QCOMPARE(run.out, expectedOut);
    QCOMPARE(run.exitCode, expectedExit);
}

void TestCli::modes()
{
    compareRunWithRow();
}

void TestCli::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expectedOut");
    QTest::addColumn<QByteArray>("expectedErr");
    QTest::addColumn<int>("expectedExit"); // 1 for every refused input

    const auto single = [](const char *text, const char *where) {
        QTest::newRow(text) << QStringList{text} << QByteArray() << QByteArray("\n")
                            << "vantrel-translate: cannot translate: stops at " +
                                   QByteArray(where) + '\n'
                            << 1;
    };
    single("a;b", "line 1, column 2");
    single("2(3)", "line 1, column 2");
    single("a_b", "line 1, column 2");
    single("2* *3", "line 1, column 4");
    single("1+", "the end of the input");
    single("(1+2", "the end of the input");
    single("if(a<b)then(1)else(2)+1", "line 1, column 22");

    QTest::newRow("standard input stopping on line 2")
        << QStringList() << QByteArray("1 +\n2 ) * 3\n") << QByteArray("\n")
        << QByteArray("vantrel-translate: cannot translate: stops at line 2, column 3\n") << 1;
    QTest::newRow("lines stopping at the end of a line")
        << QStringList{"--lines"} << QByteArray("1+2\r\n(1+\r\n") << QByteArray(" 1 2 +\n\n")
        << QByteArray("vantrel-translate: line 2: cannot translate: stops at the end of the line\n")
        << 1;

    // Where a too deep input stops depends on the translator's nesting limit, so the expected
    // column is taken from the translator itself; the filter only has to report it.
    const QByteArray deep = QByteArray(5000, '(') + '1' + QByteArray(5000, ')');
    const QByteArray deepColumn =
        QByteArray::number(translateInfixDetailed(QString::fromLatin1(deep)).stopColumn);
    QTest::newRow("standard input nested too deeply on line 2")
        << QStringList() << "x=1;\n" + deep << QByteArray("\n")
        << "vantrel-translate: cannot translate: nested too deeply at line 2, column " +
               deepColumn + '\n'
        << 1;
    QTest::newRow("lines nested too deeply")
        << QStringList{"--lines"} << "1\n" + deep + '\n'
        << QByteArray(" 1\n\n")
        << "vantrel-translate: line 2: cannot translate: nested too deeply at column " +
               deepColumn + '\n'
        << 1;
}

void TestCli::refused()
{
    compareRunWithRow();
}

// /dev/full accepts nothing, like a full disk.
void TestCli::outputThatCannotBeWrittenFails()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("this system has no /dev/full");
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(VANTREL_TRANSLATE_PATH), {QStringLiteral("1+2")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.readAllStandardError(),
             QByteArray("vantrel-translate: cannot write the output\n"));
    QCOMPARE(process.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
