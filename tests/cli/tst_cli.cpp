// Runs the vantrel-translate filter as a separate process and compares its bytes and exit code.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

const QString filterPath = QStringLiteral(VANTREL_TRANSLATE_PATH);

// How long a run may take before it counts as hanging; only a broken filter comes near it.
const int hangTimeout = 300000;

struct Run
{
    QByteArray out;
    QByteArray err;
    int exitCode = -1;
};

// Runs the filter in the given folder, with the input bytes, or the named file, as standard input.
Run runFilter(const QStringList &arguments, const QByteArray &input, const QString &folder,
              const QString &inputFile = QString())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    if (!inputFile.isEmpty())
        process.setStandardInputFile(inputFile);
    process.start(filterPath, arguments);
    Run run;
    if (!process.waitForStarted()) {
        run.err = "could not start " VANTREL_TRANSLATE_PATH;
        return run;
    }
    if (inputFile.isEmpty()) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(hangTimeout) || process.exitStatus() != QProcess::NormalExit) {
        run.err = "the filter did not finish normally";
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    run.exitCode = process.exitCode();
    return run;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void help();
    void version();
    void translations_data();
    void translations();
    void diagnostics_data();
    void diagnostics();
    void nestedTooDeeply();
    void deepInputOnSmallStack();
    void usageErrors_data();
    void usageErrors();
    void unreadableInput_data();
    void unreadableInput();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void coprocessGetsEachAnswerAtOnce_data();
    void coprocessGetsEachAnswerAtOnce();
    void messagesFollowTheirAnswersInOneStream();
    void endlessInputPipelineEnds();
    void closedPipeIsTrouble();
    void longLineStreamStaysSmall();

private:
    void compareRun(const QString &inputFile = QString());

    QTemporaryDir m_files;
    QByteArray m_usage;
};

void TestCli::initTestCase()
{
    QVERIFY(m_files.isValid());
    const QDir dir(m_files.path());
    QVERIFY(writeFile(dir.filePath("one.txt"), "1+2\n"));
    QVERIFY(writeFile(dir.filePath("refused.txt"), "a+\n(b\n"));
    QVERIFY(writeFile(dir.filePath("bom.txt"), "\xef\xbb\xbfx*2\n"));
    QVERIFY(writeFile(dir.filePath("no newline.txt"), "2(3)"));
    QVERIFY(writeFile(dir.filePath("cr.txt"), "1\r"));
    QVERIFY(writeFile(dir.filePath("lf.txt"), "\n2\n"));
    QVERIFY(writeFile(dir.filePath("unreadable.txt"), "1\n"));
    QVERIFY(QFile::setPermissions(dir.filePath("unreadable.txt"), QFileDevice::Permissions()));
    QVERIFY(dir.mkdir("folder"));

    const Run help = runFilter({"--help"}, {}, m_files.path());
    QCOMPARE(help.exitCode, 0);
    m_usage = help.out;
}

void TestCli::help()
{
    QVERIFY(m_usage.startsWith(
        "Usage: vantrel-translate [--lines] [-f FILE | --file FILE]... [--] [TEXT]\n"));
    for (const char *option : {"--lines", "-f, --file FILE", "-h, --help", "--version",
                               "vantrel-translate -- -x\n", "SOURCE:LINE:COLUMN: MESSAGE"})
        QVERIFY2(m_usage.contains(option), option);
    QVERIFY(m_usage.endsWith('\n'));
    for (const char *arguments : {"-h", "--lines --help", "-f x --help"}) {
        const Run run = runFilter(QString::fromLatin1(arguments).split(' '), {}, m_files.path());
        QCOMPARE(run.out, m_usage);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
    }
}

void TestCli::version()
{
    const Run run = runFilter({"--version"}, {}, m_files.path());
    QCOMPARE(run.out, QByteArray("vantrel-translate " VANTREL_VERSION "\n"));
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.exitCode, 0);
}

// All the tables have the same columns and are checked the same way.
void TestCli::compareRun(const QString &inputFile)
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expectedOut);
    QFETCH(QByteArray, expectedErr);
    QFETCH(int, expectedExit);

    const Run run = runFilter(arguments, input, m_files.path(), inputFile);
    QCOMPARE(run.err, expectedErr);
    QCOMPARE(run.out, expectedOut);
    QCOMPARE(run.exitCode, expectedExit);
}

static void addRunColumns()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expectedOut");
    QTest::addColumn<QByteArray>("expectedErr");
    QTest::addColumn<int>("expectedExit");
}

void TestCli::translations_data()
{
    addRunColumns();
    const auto row = [](const char *name, const QStringList &arguments, const QByteArray &input,
                        const QByteArray &out) {
        QTest::newRow(name) << arguments << input << out << QByteArray() << 0;
    };

    row("argument", {"1+2"}, {}, " 1 2 +\n");
    row("argument keeps leading and double spaces", {"int(x)+floor(y)"}, {},
        "  %x int  %y floor +\n");
    row("argument leaves standard input unread", {"2**3"}, "a;b\n", " 2 3 **\n");
    row("empty argument", {""}, {}, " \n");
    row("argument after --", {"--", "-x"}, {}, " 0 %x -\n");
    row("argument with no-break spaces", {QString::fromUtf8("1\xc2\xa0+\xc2\xa0 2")}, {},
        " 1 2 +\n");
    row("argument with a paragraph separator", {QString::fromUtf8("1+\xe2\x80\xa9 2")}, {},
        " 1 2 +\n");

    row("standard input with line breaks is one input", {}, "3 + 4\n* 5\r\n", " 3 4 5 * +\n");
    row("empty standard input", {}, {}, " \n");
    row("byte-order mark at the start of standard input", {}, "\xef\xbb\xbf-1", " 0 1 -\n");
    row("only a byte-order mark", {}, "\xef\xbb\xbf", " \n");
    row("standard input with box line breaks", {}, "1\r+\xe2\x80\xa8 2\xef\xb7\x90*3",
        " 1 2 3 * +\n");

    row("lines", {"--lines"}, "1+2\nsqrt(2)\r\n\n2*x", " 1 2 +\n  2 sqrt\n \n 2 %x *\n");
    row("lines of empty standard input", {"--lines"}, {}, {});
    row("lines end where the box starts a new line", {"--lines"},
        "1\r2\r\n3\xe2\x80\xa8"
        "4\xe2\x80\xa9"
        "5\xef\xb7\x90"
        "6\xef\xb7\x91"
        "7\n\r8",
        " 1\n 2\n 3\n 4\n 5\n 6\n 7\n \n 8\n");
    row("lines with no-break spaces", {"--lines"},
        "a\xc2\xa0+\xc2\xa0"
        "b\n",
        " %a %b +\n");
    row("lines drop a byte-order mark only at the start", {"--lines"},
        "\xef\xbb\xbf"
        "1\n2\n",
        " 1\n 2\n");
    row("lines of a line longer than the read buffer", {"--lines"},
        "1\n" + QByteArray("1+").repeated(50000) + "1\n3",
        " 1\n 1" + QByteArray(" 1 +").repeated(50000) + "\n 3\n");

    row("files", {"-f", "one.txt", "--file", "bom.txt"}, {}, " 1 2 +\n %x 2 *\n");
    row("file options written together with their names", {"-fone.txt", "--file=bom.txt"}, {},
        " 1 2 +\n %x 2 *\n");
    row("files and standard input", {"-f", "one.txt", "-f", "-", "-f", "one.txt"}, "x*\ny",
        " 1 2 +\n %x %y *\n 1 2 +\n");
    row("standard input twice goes on where it stopped", {"-f", "-", "-f", "-"}, "1", " 1\n \n");
    row("lines of files", {"--lines", "-f", "bom.txt", "-f", "-", "-f", "one.txt"}, "a\nb",
        " %x 2 *\n %a\n %b\n 1 2 +\n");
    row("a carriage return ending one file and a line feed starting the next",
        {"--lines", "-f", "cr.txt", "-f", "lf.txt"}, {}, " 1\n \n 2\n");
}

void TestCli::translations()
{
    compareRun();
}

void TestCli::diagnostics_data()
{
    addRunColumns();
    const auto row = [](const char *name, const QStringList &arguments, const QByteArray &input,
                        const QByteArray &out, const QByteArray &err) {
        QTest::newRow(name) << arguments << input << out << "vantrel-translate: " + err + '\n' << 1;
    };
    const QByteArray end = "cannot translate: unexpected end of input";
    const QByteArray lineEnd = "cannot translate: unexpected end of line";

    row("argument", {"2(3)"}, {}, "\n", "<text>:1:2: cannot translate");
    row("argument stopping at the end", {"(1+2"}, {}, "\n", "<text>:1:5: " + end);
    row("argument stopping at the end before spaces", {"1+ \t "}, {}, "\n", "<text>:1:3: " + end);
    row("argument with a non-ASCII character", {QString::fromUtf8("ab+\xc3\xa9")}, {}, "\n",
        "<text>:1:4: cannot translate");
    // QString::fromUtf8 would drop the mark itself.
    row("argument keeps a byte-order mark", {QChar(0xFEFF) + QStringLiteral("1")}, {}, "\n",
        "<text>:1:1: cannot translate");
    row("argument on two lines", {"1+\n2)"}, {}, "\n", "<text>:2:2: cannot translate");

    row("standard input", {}, "1 +\n2 ) * 3\n", "\n", "<stdin>:2:3: cannot translate");
    row("standard input stopping at the end", {}, "(1+2\n\n", "\n", "<stdin>:1:5: " + end);
    row("standard input counting after a byte-order mark", {}, "\xef\xbb\xbf(1", "\n",
        "<stdin>:1:3: " + end);
    row("standard input counting lines at a lone carriage return", {}, "1+\r2)", "\n",
        "<stdin>:2:2: cannot translate");
    row("standard input with a NUL byte", {}, QByteArray("1\0", 2), "\n",
        "<stdin>:1:2: cannot translate");

    row("invalid byte", {},
        "1+\xff"
        "2",
        "\n", "<stdin>:1:3: invalid UTF-8");
    row("invalid byte after the place where the translation stops", {}, "2(3)\xff", "\n",
        "<stdin>:1:5: invalid UTF-8");
    row("invalid byte counted after a character outside the BMP", {}, "x\n\xf0\x9d\x91\xa5\xff",
        "\n", "<stdin>:2:2: invalid UTF-8");
    row("lone continuation byte", {}, "1\x80", "\n", "<stdin>:1:2: invalid UTF-8");
    row("overlong form", {}, "1+\xc0\xb1", "\n", "<stdin>:1:3: invalid UTF-8");
    row("encoded surrogate", {}, "1\xed\xa0\x80", "\n", "<stdin>:1:2: invalid UTF-8");
    row("beyond U+10FFFF", {}, "\xf4\x90\x80\x80", "\n", "<stdin>:1:1: invalid UTF-8");
    row("sequence cut off by the end", {}, "1+\xe2\x82", "\n", "<stdin>:1:3: invalid UTF-8");

    row("lines", {"--lines"}, "1+2\n2(3)\n(1+\n", " 1 2 +\n\n\n",
        "<stdin>:2:2: cannot translate\nvantrel-translate: <stdin>:3:4: " + lineEnd);
    row("lines counted at the box's line ends", {"--lines"}, "1\r2\r\n3\xe2\x80\xa8(4",
        " 1\n 2\n 3\n\n", "<stdin>:4:3: " + lineEnd);
    row("lines with a byte-order mark not at the start", {"--lines"},
        "1\n\xef\xbb\xbf"
        "2\n",
        " 1\n\n", "<stdin>:2:1: cannot translate");
    row("lines with an invalid byte", {"--lines"}, "x\n\xc3\xa9\xff\nz\n", " %x\n\n %z\n",
        "<stdin>:2:2: invalid UTF-8");

    row("file", {"-f", "refused.txt"}, {}, "\n", "refused.txt:2:3: " + end);
    row("file named -", {"-f", "-"}, "2(3)", "\n", "<stdin>:1:2: cannot translate");
    row("lines of files",
        {"--lines", "-f", "one.txt", "--file", "refused.txt", "-f", "no newline.txt"}, {},
        " 1 2 +\n\n\n\n",
        "refused.txt:1:3: " + lineEnd + "\nvantrel-translate: refused.txt:2:3: " + lineEnd +
            "\nvantrel-translate: no newline.txt:1:2: cannot translate");
}

void TestCli::diagnostics()
{
    compareRun();
}

// An input nested beyond what the translator can take is refused as a whole. Where exactly it
// stops depends on the translator's limit and on the stack it starts with, so only the form of
// the message is fixed here.
void TestCli::nestedTooDeeply()
{
    const int levels = 4000000; // beyond the limit, whether it counts levels or stack bytes
    const QByteArray input = "x=1;\n" + QByteArray(levels, '(') + '1' + QByteArray(levels, ')');
    const Run run = runFilter({}, input, m_files.path());
    QCOMPARE(run.out, QByteArray("\n"));
    QCOMPARE(run.exitCode, 1);
    const QRegularExpression form(
        QStringLiteral("^vantrel-translate: <stdin>:2:([0-9]+): nested too deeply\n$"));
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(run.err));
    QVERIFY2(match.hasMatch(), run.err.left(200).constData());
    const qint64 column = match.captured(1).toLongLong();
    QVERIFY2(column > 1 && column <= levels, qPrintable(match.captured(1)));
}

// The filter translates deep input whatever stack the system gives it, as with "ulimit -s 128".
void TestCli::deepInputOnSmallStack()
{
#if defined(__SANITIZE_ADDRESS__)
    const int levels = 100000; // each level's frames are several times larger
#else
    const int levels = 1000000;
#endif
    QProcess shell;
    shell.start(QStringLiteral("sh"), {"-c", "ulimit -s 128 && exec \"$0\" --lines", filterPath});
    QVERIFY(shell.waitForStarted());
    shell.write(QByteArray(levels, '(') + "1" + QByteArray(levels, ')') + "\n" +
                QByteArray("-(").repeated(levels) + "x" + QByteArray(levels, ')') + "\n");
    shell.closeWriteChannel();
    QVERIFY(shell.waitForFinished(hangTimeout));
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QCOMPARE(shell.exitCode(), 0);
    const QByteArray negated =
        " " + QByteArray("0 ").repeated(levels) + "%x" + QByteArray(" -").repeated(levels) + "\n";
    QVERIFY(shell.readAllStandardOutput() == " 1\n" + negated);
}

void TestCli::usageErrors_data()
{
    addRunColumns();
    const auto row = [](const char *name, const QStringList &arguments, const QByteArray &err) {
        QTest::newRow(name) << arguments << QByteArray("1\n") << QByteArray()
                            << "vantrel-translate: " + err + "\nTry 'vantrel-translate --help'.\n"
                            << 2;
    };
    const QByteArray hint = "; to translate it, write: vantrel-translate -- ";

    row("unknown option that is an expression", {"-x"}, "unknown option '-x'" + hint + "-x");
    row("unknown option that is an expression needing quotes", {"-(1+2)*3"},
        "unknown option '-(1+2)*3'" + hint + "'-(1+2)*3'");
    row("unknown long option", {"1", "--line"}, "unknown option '--line'");
    row("lone dash", {"-"}, "unknown option '-'");
    row("two texts", {"1", "2"},
        "more than one TEXT given (quote an expression that contains spaces)");
    row("text with lines", {"--lines", "1"}, "TEXT cannot be given together with --lines");
    row("text with a file", {"-f", "one.txt", "1"}, "TEXT cannot be given together with --file");
    row("file option without a name", {"--lines", "-f"}, "option '-f' needs a FILE");
    row("long file option without a name", {"--file"}, "option '--file' needs a FILE");
}

void TestCli::usageErrors()
{
    compareRun();
}

void TestCli::unreadableInput_data()
{
    addRunColumns();
    QTest::addColumn<QString>("inputFile");
    const auto row = [](const char *name, const QStringList &arguments, const QByteArray &out,
                        const QByteArray &err, const QString &inputFile = QString()) {
        QTest::newRow(name) << arguments << QByteArray() << out << err << 2 << inputFile;
    };

    row("standard input is a folder", {}, {},
        "vantrel-translate: cannot read <stdin>: Is a directory\n", QStringLiteral("/"));
    row("lines of standard input that is a folder", {"--lines"}, {},
        "vantrel-translate: cannot read <stdin>: Is a directory\n", QStringLiteral("/"));
    row("file is a folder", {"-f", "folder"}, {},
        "vantrel-translate: cannot read folder: Is a directory\n");
    row("missing file", {"-f", "missing.txt"}, {},
        "vantrel-translate: cannot open missing.txt: No such file or directory\n");
    row("file without read permission", {"-f", "unreadable.txt"}, {},
        "vantrel-translate: cannot open unreadable.txt: Permission denied\n");
    row("read error", {"--lines", "-f", "/proc/self/mem"}, {},
        "vantrel-translate: cannot read /proc/self/mem: Input/output error\n");
    row("earlier answers stay and later files are read",
        {"-f", "one.txt", "-f", "missing.txt", "-f", "bom.txt"}, " 1 2 +\n %x 2 *\n",
        "vantrel-translate: cannot open missing.txt: No such file or directory\n");
    row("lines before a folder stay", {"--lines", "-f", "one.txt", "-f", "folder"}, " 1 2 +\n",
        "vantrel-translate: cannot read folder: Is a directory\n");
    row("trouble outweighs a refused input", {"-f", "refused.txt", "-f", "missing.txt"}, "\n",
        "vantrel-translate: refused.txt:2:3: cannot translate: unexpected end of input\n"
        "vantrel-translate: cannot open missing.txt: No such file or directory\n");
}

void TestCli::unreadableInput()
{
    QFETCH(QStringList, arguments);
    if (arguments.contains("unreadable.txt") &&
        QFile(QDir(m_files.path()).filePath("unreadable.txt")).open(QIODevice::ReadOnly))
        QSKIP("this user may read a file without read permission (root)");
    if (arguments.contains("/proc/self/mem") && !QFile::exists("/proc/self/mem"))
        QSKIP("this system has no /proc/self/mem");
    QFETCH(QString, inputFile);
    compareRun(inputFile);
}

void TestCli::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("argument") << QStringList{"1+2"} << QByteArray();
    QTest::newRow("refused argument") << QStringList{"1+"} << QByteArray();
    QTest::newRow("standard input") << QStringList() << QByteArray("1+2");
    QTest::newRow("lines") << QStringList{"--lines"} << QByteArray("1\n2\n");
    QTest::newRow("file") << QStringList{"-f", "one.txt"} << QByteArray();
    QTest::newRow("help") << QStringList{"--help"} << QByteArray();
    QTest::newRow("version") << QStringList{"--version"} << QByteArray();
}

// /dev/full accepts nothing, like a full disk.
void TestCli::outputThatCannotBeWritten()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("this system has no /dev/full");
    QProcess process;
    process.setWorkingDirectory(m_files.path());
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(filterPath, arguments);
    process.write(input);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(hangTimeout));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(process.readAllStandardError().endsWith(
        "vantrel-translate: cannot write the output: No space left on device\n"));
    QCOMPARE(process.exitCode(), 2);
}

void TestCli::coprocessGetsEachAnswerAtOnce_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("sent");
    QTest::addColumn<QByteArrayList>("answers");
    QTest::addColumn<int>("expectedExit");

    QTest::newRow("line feeds") << QStringList{"--lines"}
                                << QByteArrayList{"1+2\n", "sqrt(x)\n", "2(3)\n", "a;b\n"}
                                << QByteArrayList{" 1 2 +\n", "  %x sqrt\n", "\n", "\n"} << 1;
    // A carriage return ends a line at once; a line feed right after it ends nothing more.
    QTest::newRow("carriage returns and separators")
        << QStringList{"--lines"}
        << QByteArrayList{"1\r", "\n2\r\n", "3\xe2\x80\xa8", "4\xe2\x80\xa9", "5\n"}
        << QByteArrayList{" 1\n", " 2\n", " 3\n", " 4\n", " 5\n"} << 0;
    QTest::newRow("a line in pieces")
        << QStringList{"--lines"}
        << QByteArrayList{"\xef",
                          "\xbb\xbf"
                          "1+",
                          "2",
                          "\n",
                          "4\xe2\x80",
                          "\xa8"
                          "3\n"}
        << QByteArrayList{"", "", "", " 1 2 +\n", "", " 4\n 3\n"} << 0;
    QTest::newRow("lines of a file and of standard input")
        << QStringList{"--lines", "-f", "one.txt", "-f", "-"} << QByteArrayList{"x\n", "y\n"}
        << QByteArrayList{" 1 2 +\n %x\n", " %y\n"} << 0;
}

// A program that talks to the filter over pipes sends one line and waits for its answer before
// it sends the next, with its end of standard input still open.
void TestCli::coprocessGetsEachAnswerAtOnce()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArrayList, sent);
    QFETCH(QByteArrayList, answers);
    QFETCH(int, expectedExit);

    QProcess process;
    process.setWorkingDirectory(m_files.path());
    process.start(filterPath, arguments);
    QVERIFY(process.waitForStarted());
    QByteArray received;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        process.write(sent[i]);
        QVERIFY(process.waitForBytesWritten(hangTimeout));
        const QByteArray expected = received + answers[i];
        while (received.size() < expected.size()) {
            QVERIFY2(process.waitForReadyRead(hangTimeout),
                     "no answer while the input is still open to: " + sent[i]);
            received += process.readAllStandardOutput();
        }
        QCOMPARE(received, expected);
        QCOMPARE(process.state(), QProcess::Running);
    }
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(hangTimeout));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(received + process.readAllStandardOutput(), answers.join());
    QCOMPARE(process.exitCode(), expectedExit);
}

// Where standard output and standard error are the same pipe or terminal, as with "2>&1", each
// message comes right after the empty line of its input.
void TestCli::messagesFollowTheirAnswersInOneStream()
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(filterPath, {"--lines"});
    process.write("1\n2(3)\n4\n(5\n6\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(hangTimeout));
    QCOMPARE(process.readAll(), QByteArray(" 1\n"
                                           "\n"
                                           "vantrel-translate: <stdin>:2:2: cannot translate\n"
                                           " 4\n"
                                           "\n"
                                           "vantrel-translate: <stdin>:4:3: cannot translate: "
                                           "unexpected end of line\n"
                                           " 6\n"));
    QCOMPARE(process.exitCode(), 1);
}

// With the old filter this pipeline never ended and grew without bound, so the filter runs with
// a limit on its memory (ASan needs its large address space, and brings a limit of its own) and
// a time limit far beyond what a working filter needs.
static QByteArray runPipeline(const QByteArray &script)
{
    QProcess shell;
    const QByteArray limit =
#if defined(__SANITIZE_ADDRESS__)
        "export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=1024; ";
#else
        "ulimit -v 1048576; ";
#endif
    shell.start(QStringLiteral("bash"),
                {"-c", QString::fromLatin1(limit + script), "bash", filterPath});
    if (!shell.waitForFinished(3 * hangTimeout))
        return "the pipeline did not end";
    return shell.readAllStandardOutput() + shell.readAllStandardError();
}

void TestCli::endlessInputPipelineEnds()
{
    // head leaves after one line; the filter must have written it before the input ended, and
    // then ends at the closed pipe (SIGPIPE, status 141), not at the time limit (status 124).
    const QByteArray result =
        runPipeline("yes 1+2 | (timeout 60 \"$1\" --lines; echo \"filter $?\" >&2) | head -1");
    QCOMPARE(result, QByteArray(" 1 2 +\nfilter 141\n"));
}

// Where the filter ignores SIGPIPE, as a child of some programs does, the closed pipe is an
// output that cannot be written.
void TestCli::closedPipeIsTrouble()
{
    const QByteArray result = runPipeline("yes 1+2 | (trap '' PIPE; timeout 60 \"$1\" --lines; "
                                          "echo \"filter $?\" >&2) | head -1");
    QCOMPARE(result, QByteArray(" 1 2 +\nvantrel-translate: cannot write the output: Broken pipe\n"
                                "filter 2\n"));
}

// A long stream of lines takes memory for the longest line only, so its peak stays far below the
// size of the input.
void TestCli::longLineStreamStaysSmall()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's shadow memory and quarantine make the peak meaningless");
#elif !defined(Q_OS_LINUX)
    QSKIP("the peak of a child's memory is read with wait4, which this system lacks");
#else
    const qsizetype inputSize = 40 * 1024 * 1024;
    const QString inputPath = QDir(m_files.path()).filePath("long-stream.txt");
    {
        QFile input(inputPath);
        QVERIFY(input.open(QIODevice::WriteOnly));
        const QByteArray lines = "x1+x2*(x3-x4)/x5^2+sqrt(x6)-if(a<b)then(min(a,b))else(-c)\n"
                                 "1+2\n"
                                 "2(3)\n" +
                                 QByteArray("1+").repeated(50000) + "1\n";
        while (input.size() < inputSize)
            QVERIFY(input.write(lines) == lines.size());
    }

    // The peak is measured by a fresh copy of this program, which starts the filter and reports
    // what wait4 says. Linux counts the memory of the process a child was started from in the
    // child's peak, so this process, grown by the tests before, cannot start it itself.
    QProcess measurer;
    measurer.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--peak-of-lines"), filterPath, inputPath});
    QVERIFY(measurer.waitForFinished(hangTimeout));
    const QList<QByteArray> report = measurer.readAllStandardOutput().trimmed().split(' ');
    QCOMPARE(report.size(), 2);
    QCOMPARE(report[0], QByteArray("1")); // "2(3)" is refused
    const long peakKiB = report[1].toLong();
    qInfo("peak resident memory for %lld MiB of lines: %ld KiB", qlonglong(inputSize >> 20),
          peakKiB);
    QVERIFY2(peakKiB < inputSize / 1024, qPrintable(QStringLiteral("peak %1 KiB").arg(peakKiB)));
#endif
}

#ifdef Q_OS_LINUX
// Runs "PROGRAM --lines < INPUT" with its output thrown away, and prints its exit status and
// peak resident memory in KiB.
static int reportPeakOfLines(const char *program, const char *input)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(input, O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
            _exit(127);
        execl(program, program, "--lines", static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
        return 1;
    std::printf("%d %ld\n", WEXITSTATUS(status), usage.ru_maxrss);
    return 0;
}
#endif

int main(int argc, char *argv[])
{
#ifdef Q_OS_LINUX
    if (argc == 4 && qstrcmp(argv[1], "--peak-of-lines") == 0)
        return reportPeakOfLines(argv[2], argv[3]);
#endif
    QCoreApplication app(argc, argv);
    TestCli test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cli.moc"
