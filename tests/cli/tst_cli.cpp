// Runs the vantrel-translate filter as a separate process and compares its bytes and exit code.
#include "reasoncases.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>

using namespace vantrel::testsupport;

namespace {

// The bytes of a string literal that may hold NUL bytes, without the terminating one.
template <int size> QByteArray bytes(const char (&text)[size])
{
    // The array reference lets the compiler deduce the literal's full length, so NUL bytes inside
    // it count and one byte is dropped for the terminator. bytes("1\0") is an array of three and
    // gives two bytes; a QByteArray built from the bare pointer would end before the first NUL.
    return QByteArray(text, size - 1);
}

// Returns false when the file cannot be opened or takes fewer bytes than given. An existing file
// is truncated. The QFile closes as it goes out of scope, so the filter process started afterwards
// finds the complete contents.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lines that nest parentheses, and signs with parentheses, `levels` deep, and their answers.
const nestings::Nesting &parentheses = nestings::form("parentheses");
const nestings::Nesting &negatedParentheses = nestings::form("negated parentheses");

// One input of two lines. deepAnswers() must list the answers in the same order and with the same
// line ends, since smallStack compares the two texts as a pair.
QByteArray deepLines(int levels)
{
    return QByteArray::fromStdString(parentheses.input(levels) + "\n" +
                                     negatedParentheses.input(levels) + "\n");
}

// Text in UTF-16, with a byte-order mark or without.
QByteArray utf16(const QString &text, bool bigEndian, bool mark)
{
    // Works on UTF-16 code units, not characters, so a character outside the BMP is written as its
    // two surrogates. The mark is put in front as an ordinary unit and therefore takes the chosen
    // byte order by itself: FF FE for little-endian, FE FF for big-endian.
    QByteArray out;
    for (const QChar c : (mark ? QString(QChar(0xFEFF)) : QString()) + text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        // QByteArray{1, high} is the constructor for a size and a fill character: one byte holding
        // `high`, even when that byte is NUL. For '1' (U+0031) the little-endian result is 31 00
        // and the big-endian one 00 31.
        out += bigEndian ? QByteArray{1, high} + low : QByteArray{1, low} + high;
    }
    return out;
}

// The counterpart of deepLines(): the postfix of both nestings for the same number of levels, in
// the same order.
QByteArray deepAnswers(int levels)
{
    return QByteArray::fromStdString(parentheses.output(levels) + "\n" +
                                     negatedParentheses.output(levels) + "\n");
}

} // namespace

// Qt Test runs the private slots in their order of declaration, initTestCase first, and calls a
// test once for each row that the function of the same name ending in _data has made. The tests
// share the folder m_files, which is the filter's working directory in compareRun(), so file names
// in arguments and messages are relative to it. Tests that create more files there give them names
// of their own.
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
    void sourceLines_data();
    void sourceLines();
    void reasons_data();
    void reasons();
    void warnings_data();
    void warnings();
    void explain_data();
    void explain();
    void encodings_data();
    void encodings();
    void systemConventions_data();
    void systemConventions();
    void fileNamesInMessages_data();
    void fileNamesInMessages();
    void filesFromNulSeparatedList_data();
    void filesFromNulSeparatedList();
    void vimFindsTheMessages();
    void nestedTooDeeply();
    void smallStack_data();
    void smallStack();
    void usageErrors_data();
    void usageErrors();
    void unreadableInput_data();
    void unreadableInput();
    void outOfMemory_data();
    void outOfMemory();
    void deepLineWithoutMemory();
    void outputThatCannotBeWritten_data();
    void outputThatCannotBeWritten();
    void nonBlockingStandardStreams_data();
    void nonBlockingStandardStreams();
    void coprocessGetsEachAnswerAtOnce_data();
    void coprocessGetsEachAnswerAtOnce();
    void messagesFollowTheirAnswersInOneStream();
    void endlessInputPipelineEnds();
    void closedPipeIsTrouble();
    void longLineStreamStaysSmall();

private:
    // Runs the filter on the current row and compares the outcome. It fetches the columns of
    // addRunColumns() by name, so it works only in a test whose table has them. `inputFile` is
    // passed on for tests that need a particular file as standard input.
    void compareRun(const QString &inputFile = QString());
    // The full path of a file in the shared folder, for this process, whose own working directory
    // is a different matter. The rows give the filter the bare name instead, which is the form its
    // messages then repeat.
    QString path(const QString &name) const { return QDir(m_files.path()).filePath(name); }

    QTemporaryDir m_files;
    // The help text as the filter printed it once in initTestCase(). help() holds other spellings
    // of the option against it, and on Windows the "/?" row of systemConventions_data() does too.
    QByteArray m_usage;
};

// Creates the files that the tables name. A failed check here makes Qt Test give up the remaining
// tests, which is wanted: without these files their rows would fail for reasons that have nothing
// to do with the filter.
void TestCli::initTestCase()
{
    QVERIFY(m_files.isValid());
    QVERIFY(writeFile(path("one.txt"), "1+2\n"));
    // Both lines are refused, each in its own way: "a+" lacks an operand at 1:3, and "(b" lacks a
    // closing parenthesis at 2:3 with a note at 2:1. Read as one whole input, the line end is
    // white space and only the second mistake is left.
    QVERIFY(writeFile(path("refused.txt"), "a+\n(b\n"));
    QVERIFY(writeFile(path("bom.txt"), "\xef\xbb\xbfx*2\n"));
    // Serves two purposes: its last line has no line feed, yet must be translated, and its name
    // holds a space, which is quoted in some messages and not in others.
    QVERIFY(writeFile(path("no newline.txt"), "2(3)"));
    // Together with lf.txt this splits a carriage return and a line feed over two files, for the
    // row that checks that the pair is not taken for one line end.
    QVERIFY(writeFile(path("cr.txt"), "1\r"));
    QVERIFY(writeFile(path("lf.txt"), "\n2\n"));
    QVERIFY(writeFile(path("a b.txt"), "1+2\n"));
    QVERIFY(writeFile(path("names with -"), bytes("-\0a b.txt\0")));
    // Written while it still has normal permissions; they are removed further down, since the file
    // could not be opened for writing afterwards.
    QVERIFY(writeFile(path("unreadable.txt"), "1\n"));
    QVERIFY(writeFile(path("utf16 le.txt"), utf16("1+2\n", false, false)));
#ifndef Q_OS_WIN
    // Windows file names cannot hold a line feed, nor can a file there be made unreadable by its
    // permission bits (the tests that need these files skip there).
    QVERIFY(writeFile(path("line\nfeed.txt"), "2(3)\n"));
    // The same two names as in filesFromNulSeparatedList_data(), here as a file for --files0-from.
    // The NUL separators are what allows a line feed inside the second name.
    QVERIFY(writeFile(path("names"), bytes("a b.txt\0line\nfeed.txt\0")));
    QVERIFY(QFile::setPermissions(path("unreadable.txt"), QFileDevice::Permissions()));
#endif
    QVERIFY(QDir(m_files.path()).mkdir("folder"));

    // The exit code is checked before the text is kept, so a filter that cannot even print its
    // help stops the whole run here.
    const Run help = runFilter({"--help"});
    QCOMPARE(help.exitCode, 0);
    m_usage = help.out;
}

// Looks for the parts of the help that must be there, without fixing its full wording, and then
// requires other ways of asking for it to print exactly the text from initTestCase().
void TestCli::help()
{
    QVERIFY(m_usage.startsWith("Usage: vantrel-translate [OPTION]... [-f FILE]... [--] [TEXT]\n"));
    for (const char *option :
         {"-f, --file=FILE", "--files0-from=F", "--lines", "-w, --whole", "-z, --null",
          "-h, --help", "--version", "vantrel-translate -- -x\n",
          "SOURCE:LINE:COLUMN: error:", "--no-source", "--color[=WHEN]", "NO_COLOR"})
        QVERIFY2(m_usage.contains(option), option);
    QVERIFY(m_usage.endsWith("The manual page vantrel-translate(1) describes the filter in full, "
                             "and\nvantrel(7) the input language and the reasons an input is "
                             "refused.\n"));
    // Each string is split at spaces into an argument list. "--he" is an unambiguous abbreviation
    // and "-wh" a cluster of short options. With "-f x --help" standard error has to stay empty,
    // so asking for help leaves no room for a message about x.
    for (const char *arguments : {"-h", "--lines --help", "-f x --help", "--he", "-wh"}) {
        const Run run = runFilter(QString::fromLatin1(arguments).split(' '));
        QCOMPARE(run.out, m_usage);
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
    }
}

void TestCli::version()
{
    // "--v" checks that the option may be abbreviated down to one letter. VANTREL_VERSION is
    // joined to the neighbouring literals by the compiler, so it has to be defined as a string
    // literal.
    for (const char *argument : {"--version", "--v"}) {
        const Run run = runFilter({argument});
        QCOMPARE(run.out,
                 QByteArray("vantrel-translate (Vantrel Expression Converter) " VANTREL_VERSION "\n"
                            "Copyright (C) 2026 the Vantrel Expression Converter authors.\n"
                            "License MIT: <https://opensource.org/license/mit>.\n"
                            "This is free software: you are free to change and redistribute it.\n"
                            "There is NO WARRANTY, to the extent permitted by law.\n"));
        QCOMPARE(run.err, QByteArray());
        QCOMPARE(run.exitCode, 0);
    }
}

// All the tables have the same columns and are checked the same way.
void TestCli::compareRun(const QString &inputFile)
{
    // QFETCH finds a column by its name and type in the row that is running; a table that lacks
    // one of these five aborts the test. A new _data function therefore begins with
    // addRunColumns().
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expectedOut);
    QFETCH(QByteArray, expectedErr);
    QFETCH(int, expectedExit);

    const Run run = runFilter(arguments, input, m_files.path(), inputFile);
    // A failed QCOMPARE leaves the function at once. With the messages compared first, a failure
    // report shows what the filter complained about, and not merely that an answer is missing or
    // the exit code differs.
    QCOMPARE(run.err, expectedErr);
    QCOMPARE(run.out, expectedOut);
    QCOMPARE(run.exitCode, expectedExit);
}

// The order of these calls is the order in which a row must stream its values with <<, and the
// names are those that compareRun() fetches. A table may add columns of its own after these five,
// as unreadableInput_data() does.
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
    // Rows made with this helper expect success: nothing on standard error, not even a warning,
    // and exit code 0. Inputs that would draw a warning need --warnings=none in their arguments.
    const auto row = [](const char *name, const QStringList &arguments, const QByteArray &input,
                        const QByteArray &out) {
        QTest::newRow(name) << arguments << input << out << QByteArray() << 0;
    };

    row("argument", {"1+2"}, {}, " 1 2 +\n");
    // A call puts one more space before its argument, so int(x) comes out as "  %x int" with two
    // spaces in front. The spaces are part of the answer, and the filter must not trim them.
    row("argument keeps leading and double spaces", {"int(x)+floor(y)"}, {},
        "  %x int  %y floor +\n");
    // Standard input holds something that could be read as well; had the filter read it, a second
    // answer would follow the first.
    row("argument leaves standard input unread", {"2**3"}, "a;b\n", " 2 3 **\n");
    // An empty input is accepted and answered with a single space before the line end, while a
    // refused input is answered with the bare line end. Whoever reads the answers can tell the two
    // apart without the messages.
    row("empty argument", {""}, {}, " \n");
    row("argument after --", {"--", "-x"}, {}, " 0 %x -\n");
    row("argument with no-break spaces", {QString::fromUtf8("1\xc2\xa0+\xc2\xa0 2")}, {},
        " 1 2 +\n");
    // U+2029 and the line feed would end a line on standard input. Inside an argument they are
    // white space, so the three pieces make one expression, 1+2*3, and one answer.
    row("argument on lines is one input", {QString::fromUtf8("1+\xe2\x80\xa9 2\n*3")}, {},
        " 1 2 3 * +\n");
    row("argument with NUL answers", {"-z", "1+2"}, {}, bytes(" 1 2 +\0"));

    // Lines by default: one answer line per input line.
    row("lines", {}, "1+2\n3+4\n", " 1 2 +\n 3 4 +\n");
    row("lines of names", {}, "a+b\nc+d\n", " %a %b +\n %c %d +\n");
    row("lines with empty ones", {}, "1+2\nsqrt(2)\r\n\n2*x", " 1 2 +\n  2 sqrt\n \n 2 %x *\n");
    row("lines as before with --lines", {"--lines"}, "1+2\nx\n", " 1 2 +\n %x\n");
    row("lines with --lines shortened", {"--li"}, "1+2\nx\n", " 1 2 +\n %x\n");
    row("lines of empty standard input", {}, {}, {});
    // The line ends, in order, are CR, CR LF, U+2028, U+2029, U+FDD0, U+FDD1, LF and again CR. CR
    // LF counts once, but LF followed by CR counts twice, which gives the empty line between 7 and
    // 8. The literals are split because a hexadecimal escape would swallow a digit that follows
    // it.
    row("lines end where the box starts a new line", {},
        "1\r2\r\n3\xe2\x80\xa8"
        "4\xe2\x80\xa9"
        "5\xef\xb7\x90"
        "6\xef\xb7\x91"
        "7\n\r8",
        " 1\n 2\n 3\n 4\n 5\n 6\n 7\n \n 8\n");
    row("lines with no-break spaces", {},
        "a\xc2\xa0+\xc2\xa0"
        "b\n",
        " %a %b +\n");
    row("lines drop a byte-order mark only at the start", {},
        "\xef\xbb\xbf"
        "1\n2\n",
        " 1\n 2\n");
    // The middle line has 50001 ones joined by 50000 plus signs. The operator groups from the
    // left, so the answer is the first 1 followed by " 1 +" 50000 times. The short lines around it
    // show that the long one neither loses nor shifts its neighbours.
    row("lines of a line longer than the read buffer", {},
        "1\n" + QByteArray("1+").repeated(50000) + "1\n3",
        " 1\n 1" + QByteArray(" 1 +").repeated(50000) + "\n 3\n");
    // An input is kept as bytes while it is ASCII and as UTF-16 from its first other character.
    row("lines of ASCII and not", {}, "1+2\na\xc2\xa0+b\n3*4\n\xc2\xa0\n5",
        " 1 2 +\n %a %b +\n 3 4 *\n \n 5\n");
    // 40000 times "1+", then "1", a no-break space and "+1" make 40002 ones and 40001 operators.
    // The first character outside ASCII comes after some 80000 bytes, so what was already
    // collected must survive the change of representation.
    row("lines of a long line of ASCII that ends in another character", {},
        QByteArray("1+").repeated(40000) + "1\xc2\xa0+1\n2",
        " 1" + QByteArray(" 1 +").repeated(40001) + "\n 2\n");

    // --whole: each source is one input, as the dialog reads its box.
    row("whole", {"--whole", "--warnings=none"}, "1+2\n3+4\n", " 1 23 + 4 +\n");
    // The line end in the middle is white space, so the multiplication on the second line still
    // binds tighter than the addition on the first: 3+4*5.
    row("whole with -w", {"-w"}, "3 + 4\n* 5\r\n", " 3 4 5 * +\n");
    row("whole with --whole shortened", {"--wh"}, "3 +\n4", " 3 4 +\n");
    row("whole after --lines: the last one counts", {"--lines", "-w"}, "3 +\n4", " 3 4 +\n");
    // --lines and --whole override each other, and the later one wins. This row and the one before
    // it give both orders.
    row("lines after --whole: the last one counts", {"-w", "--lines"}, "3\n4", " 3\n 4\n");
    // With --whole a source is one input even when it is empty and so gets an answer; read by
    // lines, the same empty input gets none.
    row("whole of empty standard input", {"-w"}, {}, " \n");
    // The mark is dropped before the translation. A sign without a left operand is written as a
    // subtraction from 0, hence " 0 1 -".
    row("whole with a byte-order mark at the start", {"-w"}, "\xef\xbb\xbf-1", " 0 1 -\n");
    row("whole of only a byte-order mark", {"-w"}, "\xef\xbb\xbf", " \n");
    row("whole with box line breaks", {"-w"}, "1\r+\xe2\x80\xa8 2\xef\xb7\x90*3", " 1 2 3 * +\n");
    row("whole with NUL answers", {"-zw"}, "1+\n2", bytes(" 1 2 +\0"));

    // -z: records and answers end with NUL bytes; line ends are white space.
    row("records", {"-z", "--warnings=none"}, bytes("1+2\0a\nb\0"), bytes(" 1 2 +\0 %ab\0"));
    // The literal is split after \0 because an octal escape takes up to three digits: written
    // together, "\03" would be a single byte. The last record has no NUL of its own and is
    // answered all the same.
    row("records with --null", {"--null"},
        bytes("1+2\0"
              "3"),
        bytes(" 1 2 +\0 3\0"));
    row("records with --null shortened", {"--nu"}, bytes("1\0"), bytes(" 1\0"));
    row("records across line ends", {"-z"}, bytes("1\r\n+\xe2\x80\xa8 2\0"), bytes(" 1 2 +\0"));
    row("records of empty standard input", {"-z"}, {}, {});
    // Two NUL bytes end two empty records, and each gets the answer of an empty input, a space,
    // with its own NUL.
    row("empty records", {"-z"}, bytes("\0\0"), bytes(" \0 \0"));

    row("files", {"-f", "one.txt", "--file", "bom.txt"}, {}, " 1 2 +\n %x 2 *\n");
    row("file options written together with their names", {"-fone.txt", "--file=bom.txt"}, {},
        " 1 2 +\n %x 2 *\n");
    // In a cluster, f takes the rest of the word as its file name, so "-wzfone.txt" means -w -z -f
    // one.txt. When nothing is left in the word, as in "-zf", the next argument is the name.
    row("file options in a cluster", {"-wzfone.txt", "-zf", "bom.txt"}, {},
        bytes(" 1 2 +\0 %x 2 *\0"));
    // The "y" on standard input has no line end. The end of the source ends the line, so it does
    // not run together with the first line of the next file.
    row("files and standard input", {"-f", "one.txt", "-f", "-", "-f", "one.txt"}, "x*2\ny",
        " 1 2 +\n %x 2 *\n %y\n 1 2 +\n");
    row("whole files and standard input", {"-w", "-f", "one.txt", "-f", "-", "-f", "one.txt"},
        "x*\ny", " 1 2 +\n %x %y *\n 1 2 +\n");
    row("- as an operand reads standard input", {"-f", "one.txt", "-"}, "x*2\n",
        " 1 2 +\n %x 2 *\n");
    row("- after -- still reads standard input", {"--", "-"}, "x\n", " %x\n");
    // The second "-" finds standard input at its end and adds no lines. With --whole, two rows
    // further down, the same second reading is a source of its own, and its empty input is
    // answered.
    row("standard input twice goes on where it stopped", {"-f", "-", "-f", "-"}, "1\n2",
        " 1\n 2\n");
    row("whole standard input twice", {"-w", "-f", "-", "-f", "-"}, "1", " 1\n \n");
    // A line feed right after a carriage return is normally part of the same line end. That memory
    // must not reach from one file into the next: the line feed at the start of lf.txt ends an
    // empty line, answered by the lone space.
    row("a carriage return ending one file and a line feed starting the next",
        {"-f", "cr.txt", "-f", "lf.txt"}, {}, " 1\n \n 2\n");
}

void TestCli::translations()
{
    compareRun();
}

// The places and messages, one line each; sourceLines shows the lines that follow them.
void TestCli::diagnostics_data()
{
    addRunColumns();
    // Rows made here expect a refusal: exit code 1, with --no-source in front of the arguments so
    // that the messages stand without the source line and caret.
    const auto row = [](const char *name, const QStringList &arguments, const QByteArray &input,
                        const QByteArray &out, const QByteArray &err) {
        QTest::newRow(name) << QStringList{"--no-source"} + arguments << input << out << err << 1;
    };
    // The reasons themselves are the translator's; reasons() checks them through the filter.
    const QByteArray end =
        "error: unexpected end of input: expected an operand [expected-operand]\n";
    const QByteArray lineEnd =
        "error: unexpected end of line: expected an operand [expected-operand]\n";
    const QByteArray unclosedEnd =
        "error: unexpected end of input: expected ')' or an operator [unclosed-parenthesis]\n";
    const QByteArray unclosedLineEnd =
        "error: unexpected end of line: expected ')' or an operator [unclosed-parenthesis]\n";
    const QByteArray note = "note: to match this '(' [opened-here]\n";
    const QByteArray noOperator = "error: expected an operator before '(' [syntax-error]\n";
    const QByteArray unmatched = "error: ')' without a matching '(' [unmatched-parenthesis]\n";
    const QByteArray invalid = "error: invalid UTF-8 [invalid-utf8]\n";

    row("argument", {"2(3)"}, {}, "\n", "<text>:1:2: " + noOperator);
    // An input that ends too early is reported at the column after its last character: "(1+2" has
    // four, so the error is at 5. The note that follows leads back to the parenthesis left open.
    row("argument stopping at the end", {"(1+2"}, {}, "\n",
        "<text>:1:5: " + unclosedEnd + "<text>:1:1: " + note);
    // Trailing white space does not move the place. The error is at column 3, right after the plus
    // sign, where the operand is missing.
    row("argument stopping at the end before spaces", {"1+ \t "}, {}, "\n", "<text>:1:3: " + end);
    row("argument with a non-ASCII character", {QString::fromUtf8("ab+\xc3\xa9")}, {}, "\n",
        "<text>:1:4: error: '\xc3\xa9' (U+00E9) is not part of the language "
        "[character-outside-language]\n");
    // 40000 times "1+" fill 80000 columns, so the foreign character is at 80001. The line after it
    // is still translated, so a refused line does not end the run.
    row("line of ASCII longer than the read buffer, then another character", {},
        QByteArray("1+").repeated(40000) + "\xc3\xa9\n1", "\n 1\n",
        "<stdin>:1:80001: error: '\xc3\xa9' (U+00E9) is not part of the language "
        "[character-outside-language]\n");
    // QString::fromUtf8 would drop the mark itself.
    row("argument keeps a byte-order mark", {QChar(0xFEFF) + QStringLiteral("1")}, {}, "\n",
        "<text>:1:1: error: U+FEFF is not part of the language [character-outside-language]\n");
    row("argument on two lines", {"1+\n2)"}, {}, "\n", "<text>:2:2: " + unmatched);
    // A refused input keeps its place among the answers as a bare terminator, here NUL because of
    // -z. The messages themselves end with a line feed in either mode.
    row("argument with NUL answers", {"-z", "1+"}, {}, bytes("\0"), "<text>:1:3: " + end);

    row("lines", {}, "1+2\n2(3)\n(1+\n", " 1 2 +\n\n\n",
        "<stdin>:2:2: " + noOperator + "<stdin>:3:4: " + lineEnd);
    row("lines stopping at the end before spaces", {}, "1\n1+ \t \n", " 1\n\n",
        "<stdin>:2:3: " + lineEnd);
    row("lines counted at the box's line ends", {}, "1\r2\r\n3\xe2\x80\xa8(4", " 1\n 2\n 3\n\n",
        "<stdin>:4:3: " + unclosedLineEnd + "<stdin>:4:1: " + note);
    // Only a mark at the very start of a source is dropped. At the start of a later line it is an
    // ordinary character, and one that the language does not have.
    row("lines with a byte-order mark not at the start", {},
        "1\n\xef\xbb\xbf"
        "2\n",
        " 1\n\n",
        "<stdin>:2:1: error: U+FEFF is not part of the language [character-outside-language]\n");
    // The two bytes of the accented letter make one column, so the bad byte is at 2. The letter is
    // itself outside the language, yet what is reported is the encoding mistake.
    row("lines with an invalid byte", {}, "x\n\xc3\xa9\xff\nz\n", " %x\n\n %z\n",
        "<stdin>:2:2: " + invalid);
    row("lines with a NUL byte", {}, bytes("1\n2\0\n"), " 1\n\n",
        "<stdin>:2:2: error: U+0000 is not part of the language [character-outside-language]\n");

    row("whole", {"-w"}, "1 +\n2 ) * 3\n", "\n", "<stdin>:2:3: " + unmatched);
    // The input goes on for two more line ends, but the place is again the one after the last
    // visible character, 1:5, and not the empty third line.
    row("whole stopping at the end", {"-w"}, "(1+2\n\n", "\n",
        "<stdin>:1:5: " + unclosedEnd + "<stdin>:1:1: " + note);
    // The mark takes no column: the parenthesis is at 1 and the end at 3.
    row("whole counting after a byte-order mark", {"-w"}, "\xef\xbb\xbf(1", "\n",
        "<stdin>:1:3: " + unclosedEnd + "<stdin>:1:1: " + note);
    row("whole counting lines at a lone carriage return", {"-w"}, "1+\r2)", "\n",
        "<stdin>:2:2: " + unmatched);
    row("whole with a NUL byte", {"-w"}, bytes("1\0"), "\n",
        "<stdin>:1:2: error: U+0000 is not part of the language [character-outside-language]\n");
    row("whole with an invalid byte", {"-w"},
        "1+\xff"
        "2",
        "\n", "<stdin>:1:3: " + invalid);
    // The translation alone would stop at the second parenthesis sign of "2(3)", at column 2. An
    // encoding mistake anywhere in the input takes precedence, even one that comes later.
    row("invalid byte after the place where the translation stops", {"-w"}, "2(3)\xff", "\n",
        "<stdin>:1:5: " + invalid);
    // The letter takes four bytes and, in UTF-16, two units, but a column counts characters, so
    // the bad byte after it is at column 2.
    row("invalid byte counted after a character outside the BMP", {"-w"}, "x\n\xf0\x9d\x91\xa5\xff",
        "\n", "<stdin>:2:2: " + invalid);
    row("lone continuation byte", {}, "1\x80", "\n", "<stdin>:1:2: " + invalid);
    // C0 B1 would decode to '1' if the unneeded long form were accepted, and the input would be
    // the valid 1+1. UTF-8 allows the shortest form alone.
    row("overlong form", {}, "1+\xc0\xb1", "\n", "<stdin>:1:3: " + invalid);
    // ED A0 80 would be the surrogate U+D800, which UTF-8 may not encode. The next row, F4 90 80
    // 80, would be U+110000, the first value past the end of Unicode.
    row("encoded surrogate", {}, "1\xed\xa0\x80", "\n", "<stdin>:1:2: " + invalid);
    row("beyond U+10FFFF", {}, "\xf4\x90\x80\x80", "\n", "<stdin>:1:1: " + invalid);
    // Two bytes of a three-byte sequence, and then the input ends. One message is expected at the
    // place where the sequence starts, not one for each byte.
    row("sequence cut off by the end", {}, "1+\xe2\x82", "\n", "<stdin>:1:3: " + invalid);

    // A record's line is its number, its column counts every character from its start.
    row("records", {"-z"},
        bytes("1+2\0"
              "2(3)\0(1+\0"),
        bytes(" 1 2 +\0\0\0"), "<stdin>:2:2: " + noOperator + "<stdin>:3:4: " + end);
    // Inside a record a line end does not start a new line number, and CR LF counts as one
    // character: 1, +, the line end and 2 fill columns 1 to 4, so the parenthesis is at 5.
    row("records counting columns across line ends", {"-z"}, bytes("1+\r\n2)\0"), bytes("\0"),
        "<stdin>:1:5: " + unmatched);
    row("records stopping at the end before a line end", {"-z"}, bytes("x\0(1+\n\0"),
        bytes(" %x\0\0"), "<stdin>:2:4: " + end);

    // As one input the file reads a+(b, so only the open parenthesis is wrong. The next row reads
    // the same file by lines and gets a message for each.
    row("whole file", {"-w", "-f", "refused.txt"}, {}, "\n",
        "refused.txt:2:3: " + unclosedEnd + "refused.txt:2:1: " + note);
    row("lines of a file", {"-f", "refused.txt"}, {}, "\n\n",
        "refused.txt:1:3: " + lineEnd + "refused.txt:2:3: " + unclosedLineEnd +
            "refused.txt:2:1: " + note);
    row("file named -", {"-f", "-"}, "2(3)", "\n", "<stdin>:1:2: " + noOperator);
    // Places are counted anew in each file and carry its name as given, here with its space and
    // without quotes. The accepted and refused lines together give four answer lines.
    row("lines of files", {"-f", "one.txt", "--file", "refused.txt", "-f", "no newline.txt"}, {},
        " 1 2 +\n\n\n\n",
        "refused.txt:1:3: " + lineEnd + "refused.txt:2:3: " + unclosedLineEnd +
            "refused.txt:2:1: " + note + "no newline.txt:1:2: " + noOperator);
}

void TestCli::diagnostics()
{
    compareRun();
}

// The line of the input under each message, with a caret under the place: tabs and wide
// characters keep it in line, and a long line is shown as a window around the place.
void TestCli::sourceLines_data()
{
    addRunColumns();
    // Unlike in diagnostics_data(), no --no-source is added: these rows are about the two lines
    // that follow a message.
    const auto row = [](const char *name, const QStringList &arguments, const QByteArray &input,
                        const QByteArray &out, const QByteArray &err) {
        QTest::newRow(name) << arguments << input << out << err << 1;
    };
    const QByteArray stops = "error: ')' without a matching '(' [unmatched-parenthesis]\n";

    // The line number is set right-aligned before the bar, and the caret line repeats that margin
    // with blanks. The caret then stands in cell 8, under the last parenthesis.
    row("argument", {"(1+2)*3)"}, {}, "\n",
        "<text>:1:8: " + stops + "    1 | (1+2)*3)\n      |        ^\n");
    // The place counts characters, the caret counts cells. The tab after "a" fills up to cell 8,
    // so the plus sign is in cell 9 and the parenthesis, character 4, in cell 10.
    row("place after a tab", {}, "a\t+)\n", "\n",
        QByteArray("<stdin>:1:4: error: expected an operand before ')' [expected-operand]\n") +
            "    1 | a       +)\n      |          ^\n");
    // The character is one column in the message but two cells on a terminal, so a tilde after the
    // caret covers its second half.
    row("wide character", {}, "x\n1+\xe4\xb8\x80)\n", " %x\n\n",
        "<stdin>:2:3: error: '\xe4\xb8\x80' (U+4E00) is not part of the language "
        "[character-outside-language]\n"
        "    2 | 1+\xe4\xb8\x80)\n      |   ^~\n");
    row("wide character at the start", {}, "\xe4\xb8\x80\n", "\n",
        "<stdin>:1:1: error: '\xe4\xb8\x80' (U+4E00) is not part of the language "
        "[character-outside-language]\n"
        "    1 | \xe4\xb8\x80\n      | ^~\n");
    // The control character is shown as U+FFFD, which takes one cell and leaves the terminal
    // undisturbed. The message names the real code point.
    row("control character", {}, "1+\x01\n", "\n",
        "<stdin>:1:3: error: U+0001 is not part of the language [character-outside-language]\n"
        "    1 | 1+\xef\xbf\xbd\n      |   ^\n");
    // Bidirectional controls and marks would show the line in another order than the input's:
    // each is shown by its code point, which the caret underlines when it is the place.
    for (const char32_t control : {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068,
                                   0x2069, 0x200E, 0x200F, 0x061C}) {
        // At least four hexadecimal digits, padded with zeros: 0x61C becomes 061C, while the
        // others already have four. The same text is expected in the message and in the line
        // shown.
        const QByteArray code =
            QByteArray::number(uint(control), 16).toUpper().rightJustified(4, '0');
        const QByteArray utf8 = QString::fromUcs4(&control, 1).toUtf8();
        // The shown form, such as <U+202A>, is eight cells wide, so the underline is a caret and
        // seven tildes. The place stays at column 3, for in the input it is one character.
        row(QByteArray("U+" + code + " is the place").constData(), {}, "1+" + utf8 + "x\n", "\n",
            "<stdin>:1:3: error: U+" + code +
                " is not part of the language [character-outside-language]\n    1 | 1+<U+" + code +
                ">x\n      |   ^~~~~~~~\n");
    }
    // An override and its end after the place, which would show the rest of the line reversed.
    row("right-to-left override after the place", {},
        "(1+2))\xe2\x80\xae"
        "2+1)\xe2\x80\xac\n",
        "\n", "<stdin>:1:6: " + stops + "    1 | (1+2))<U+202E>2+1)<U+202C>\n      |      ^\n");
    // Both controls are written out as code points, but the underline belongs to the first, at
    // column 5, where the translation stopped.
    row("right-to-left isolate and its end", {}, "min(\xe2\x81\xa7x,1\xe2\x81\xa9)\n", "\n",
        "<stdin>:1:5: error: U+2067 is not part of the language [character-outside-language]\n"
        "    1 | min(<U+2067>x,1<U+2069>)\n      |     ^~~~~~~~\n");
    row("second line of a whole input", {"-w"}, "1 +\n2 ) * 3\n", "\n",
        "<stdin>:2:3: " + stops + "    2 | 2 ) * 3\n      |   ^\n");
    // Six digits do not fit the usual margin. It widens for this message, and the caret line
    // widens with it; otherwise the caret would stand to the left of its place.
    row("line number wider than the gutter", {"-f", "-"}, QByteArray("1\n").repeated(99999) + "2)",
        QByteArray(" 1\n").repeated(99999) + "\n",
        "<stdin>:100000:2: " + stops + " 100000 | 2)\n        |  ^\n");
    // The escapes set bold for the place, bold red for "error:" and bold green for the caret, each
    // followed by a reset; the reason and the source line stay plain. The option has to be given,
    // since the rows without it expect no escapes.
    row("colours", {"--color=always", "1)"}, {}, "\n",
        "\033[01m<text>:1:2:\033[m \033[01;31merror:\033[m ')' without a matching '(' "
        "[unmatched-parenthesis]\n"
        "    1 | 1)\n      |  \033[01;32m^\033[m\n");
    row("no colours with --color=never", {"--color=never", "1)"}, {}, "\n",
        "<text>:1:2: " + stops + "    1 | 1)\n      |  ^\n");

    // 80 cells at most, from 26 before the place; "..." marks where the line goes on.
    const QByteArray longLine = QByteArray("1+").repeated(100) + "2)";
    // The line has 202 characters with the place at the last. The window begins 26 cells before
    // it, at character 176, which is index 175 in mid(). Three dots and 26 characters make the 29
    // blanks before the caret.
    row("long line, place near its end", {}, longLine, "\n",
        "<stdin>:1:202: " + stops + "    1 | ..." + longLine.mid(175) + "\n      | " +
            QByteArray(29, ' ') + "^\n");
    const QByteArray longerLine = longLine + QByteArray("+1").repeated(100);
    // The same place with 200 more characters behind it. Now both ends are cut: 80 characters from
    // index 175, between two sets of dots that do not count towards the 80.
    row("long line, place in its middle", {}, longerLine, "\n",
        "<stdin>:1:202: " + stops + "    1 | ..." + longerLine.mid(175, 80) + "...\n      | " +
            QByteArray(29, ' ') + "^\n");
    // The place is near the start, so nothing is cut on the left and the columns match the input.
    // "1)" and 39 times "+1" make exactly 80 cells before the dots.
    row("long line, place near its start", {}, "1)" + QByteArray("+1").repeated(100), "\n",
        "<stdin>:1:2: " + stops + "    1 | 1)" + QByteArray("+1").repeated(39) +
            "...\n      |  ^\n");
    // A shown code point takes its eight cells of the window, and is shown whole or not at all.
    row("long line with an override across the window's end", {},
        "1)" + QByteArray("+1").repeated(36) + "\xe2\x80\xae" + QByteArray("+1").repeated(10), "\n",
        "<stdin>:1:2: " + stops + "    1 | 1)" + QByteArray("+1").repeated(36) +
            "...\n      |  ^\n");
}

void TestCli::sourceLines()
{
    compareRun();
}

// The library's reasons, as messages with their notes: the translator's table of mistakes.
void TestCli::reasons_data()
{
    addRunColumns();
    for (const reasoncases::Case &row : reasoncases::mistakes) {
        // These inputs are given as arguments, so the source is <text>. The closing of the place,
        // the colon before "error" or "note", is added by the callers.
        const auto place = [](reasoncases::Place at) {
            return "<text>:" + QByteArray::number(at.line) + ':' + QByteArray::number(at.column);
        };
        // Builds the message from the parts of the table. The texts are copied by pointer and
        // length, so they need no terminating NUL. A mistake at the end of the input gets the
        // words "unexpected end of input: " before its reason.
        QByteArray err = place(row.stop) +
                         ": error: " + (row.atEnd ? "unexpected end of input: " : "") +
                         QByteArray(row.reason.data(), int(row.reason.size())) + " [" +
                         QByteArray(row.code.data(), int(row.code.size())) + "]\n";
        // The table has no name for a note, so it is derived from the text: the first twelve
        // characters being "in this call" gives in-this-call, anything else opened-here. Rewording
        // such a note in the table changes the name expected here.
        if (!row.related.empty()) {
            err += place(row.relatedPlace) +
                   ": note: " + QByteArray(row.related.data(), int(row.related.size())) + " [" +
                   (row.related.substr(0, 12) == "in this call" ? "in-this-call" : "opened-here") +
                   "]\n";
        }
        // The "--" keeps an input that starts with a sign from being read as an option. Each
        // mistake leaves an empty answer line and exit code 1.
        QTest::newRow(row.name) << QStringList{"--no-source", "--",
                                               QString::fromUtf8(row.input.data(),
                                                                 int(row.input.size()))}
                                << QByteArray() << QByteArray("\n") << err << 1;
    }
}

void TestCli::reasons()
{
    compareRun();
}

// A warning about an accepted input, with its name at the end, changes neither the answer nor the
// exit status; --warnings=none leaves it out.
void TestCli::warnings_data()
{
    addRunColumns();
    for (const reasoncases::Warned &row : reasoncases::warnings) {
        const QString input = QString::fromUtf8(row.input.data(), int(row.input.size()));
        const QByteArray out = QByteArray(row.postfix.data(), int(row.postfix.size())) + '\n';
        // A row of the table holds one message and one place, so the exact text can be checked
        // only where one warning is expected. Inputs with another count are run by the row below,
        // without warnings.
        if (row.count == 1) {
            QTest::newRow(row.name)
                << QStringList{"--no-source", "--", input} << QByteArray() << out
                << "<text>:" + QByteArray::number(row.place.line) + ':' +
                       QByteArray::number(row.place.column) +
                       ": warning: " + QByteArray(row.message.data(), int(row.message.size())) +
                       " [" + QByteArray(row.code.data(), int(row.code.size())) + "]\n"
                << 0;
        }
        // The same input with --warnings=none must give the same answer and nothing on standard
        // error. This row is made for each entry, whatever its count.
        QTest::newRow(QByteArray(row.name) + ", none")
            << QStringList{"--warnings=none", "--", input} << QByteArray() << out << QByteArray()
            << 0;
    }
    // The first line draws two warnings, in the order of their columns, the second is refused and
    // the third draws one more. The exit code is 1 because of the second line; the warnings alone
    // would leave it at 0.
    QTest::newRow("every warning, in order, after its answer")
        << QStringList{"--no-source"} << QByteArray("1 2+sin x\n1+\n2*cos\n")
        << QByteArray(" 12 %sinx +\n\n 2 %cos *\n")
        << QByteArray("<stdin>:1:1: warning: '1 2' is read as the number '12', because spaces are "
                      "ignored [spaces-join-numbers]\n"
                      "<stdin>:1:5: warning: 'sin x' is read as the name 'sinx', because spaces "
                      "are ignored; did you mean 'sin(x)'? [spaces-join-names]\n"
                      "<stdin>:2:3: error: unexpected end of line: expected an operand "
                      "[expected-operand]\n"
                      "<stdin>:3:3: warning: 'cos' is a function, but without '(' it is read as "
                      "a variable [function-name-as-variable]\n")
        << 1;
    // A number with two points is passed through unchanged, as 1.2.3, and only warned about.
    // Warnings come with the source line and caret just as errors do.
    QTest::newRow("with the source line")
        << QStringList{"x+1.2.3"} << QByteArray() << QByteArray(" %x 1.2.3 +\n")
        << QByteArray("<text>:1:3: warning: the number '1.2.3' "
                      "has more than one decimal point "
                      "[several-decimal-points]\n"
                      "    1 | x+1.2.3\n"
                      "      |   ^\n")
        << 0;
    // The input of the "whole" row in translations_data(), here with its warning. Without the line
    // end it reads 1+23+4. The place is the 2 at the end of the first line, and that line alone is
    // shown although the number goes on in the next.
    QTest::newRow("line break inside a number of a whole input")
        << QStringList{"--whole"} << QByteArray("1+2\n3+4\n") << QByteArray(" 1 23 + 4 +\n")
        << QByteArray("<stdin>:1:3: warning: '2 3' is read as the number '23', because spaces "
                      "are ignored [spaces-join-numbers]\n"
                      "    1 | 1+2\n"
                      "      |   ^\n")
        << 0;
    QTest::newRow("all, the default")
        << QStringList{"--warnings=all", "1 2"} << QByteArray() << QByteArray(" 12\n")
        << QByteArray("<text>:1:1: warning: '1 2' is read as the "
                      "number '12', because spaces are ignored "
                      "[spaces-join-numbers]\n"
                      "    1 | 1 2\n"
                      "      | ^\n")
        << 0;
    // The "-" makes the filter read standard input. "sin x" would draw a warning, which is
    // suppressed, while the error on the second line remains and sets the exit code.
    QTest::newRow("none, and a refused input still says why")
        << QStringList{"--warnings=none", "--no-source", "-"} << QByteArray("sin x\n(\n")
        << QByteArray(" %sinx\n\n")
        << QByteArray("<stdin>:2:2: error: unexpected end of line: expected an operand "
                      "[expected-operand]\n")
        << 1;
    // A wrong choice is a usage error: exit code 2, and the input 1 is not translated.
    QTest::newRow("invalid choice")
        << QStringList{"--warnings=some", "1"} << QByteArray() << QByteArray()
        << QByteArray("vantrel-translate: invalid argument 'some' for '--warnings'; valid "
                      "arguments are 'all' and 'none'\nTry 'vantrel-translate --help'.\n")
        << 2;
}

void TestCli::warnings()
{
    compareRun();
}

// Every name a message carries has an explanation, which begins with the name; an unknown name
// is a usage error that lists the names.
void TestCli::explain_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("exit");
    // Several mistakes may share a name. The set keeps one of each, so that no two rows of the
    // test get the same tag.
    QSet<QByteArray> names;
    for (const reasoncases::Case &row : reasoncases::mistakes)
        names.insert(QByteArray(row.code.data(), int(row.code.size())));
    for (const reasoncases::Warned &row : reasoncases::warnings)
        names.insert(QByteArray(row.code.data(), int(row.code.size())));
    // Names that are not read from the tables' codes: those of the two notes, of the encoding
    // mistakes and of the two limits on nesting and memory. A new name of this kind has to be
    // added by hand, while new codes in the tables are picked up by the loops above.
    names += {"opened-here",   "in-this-call",      "invalid-utf8",
              "invalid-utf16", "nested-too-deeply", "out-of-memory"};
    // A QSet has no defined order. Sorting gives the rows the same order in each run, which makes
    // two logs comparable.
    QList<QByteArray> sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    for (const QByteArray &name : sorted) {
        QTest::newRow(name.constData())
            << QStringList{"--explain=" + QString::fromLatin1(name)} << name << 0;
    }
    QTest::newRow("name as the next argument")
        << QStringList{"--explain", "decimal-comma"} << QByteArray("decimal-comma") << 0;
    QTest::newRow("shortened option")
        << QStringList{"--expl=decimal-comma"} << QByteArray("decimal-comma") << 0;
    QTest::newRow("unknown name") << QStringList{"--explain=no-such-name"} << QByteArray() << 2;
    QTest::newRow("no name") << QStringList{"--explain"} << QByteArray() << 2;
}

void TestCli::explain()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, name);
    QFETCH(int, exit);
    const Run run = runFilter(arguments, {});
    QCOMPARE(run.exitCode, exit);
    // The wording of an explanation is left open. It has to begin with its name and an empty line,
    // and to be more than 40 bytes longer than the name, so a heading without a text does not
    // pass.
    if (exit == 0) {
        QVERIFY(run.out.startsWith(name + "\n\n"));
        QVERIFY2(run.out.size() > name.size() + 40, run.out.constData());
        QCOMPARE(run.err, QByteArray());
    } else if (arguments.first().contains('=')) {
        QCOMPARE(run.out, QByteArray());
        // Of the long list, the beginning and two further names are checked, one from the errors
        // and one from the warnings, so that adding a name does not break this test. The branch is
        // chosen by the '=' in the argument: with it the name is unknown, without it the name is
        // missing.
        QVERIFY2(run.err.startsWith("vantrel-translate: no message is named 'no-such-name'; the "
                                    "names are: expected-operand, "),
                 run.err.constData());
        QVERIFY(run.err.contains(", unknown-function, "));
        QVERIFY(run.err.contains(", spaces-join-names, "));
    } else {
        QCOMPARE(run.err, QByteArray("vantrel-translate: option '--explain' needs a NAME\n"
                                     "Try 'vantrel-translate --help'.\n"));
    }
}

// UTF-16 with a byte-order mark is read as UTF-16; without one it is refused once.
void TestCli::encodings_data()
{
    addRunColumns();
    // Here the exit code differs between rows: 0 and 1 for text that could be read, 2 for a source
    // that is refused as a whole.
    const auto row = [](const char *name, const QStringList &arguments, const QByteArray &input,
                        const QByteArray &out, const QByteArray &err, int exit) {
        QTest::newRow(name) << QStringList{"--no-source"} + arguments << input << out << err
                            << exit;
    };
    const QByteArray lineEnd =
        "error: unexpected end of line: expected an operand [expected-operand]\n";
    const QString lines = QStringLiteral("1+2\r\n3+\n");

    row("UTF-16LE with a mark", {}, utf16(lines, false, true), " 1 2 +\n\n",
        "<stdin>:2:3: " + lineEnd, 1);
    row("UTF-16BE with a mark", {}, utf16(lines, true, true), " 1 2 +\n\n",
        "<stdin>:2:3: " + lineEnd, 1);
    row("UTF-16 whole", {"-w"}, utf16(QStringLiteral("1+\n2"), true, true), " 1 2 +\n", {}, 0);
    // In UTF-16 the letter is a pair of surrogates, which must count as one character: the place
    // is column 3 and the message shows the letter joined, as U+1D465.
    row("UTF-16 outside the BMP", {},
        utf16(QString::fromUtf8("x\n1+\xf0\x9d\x91\xa5+)"), false, true), " %x\n\n",
        "<stdin>:2:3: error: '\xf0\x9d\x91\xa5' (U+1D465) is not part of the language "
        "[character-outside-language]\n",
        1);
    // The bytes 00 D8 are the little-endian form of U+D800, the first half of a pair whose second
    // half never comes.
    row("UTF-16 lone surrogate", {}, utf16(QStringLiteral("1+"), false, true) + bytes("\0\xd8"),
        "\n", "<stdin>:1:3: error: invalid UTF-16 [invalid-utf16]\n", 1);
    // One byte is left over after the last whole unit. It is reported as a mistake at column 2
    // instead of being dropped in silence, which would turn the input into a valid 1.
    row("UTF-16 cut in half a character", {}, utf16(QStringLiteral("1"), false, true) + "\x32",
        "\n", "<stdin>:1:2: error: invalid UTF-16 [invalid-utf16]\n", 1);
    // Read as UTF-8 this text would give a message about NUL characters for each line. Instead the
    // source is refused once, without an answer, and the message says how to convert it.
    row("UTF-16LE without a mark", {}, utf16(lines, false, false), {},
        "vantrel-translate: <stdin> is UTF-16LE without a byte-order mark; convert it to UTF-8 "
        "first: iconv -f UTF-16LE -t UTF-8\n",
        2);
#ifdef Q_OS_WIN
    const QByteArray quotedLe = "\"utf16 le.txt\"";
#else
    const QByteArray quotedLe = "'utf16 le.txt'";
#endif
    // Each source is judged by itself: the file on disk is little-endian and standard input
    // big-endian, and both are reported in one run. The name is quoted in both places because of
    // its space, so the suggested command can be pasted into a shell.
    row("UTF-16BE file without a mark, whole", {"-w", "-f", "utf16 le.txt", "-f", "-"},
        utf16(lines, true, false), {},
        "vantrel-translate: " + quotedLe +
            " is UTF-16LE without a byte-order mark; convert it "
            "to UTF-8 first: iconv -f UTF-16LE -t UTF-8 " +
            quotedLe +
            "\n"
            "vantrel-translate: <stdin> is UTF-16BE without a byte-order mark; convert it to UTF-8 "
            "first: iconv -f UTF-16BE -t UTF-8\n",
        2);
    // The bytes 31 00 32 00 33 00 are also what "123" looks like in UTF-16LE. With -z the NUL
    // bytes are separators, so this must be read as three records and not refused as UTF-16. The
    // literals are split to keep the digits out of the octal escapes.
    row("records may alternate with NUL bytes", {"-z"},
        bytes("1\0"
              "2\0"
              "3\0"),
        bytes(" 1\0 2\0 3\0"), {}, 0);
    row("UTF-8 with a mark", {},
        "\xef\xbb\xbf"
        "1\n",
        " 1\n", {}, 0);
}

void TestCli::encodings()
{
    compareRun();
}

// On Windows "/?" asks for the help, and a file name in a message is quoted as cmd reads it;
// elsewhere "/?" is an expression and names are quoted as a POSIX shell reads them.
void TestCli::systemConventions_data()
{
    addRunColumns();
    const QByteArray missing = ": No such file or directory\n";
#ifdef Q_OS_WIN
    // m_usage is filled by then, because Qt Test calls initTestCase() before it asks a test for
    // its rows.
    QTest::newRow("/?") << QStringList{"/?"} << QByteArray() << m_usage << QByteArray() << 0;
    QTest::newRow("name with a space")
        << QStringList{"-f", "no such.txt"} << QByteArray() << QByteArray()
        << "vantrel-translate: cannot open \"no such.txt\"" + missing << 2;
    QTest::newRow("name with an ampersand")
        << QStringList{"-f", "a&b.txt"} << QByteArray() << QByteArray()
        << "vantrel-translate: cannot open \"a&b.txt\"" + missing << 2;
#else
    QTest::newRow("/?")
        << QStringList{"/?"} << QByteArray() << QByteArray("\n")
        << QByteArray("<text>:1:1: error: expected an operand before '/' [expected-operand]\n"
                      "    1 | /?\n      | ^\n")
        << 1;
    QTest::newRow("name with a space")
        << QStringList{"-f", "no such.txt"} << QByteArray() << QByteArray()
        << "vantrel-translate: cannot open 'no such.txt'" + missing << 2;
    QTest::newRow("name with an ampersand")
        << QStringList{"-f", "a&b.txt"} << QByteArray() << QByteArray()
        << "vantrel-translate: cannot open 'a&b.txt'" + missing << 2;
#endif
    QTest::newRow("plain name") << QStringList{"-f", "missing.txt"} << QByteArray() << QByteArray()
                                << "vantrel-translate: cannot open missing.txt" + missing << 2;
    // After "--" the text is an expression on each system, so this row stands outside the
    // conditional part.
    QTest::newRow("/? after --") << QStringList{"--no-source", "--", "/?"} << QByteArray()
                                 << QByteArray("\n")
                                 << QByteArray("<text>:1:1: error: expected an operand before "
                                               "'/' [expected-operand]\n")
                                 << 1;
}

void TestCli::systemConventions()
{
    compareRun();
}

// File names reach messages quoted where they need it, so that no character in a name can
// start a line of its own. In front of a place a name stays as it is unless it holds a control
// character, so that editors find the file.
void TestCli::fileNamesInMessages_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QByteArray>("expectedErr");
    // `arguments` is text for a shell, not a list, because some of these names can be written only
    // with shell quoting such as $'...'. A doubled backslash here reaches the shell as a single
    // one.
    const auto row = [](const char *name, const char *arguments, const QByteArray &err) {
        QTest::newRow(name)
            << QStringLiteral("\"$VANTREL_TRANSLATE\" %1").arg(QString::fromUtf8(arguments)) << err;
    };
    const QByteArray missing = ": No such file or directory\n";

    row("plain name", "-f missing.txt", "vantrel-translate: cannot open missing.txt" + missing);
    row("name with a space", "-f 'no such.txt'",
        "vantrel-translate: cannot open 'no such.txt'" + missing);
    // The line feed is taken out of the plain quotes and written as an escape in $'...', so the
    // message stays on one line and the quoted name can still be pasted into a shell.
    row("name with a line feed", "-f $'a\\nb'",
        "vantrel-translate: cannot open 'a'$'\\n''b'" + missing);
    // A name that starts with such characters begins directly with the escaped part, without an
    // empty pair of quotes before it.
    row("name beginning with control characters", "-f $'\\t\\001x'",
        "vantrel-translate: cannot open $'\\t\\001''x'" + missing);
    row("name with a quote", "-f \"it's\"", "vantrel-translate: cannot open 'it'\\''s'" + missing);
    // A byte that does not decode is shown in octal. 0xFF is 377.
    row("name with a byte that is not UTF-8", "-f $'a\\377'",
        "vantrel-translate: cannot open 'a'$'\\377'" + missing);
    // U+0085 is a valid character but still a control character. It is shown by its two UTF-8
    // bytes, C2 and 85, which are 302 and 205 in octal.
    row("name with a C1 control character", "-f $'a\\u0085'",
        "vantrel-translate: cannot open 'a'$'\\302\\205'" + missing);
    row("name with a letter outside ASCII", "-f 'caf\xc3\xa9'",
        "vantrel-translate: cannot open 'caf\xc3\xa9'" + missing);
    row("names list", "--files0-from=$'x\\ny'",
        "vantrel-translate: cannot open 'x'$'\\n''y'" + missing);
    // Before a place the space does not lead to quotes, unlike in "cannot open" above. Only the
    // control character in the next row does.
    row("place after a name with a space", "--no-source -f 'no newline.txt'",
        "no newline.txt:1:2: error: expected an operator before '(' [syntax-error]\n");
    row("place after a name with a line feed", "--no-source -f $'line\\nfeed.txt'",
        "'line'$'\\n''feed.txt':1:2: error: expected an operator before '(' [syntax-error]\n");
}

void TestCli::fileNamesInMessages()
{
#ifdef Q_OS_WIN
    QSKIP("runs a POSIX shell script, which a Windows program cannot start");
#endif
    QFETCH(QString, script);
    QFETCH(QByteArray, expectedErr);
    // The order of the redirections matters: standard error is first sent to where standard output
    // goes, and then standard output is discarded. The other way round both would be lost. The
    // status line that echo adds marks the end of the messages.
    const Run run = runShell(script + QStringLiteral(" 2>&1 >/dev/null; echo \"status $?\""), {},
                             m_files.path());
    // Cuts the status line off again. Searching from the end finds the line of echo even if a
    // message holds the same word.
    QCOMPARE(run.out.left(run.out.lastIndexOf("status ")), expectedErr);
}

void TestCli::filesFromNulSeparatedList_data()
{
    addRunColumns();
    // The length has to be given because of the NUL bytes: 8 for "a b.txt" and 14 for the other
    // name, each with its separator, make 22.
    const QByteArray names("a b.txt\0line\nfeed.txt\0", 22);
    const QByteArray refused =
        "'line'$'\\n''feed.txt':1:2: error: expected an operator before '(' [syntax-error]\n";
    const auto row = [](const char *name, const QStringList &arguments, const QByteArray &input,
                        const QByteArray &out, const QByteArray &err, int exit) {
        QTest::newRow(name) << QStringList{"--no-source"} + arguments << input << out << err
                            << exit;
    };

    row("names from a file", {"--files0-from=names"}, {}, " 1 2 +\n\n", refused, 1);
    row("names from a file given apart", {"--files0-from", "names"}, {}, " 1 2 +\n\n", refused, 1);
    row("names from a file, option shortened", {"--files0=names"}, {}, " 1 2 +\n\n", refused, 1);
    row("names from standard input", {"--files0-from=-"}, names, " 1 2 +\n\n", refused, 1);
    row("whole files", {"-w", "--files0-from=-"}, names, " 1 2 +\n\n", refused, 1);
    row("records", {"-z", "--files0-from=-"}, names, bytes(" 1 2 +\0\0"), refused, 1);
    // A last name without its NUL still counts, just as a last record does.
    row("last name without its NUL", {"--files0-from=-"}, "a b.txt", " 1 2 +\n", {}, 0);
    // An empty list means no files, so there is no answer and no error. The filter does not fall
    // back to reading an expression from standard input.
    row("no names", {"--files0-from=-"}, {}, {}, {}, 0);
    // The list comes from a file, which leaves standard input free for "-". In the next row the
    // list itself is read from there, so the same name is refused, and the file after it is still
    // translated.
    row("- among names from a file is standard input", {"--files0-from=names with -"}, "x\n",
        " %x\n 1 2 +\n", {}, 0);
    row("- among names from standard input", {"--files0-from=-"}, bytes("-\0a b.txt\0"), " 1 2 +\n",
        "vantrel-translate: when reading file names from standard input, no file name of '-' "
        "allowed\n",
        2);
    // The number after <stdin> is the position of the name in the list, not a line. The files
    // before and after the empty name are answered, and the exit code tells of the trouble.
    row("empty name", {"--files0-from=-"}, bytes("a b.txt\0\0a b.txt\0"), " 1 2 +\n 1 2 +\n",
        "vantrel-translate: <stdin>:2: invalid zero-length file name\n", 2);
    row("missing file among the names", {"--files0-from=-"}, bytes("missing.txt\0a b.txt\0"),
        " 1 2 +\n", "vantrel-translate: cannot open missing.txt: No such file or directory\n", 2);
    row("missing list", {"--files0-from=missing"}, {}, {},
        "vantrel-translate: cannot open missing: No such file or directory\n", 2);
}

void TestCli::filesFromNulSeparatedList()
{
#ifdef Q_OS_WIN
    // These tags repeat the names of the rows whose list holds line\nfeed.txt, a file that
    // initTestCase() does not create on Windows. Renaming a row means changing it here too.
    static const QByteArrayList withLineFeed = {"names from a file",
                                                "names from a file given apart",
                                                "names from a file, option shortened",
                                                "names from standard input",
                                                "whole files",
                                                "records"};
    if (withLineFeed.contains(QTest::currentDataTag()))
        QSKIP("the list names a file with a line feed in its name, which Windows cannot hold");
#endif
    compareRun();
}

// Vim's default 'errorformat' reads the messages and lands on the right file, line and column.
void TestCli::vimFindsTheMessages()
{
#ifdef Q_OS_WIN
    QSKIP("runs a POSIX shell script, which a Windows program cannot start");
#endif
    const QString vim = QStandardPaths::findExecutable(QStringLiteral("vim"));
    QVERIFY2(!vim.isEmpty(), "vim is not installed; the project's setup installs vim-nox");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    QVERIFY(writeFile(dir.filePath("e.txt"), "1+2\n3 +\n"));
    QVERIFY(writeFile(dir.filePath("sub/f.txt"), "x\ny\n2(3)\n"));
    // The script reads the messages into Vim's list without jumping to them and writes back the
    // entries that Vim recognised as places. The filter also prints source and caret lines, and
    // those are left out by testing v:val.valid.
    QVERIFY(writeFile(dir.filePath("list.vim"),
                      "cgetfile errors.txt\n"
                      "let lines = []\n"
                      "for e in filter(getqflist(), 'v:val.valid')\n"
                      "  call add(lines, bufname(e.bufnr) . '|' . e.lnum . '|' . e.col . '|' .\n"
                      "    \\ e.valid . '|' . e.text)\n"
                      "endfor\n"
                      "call writefile(lines, 'quickfix.txt')\n"
                      "qall!\n"));
    // Three sources in one run: a file, a file in a subfolder and standard input. The messages go
    // to errors.txt, where the Vim script looks for them.
    const Run filter = runShell(QStringLiteral("\"$VANTREL_TRANSLATE\" -f e.txt -f sub/f.txt "
                                               "-f - 2>errors.txt"),
                                "(\n", dir.path());
    QCOMPARE(filter.exitCode, 1);

    QProcess editor;
    editor.setWorkingDirectory(dir.path());
    // -u NONE and -i NONE keep the user's settings out, so the 'errorformat' in force is Vim's
    // default. -N turns off Vi compatibility, which the continued line in the script, the one
    // starting with a backslash, depends on. -es runs without a screen.
    editor.start(vim, {"-es", "-u", "NONE", "-i", "NONE", "-N", "-S", "list.vim"});
    QVERIFY(editor.waitForFinished(60000));
    QFile list(dir.filePath("quickfix.txt"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(
        list.readAll(),
        QByteArray(
            "e.txt|2|4|1| error: unexpected end of line: expected an operand [expected-operand]\n"
            "sub/f.txt|3|2|1| error: expected an operator before '(' [syntax-error]\n"
            "<stdin>|1|2|1| error: unexpected end of line: expected an operand "
            "[expected-operand]\n"));
}

// An input nested beyond what the translator can take is refused as a whole. Where exactly it
// stops depends on the translator's limit, so only the form of the message is fixed here.
void TestCli::nestedTooDeeply()
{
    const int levels = 4000000; // beyond the limit, whether it counts levels or stack bytes
    const QByteArray input = "x=1;\n" + QByteArray(levels, '(') + '1' + QByteArray(levels, ')');
    const Run run = runFilter({"--whole", "--no-source"}, input);
    QCOMPARE(run.out, QByteArray("\n"));
    QCOMPARE(run.exitCode, 1);
    const QRegularExpression form(
        QStringLiteral("^<stdin>:2:([0-9]+): error: nested too deeply \\[nested-too-deeply\\]\n$"));
    const QRegularExpressionMatch match = form.match(QString::fromUtf8(run.err));
    QVERIFY2(match.hasMatch(), run.err.left(200).constData());
    const qint64 column = match.captured(1).toLongLong();
    // The place has to be among the opening parentheses, after at least one of them was taken. No
    // exact column is required, so the limit may change without breaking the test.
    QVERIFY2(column > 1 && column <= levels, qPrintable(match.captured(1)));
}

// The filter keeps no large buffer on its stack, and the translator keeps to a small part of it
// and continues deeper nesting on stacks of its own.
void TestCli::smallStack_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expectedOut");

    // Only the first line of the version text is given, which is why smallStack() tests the
    // beginning of the output and not the whole.
    QTest::newRow("version")
        << "--version" << QByteArray()
        << QByteArray("vantrel-translate (Vantrel Expression Converter) " VANTREL_VERSION "\n");
    QTest::newRow("deep lines") << "" << deepLines(deepLevels) << deepAnswers(deepLevels);
    QTest::newRow("deep whole input")
        << "--whole" << QByteArray::fromStdString(parentheses.input(deepLevels))
        << QByteArray::fromStdString(parentheses.output(deepLevels) + "\n");
}

void TestCli::smallStack()
{
#ifdef Q_OS_WIN
    QSKIP("limits the stack with a POSIX shell's ulimit, which a Windows program cannot start");
#endif
    QFETCH(QString, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expectedOut);
    // AddressSanitizer's frames, its own and the translator's, are several times larger.
    const QString limit =
        sanitized ? QStringLiteral("ulimit -s 512") : QStringLiteral("ulimit -s 64");
    // The limit, in KiB, is set in the shell and inherited by the filter. With "&&" the filter
    // does not run if the limit cannot be set, so the test cannot pass without it. exec puts the
    // filter in the shell's place, so the exit code is its own.
    const Run run = runShell(limit + " && exec \"$VANTREL_TRANSLATE\" " + arguments, input);
    QCOMPARE(run.err, QByteArray());
    QVERIFY2(run.out.startsWith(expectedOut), run.out.left(200).constData());
    QCOMPARE(run.exitCode, 0);
}

void TestCli::usageErrors_data()
{
    addRunColumns();
    // The input "1\n" is there to be ignored: with a usage error the answer must stay empty, so
    // the arguments are judged before anything is translated. Each message is followed by the
    // pointer to --help, and the exit code is 2.
    const auto row = [](const char *name, const QStringList &arguments, const QByteArray &err) {
        QTest::newRow(name) << arguments << QByteArray("1\n") << QByteArray()
                            << "vantrel-translate: " + err + "\nTry 'vantrel-translate --help'.\n"
                            << 2;
    };
    // Added where the unknown option reads as an expression, as -x does. The rows for "-;" and
    // "--linez" show messages without it.
    const QByteArray hint = "; to translate it, write: vantrel-translate -- ";

    row("unknown option that is an expression", {"-x"}, "unknown option '-x'" + hint + "-x");
    // The suggestion is quoted because a shell would act on the parentheses and the asterisk. -x
    // in the row before needs no quotes.
    row("unknown option that is an expression needing quotes", {"-(1+2)*3"},
        "unknown option '-(1+2)*3'" + hint + "'-(1+2)*3'");
    // The w in the cluster is a known option, so the message names only the character that is not,
    // with a dash of its own.
    row("unknown option in a cluster", {"-w;"}, "unknown option '-;'");
    row("unknown long option", {"1", "--linez"}, "unknown option '--linez'");
    row("unknown long option with a value", {"--colour=always"}, "unknown option '--colour'");
    // "--fi" is the beginning of two options. "--file" is too, but a name that matches in full is
    // taken as it stands, as the rows that use it show.
    row("ambiguous abbreviation", {"--fi", "x"},
        "option '--fi' is ambiguous; possibilities: '--file' '--files0-from'");
    row("ambiguous abbreviation with a value", {"--f=x"},
        "option '--f' is ambiguous; possibilities: '--file' '--files0-from'");
    row("option without a value given one", {"--whole=yes"}, "option '--whole' takes no argument");
    // The message gives the full name of the option, not the abbreviation that was typed.
    row("abbreviation without a value given one", {"--nu=1"}, "option '--null' takes no argument");
    row("no option name", {"--=x"}, "no option name before '=' in '--=x'");
    row("unknown colour", {"--color=sometimes"},
        "invalid argument 'sometimes' for '--color'; valid arguments are 'auto', 'always' and "
        "'never'");
    // A "-" in the place of a TEXT stands for --file=-, and so it clashes with a TEXT in the same
    // way as the option.
    row("lone dash with a text", {"-", "1"}, "TEXT cannot be given together with --file");
    row("two texts", {"1", "2"},
        "more than one TEXT given (quote an expression that contains spaces)");
    row("text with --lines", {"--lines", "1"}, "TEXT cannot be given together with --lines");
    row("text with --whole", {"1", "-w"}, "TEXT cannot be given together with --whole");
    row("text with a file", {"-f", "one.txt", "1"}, "TEXT cannot be given together with --file");
    row("text with a names list", {"--files0-from=names", "1"},
        "TEXT cannot be given together with --files0-from");
    row("file with a names list", {"--files0-from=names", "-f", "one.txt"},
        "--file cannot be given together with --files0-from");
    row("file option without a name", {"-w", "-f"}, "option '-f' needs a FILE");
    row("long file option without a name", {"--file"}, "option '--file' needs a FILE");
    row("names list option without a name", {"--files0"}, "option '--files0-from' needs a FILE");
}

void TestCli::usageErrors()
{
    compareRun();
}

void TestCli::unreadableInput_data()
{
    addRunColumns();
    // A sixth column, for the tests that need something other than a pipe on standard input. It
    // comes after the five common ones, and the helper below streams it last.
    QTest::addColumn<QString>("inputFile");
    const auto row = [](const char *name, const QStringList &arguments, const QByteArray &out,
                        const QByteArray &err, const QString &inputFile = QString()) {
        QTest::newRow(name) << arguments << QByteArray() << out << err << 2 << inputFile;
    };

    // A folder can be opened, but reading from it fails, so the message says "cannot read". A
    // missing file fails a step earlier, with "cannot open".
    row("standard input is a folder", {}, {},
        "vantrel-translate: cannot read <stdin>: Is a directory\n", QStringLiteral("/"));
    row("whole standard input that is a folder", {"--whole"}, {},
        "vantrel-translate: cannot read <stdin>: Is a directory\n", QStringLiteral("/"));
    row("file is a folder", {"-f", "folder"}, {},
        "vantrel-translate: cannot read folder: Is a directory\n");
    row("missing file", {"-f", "missing.txt"}, {},
        "vantrel-translate: cannot open missing.txt: No such file or directory\n");
    row("file without read permission", {"-f", "unreadable.txt"}, {},
        "vantrel-translate: cannot open unreadable.txt: Permission denied\n");
    // On Linux this file opens, but reading it from the start, at address 0, where nothing is
    // mapped, fails with an input/output error. It stands for a device that fails while it is
    // read.
    row("read error", {"-f", "/proc/self/mem"}, {},
        "vantrel-translate: cannot read /proc/self/mem: Input/output error\n");
    row("earlier answers stay and later files are read",
        {"-w", "-f", "one.txt", "-f", "missing.txt", "-f", "bom.txt"}, " 1 2 +\n %x 2 *\n",
        "vantrel-translate: cannot open missing.txt: No such file or directory\n");
    row("lines before a folder stay", {"-f", "one.txt", "-f", "folder"}, " 1 2 +\n",
        "vantrel-translate: cannot read folder: Is a directory\n");
    // The refused lines alone would give exit code 1 and the missing file gives 2; the higher one
    // wins. The messages appear in the order of the sources.
    row("trouble outweighs a refused input",
        {"--no-source", "-f", "refused.txt", "-f", "missing.txt"}, "\n\n",
        "refused.txt:1:3: error: unexpected end of line: expected an operand [expected-operand]\n"
        "refused.txt:2:3: error: unexpected end of line: expected ')' or an operator "
        "[unclosed-parenthesis]\n"
        "refused.txt:2:1: note: to match this '(' [opened-here]\n"
        "vantrel-translate: cannot open missing.txt: No such file or directory\n");
}

void TestCli::unreadableInput()
{
    QFETCH(QStringList, arguments);
#ifdef Q_OS_WIN
    if (arguments.contains("unreadable.txt"))
        QSKIP("Windows has no permission bits that make a file unreadable to its owner");
#endif
    // Tries to open the file instead of asking for the user's identity, since what matters is
    // whether the permission bits hold this process back.
    if (arguments.contains("unreadable.txt") &&
        QFile(path("unreadable.txt")).open(QIODevice::ReadOnly))
        QSKIP("this user may read a file without read permission (root)");
    if (arguments.contains("/proc/self/mem") && !QFile::exists("/proc/self/mem"))
        QSKIP("this system has no /proc/self/mem");
#ifdef Q_OS_WIN
    if (arguments.contains("/proc/self/mem"))
        QSKIP("/proc/self/mem is Linux's, seen through Wine's drive Z:");
    if (QTest::currentDataTag() == QByteArray("standard input is a folder") ||
        QTest::currentDataTag() == QByteArray("whole standard input that is a folder"))
        QSKIP("Windows cannot give a program a folder as its standard input");
#endif
    QFETCH(QString, inputFile);
    compareRun(inputFile);
}

// A line far larger than the memory the filter may have comes after a few small ones: their
// answers are written, and the large one is reported at its place.
void TestCli::outOfMemory_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("expectedOut");
    QTest::addColumn<QByteArray>("expectedErr");

    // After the line that does not fit, the filter stops: there is no empty answer for it and no
    // answer for the 4 that follows. The place is the start of that line.
    QTest::newRow("lines") << "" << QByteArray(" 1 2 +\n 3\n")
                           << QByteArray("<stdin>:3:1: error: out of memory [out-of-memory]\n");
    QTest::newRow("records") << "-z" << bytes(" 1 2 +\0 3\0")
                             << QByteArray("<stdin>:3:1: error: out of memory [out-of-memory]\n");
    // The whole stream is one input, so no answer comes before the failure and the place is 1:1.
    QTest::newRow("whole") << "-w" << QByteArray()
                           << QByteArray("<stdin>:1:1: error: out of memory [out-of-memory]\n");
}

void TestCli::outOfMemory()
{
#ifdef Q_OS_WIN
    QSKIP("runs a POSIX shell script, which a Windows program cannot start");
#endif
    QFETCH(QString, arguments);
    QFETCH(QByteArray, expectedOut);
    QFETCH(QByteArray, expectedErr);
    // A limit of address space would stop AddressSanitizer before the filter starts; its own
    // allocator can refuse large blocks instead.
    const QString limit = sanitized ? QStringLiteral("export ASAN_OPTIONS=${ASAN_OPTIONS:+"
                                                     "$ASAN_OPTIONS:}allocator_may_return_null="
                                                     "1:max_allocation_size_mb=256; ")
                                    : QStringLiteral("ulimit -v 400000; ");
    // The two characters of an escape for the shell's printf, not the byte itself, because a NUL
    // byte cannot be part of a command line.
    const QString separator = arguments == "-z" ? QStringLiteral("\\0") : QStringLiteral("\\n");
    // Sends two small inputs, then a thousand million ones as a single input, then one more small
    // input. The space between %1 and 3 is needed: "%13" would be another placeholder to arg(),
    // and "\03" one octal escape to printf. The limit is set in the subshell of the filter, so it
    // does not bind the commands that produce the input.
    const Run run =
        runShell(QStringLiteral("{ printf '1+2%1 3%1'; head -c 1000000000 /dev/zero | tr '\\0' 1; "
                                "printf '%1 4%1'; } | (%2exec \"$VANTREL_TRANSLATE\" %3)")
                     .arg(separator, limit, arguments));
    // The sanitizer says so itself when it refuses a block.
    QByteArray err;
    // Rebuilds standard error without the sanitizer's own warnings. Empty pieces, such as the one
    // after the last line feed, are dropped as well.
    for (const QByteArray &line : run.err.split('\n')) {
        if (!line.isEmpty() && !line.contains("WARNING: AddressSanitizer failed to allocate"))
            err += line + '\n';
    }
    QCOMPARE(err, expectedErr);
    QCOMPARE(run.out, expectedOut);
    QCOMPARE(run.exitCode, 2);
}

// Deep input needs stack segments that the translator maps for itself: when the system refuses
// them, the line is refused for want of memory, at the construct that did not fit, after the
// answers before it.
void TestCli::deepLineWithoutMemory()
{
#ifdef Q_OS_WIN
    QSKIP("runs a POSIX shell script, which a Windows program cannot start");
#endif
    if (sanitized)
        QSKIP("AddressSanitizer cannot run under a limit of address space");
    // The line nests a million parentheses, a quarter of what nestedTooDeeply() uses, under the
    // same kind of limit as outOfMemory(). As there, the run ends at the line that failed: it
    // leaves no empty answer and the 3 after it is not answered. The column is left open because
    // it depends on how much memory was available.
    const Run run = runShell(
        QStringLiteral("{ printf '1+2\\n'; head -c 1000000 /dev/zero | tr '\\0' '('; printf 1; "
                       "head -c 1000000 /dev/zero | tr '\\0' ')'; printf '\\n3\\n'; } | "
                       "(ulimit -v 400000; exec \"$VANTREL_TRANSLATE\")"));
    QCOMPARE(run.out, QByteArray(" 1 2 +\n"));
    QVERIFY2(QRegularExpression("^<stdin>:2:[0-9]+: error: out of memory \\[out-of-memory\\]\n$")
                 .match(QString::fromUtf8(run.err))
                 .hasMatch(),
             run.err.constData());
    QCOMPARE(run.exitCode, 2);
}

void TestCli::outputThatCannotBeWritten_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");

    // The rows cover the different ways to reach the output: an argument, lines, a whole input,
    // records, a file and the two texts that need no input at all.
    QTest::newRow("argument") << QStringList{"1+2"} << QByteArray();
    QTest::newRow("refused argument") << QStringList{"1+"} << QByteArray();
    QTest::newRow("standard input") << QStringList() << QByteArray("1+2");
    QTest::newRow("whole") << QStringList{"-w"} << QByteArray("1\n2\n");
    // The escape is written with three digits so that it ends there: the bytes are 1, NUL and 2,
    // two records.
    QTest::newRow("records") << QStringList{"-z"} << bytes("1\0002");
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
    process.start(filterPath(), arguments);
    process.write(input);
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(hangTimeout));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Only the end is compared, because the refused argument first brings its own message on
    // standard error.
    QVERIFY(process.readAllStandardError().endsWith(
        "vantrel-translate: cannot write the output: No space left on device\n"));
    // Trouble with the output gives exit code 2 even where the input was refused, or where only
    // the help was asked for.
    QCOMPARE(process.exitCode(), 2);
}

void TestCli::nonBlockingStandardStreams_data()
{
    QTest::addColumn<bool>("nonBlockingInput");
    QTest::newRow("output read slowly") << false;
    QTest::newRow("input written slowly") << true;
}

// A parent may hand the filter a standard input or output on which reads and writes do not
// wait ("try again"); the filter waits itself, and every answer arrives.
void TestCli::nonBlockingStandardStreams()
{
#ifndef Q_OS_UNIX
    QSKIP("non-blocking descriptors are set with fcntl");
#else
    QFETCH(bool, nonBlockingInput);
    const int lines = 200000; // several times what a pipe holds
    const QByteArray input = QByteArray("1+2\nx*y\n").repeated(lines / 2);
    const QByteArray expected = QByteArray(" 1 2 +\n %x %y *\n").repeated(lines / 2);
    const QString inputPath = path("non-blocking-input.txt");
    const QString outputPath = path("non-blocking-output.txt");
    const QString errorPath = path("non-blocking-errors.txt");
    QVERIFY(writeFile(inputPath, input));
    // The names are converted before fork(), so the child has finished pointers to hand to the
    // system calls and need not allocate memory between fork() and exec.
    const QByteArray program = QFile::encodeName(filterPath());
    const QByteArray inputName = QFile::encodeName(inputPath);
    const QByteArray outputName = QFile::encodeName(outputPath);
    const QByteArray errorName = QFile::encodeName(errorPath);

    int channel[2];
    QVERIFY(pipe(channel) == 0);
    // The filter gets the reading end when its input is under test, and the writing end otherwise.
    // This process keeps the opposite one.
    const int childEnd = nonBlockingInput ? channel[0] : channel[1];
    const int ourEnd = nonBlockingInput ? channel[1] : channel[0];
    // The flag belongs to the open end of the pipe and not to the descriptor number, so it
    // survives dup2() and exec and reaches the filter. The end kept here stays blocking, which the
    // plain write() and read() below rely on.
    QVERIFY(fcntl(childEnd, F_SETFL, fcntl(childEnd, F_GETFL) | O_NONBLOCK) == 0);
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = nonBlockingInput ? childEnd : open(inputName.constData(), O_RDONLY);
        const int out = nonBlockingInput
                            ? open(outputName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                            : childEnd;
        const int err = open(errorName.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // If the setup fails the child leaves through _exit(), which runs none of the exit
        // handlers inherited from this process. The code 127 then fails the comparison with 0
        // below.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        // Without this the filter would inherit the writing end of its own input pipe and would
        // never see the end of that input.
        close(ourEnd);
        execl(program.constData(), program.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    QVERIFY(pid > 0);
    // The parent's copy of the child's end has to go too. While it is open, the read loop below
    // would wait for more even after the filter has ended.
    close(childEnd);

    // Each pause leaves the filter with nothing to read, or with a full pipe to write to.
    QByteArray received;
    if (nonBlockingInput) {
        for (qsizetype at = 0; at < input.size(); at += 16384) {
            // The pause lets the filter use up what it has and meet an empty pipe. A blocking
            // write returns after the whole piece is taken, so the full count is expected; the
            // last piece is shorter, and mid() ends it at the end of the input.
            QTest::qSleep(2);
            const QByteArray piece = input.mid(at, 16384);
            QCOMPARE(write(ourEnd, piece.constData(), size_t(piece.size())), ssize_t(piece.size()));
        }
    } else {
        // Long enough for the filter to fill the pipe and find that it cannot write. Further short
        // pauses follow in the loop, about once for each 64 KiB received, so that this happens
        // repeatedly.
        QTest::qSleep(200);
        char buffer[4096];
        ssize_t count;
        while ((count = read(ourEnd, buffer, sizeof buffer)) > 0) {
            received.append(buffer, int(count));
            if (received.size() % 65536 < 4096)
                QTest::qSleep(2);
        }
    }
    // For the slow input this is what ends the filter's input, so it must come before waitpid(),
    // which would otherwise wait for a filter that waits for more lines.
    close(ourEnd);
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    QVERIFY(WIFEXITED(status));

    QFile errors(errorPath);
    // Messages are checked before the exit code, so a failure shows what the filter said.
    QVERIFY(errors.open(QIODevice::ReadOnly));
    QCOMPARE(errors.readAll(), QByteArray());
    QCOMPARE(WEXITSTATUS(status), 0);
    if (nonBlockingInput) {
        QFile output(outputPath);
        QVERIFY(output.open(QIODevice::ReadOnly));
        received = output.readAll();
    }
    // The sizes are compared first because a difference there tells how much is missing. The texts
    // are over a megabyte long and are then compared with QVERIFY, which does not try to print
    // them.
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
#endif
}

void TestCli::coprocessGetsEachAnswerAtOnce_data()
{
    // `sent` and `answers` run in parallel: entry i of the second is what must arrive after entry
    // i of the first, before anything else is sent.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("sent");
    QTest::addColumn<QByteArrayList>("answers");
    QTest::addColumn<int>("expectedExit");

    // The last two lines are refused, and their empty answers must arrive just as promptly, or the
    // program at the other end would wait forever. They also make the final exit code 1.
    QTest::newRow("line feeds") << QStringList()
                                << QByteArrayList{"1+2\n", "sqrt(x)\n", "2(3)\n", "a;b\n"}
                                << QByteArrayList{" 1 2 +\n", "  %x sqrt\n", "\n", "\n"} << 1;
    // A carriage return ends a line at once; a line feed right after it ends nothing more.
    QTest::newRow("carriage returns and separators")
        << QStringList{"--lines"}
        << QByteArrayList{"1\r", "\n2\r\n", "3\xe2\x80\xa8", "4\xe2\x80\xa9", "5\n"}
        << QByteArrayList{" 1\n", " 2\n", " 3\n", " 4\n", " 5\n"} << 0;
    // The pieces cut through the byte-order mark and through U+2028. An empty answer means that
    // nothing is due yet. The last piece completes the separator after 4 and brings a whole line,
    // so two answers are due at once.
    QTest::newRow("a line in pieces")
        << QStringList()
        << QByteArrayList{"\xef",
                          "\xbb\xbf"
                          "1+",
                          "2",
                          "\n",
                          "4\xe2\x80",
                          "\xa8"
                          "3\n"}
        << QByteArrayList{"", "", "", " 1 2 +\n", "", " 4\n 3\n"} << 0;
    QTest::newRow("records") << QStringList{"-z"} << QByteArrayList{bytes("1+\n2\0"), bytes("x\0")}
                             << QByteArrayList{bytes(" 1 2 +\0"), bytes(" %x\0")} << 0;
    // The answer for the file is expected together with that for the first line sent, since the
    // file is read before standard input.
    QTest::newRow("lines of a file and of standard input")
        << QStringList{"-f", "one.txt", "-f", "-"} << QByteArrayList{"x\n", "y\n"}
        << QByteArrayList{" 1 2 +\n %x\n", " %y\n"} << 0;
    QTest::newRow("names from standard input")
        << QStringList{"--files0-from=-"} << QByteArrayList{bytes("one.txt\0"), bytes("bom.txt\0")}
        << QByteArrayList{" 1 2 +\n", " %x 2 *\n"} << 0;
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
    process.start(filterPath(), arguments);
    QVERIFY(process.waitForStarted());
    QByteArray received;
    for (qsizetype i = 0; i < sent.size(); ++i) {
        process.write(sent[i]);
        QVERIFY(process.waitForBytesWritten(hangTimeout));
        const QByteArray expected = received + answers[i];
        // Output may arrive in several parts, so it is collected until enough is there. Where no
        // answer is due the loop does not run; an answer that came too early is then caught by a
        // later comparison, since `received` is compared as a whole.
        while (received.size() < expected.size()) {
            QVERIFY2(process.waitForReadyRead(hangTimeout),
                     "no answer while the input is still open to: " + sent[i]);
            received += process.readAllStandardOutput();
        }
        QCOMPARE(received, expected);
        // The filter has to be waiting for more. Had it ended after an answer, the next write
        // would go nowhere.
        QCOMPARE(process.state(), QProcess::Running);
    }
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(hangTimeout));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Nothing may follow once the input is closed: the output in full is the answers joined and no
    // more.
    QCOMPARE(received + process.readAllStandardOutput(), answers.join());
    QCOMPARE(process.exitCode(), expectedExit);
}

// Where standard output and standard error are the same pipe or terminal, as with "2>&1", each
// message comes right after the empty line of its input.
void TestCli::messagesFollowTheirAnswersInOneStream()
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(filterPath(), QStringList());
    process.write("1\n2(3)\n4\n(5\n6\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(hangTimeout));
    QCOMPARE(process.readAll(), QByteArray(" 1\n"
                                           "\n"
                                           "<stdin>:2:2: error: expected an operator "
                                           "before '(' [syntax-error]\n"
                                           "    2 | 2(3)\n"
                                           "      |  ^\n"
                                           " 4\n"
                                           "\n"
                                           "<stdin>:4:3: error: unexpected end of line: "
                                           "expected ')' or an operator [unclosed-parenthesis]\n"
                                           "    4 | (5\n"
                                           "      |   ^\n"
                                           "<stdin>:4:1: note: to match this '(' [opened-here]\n"
                                           "    4 | (5\n"
                                           "      | ^\n"
                                           " 6\n"));
    QCOMPARE(process.exitCode(), 1);
}

// With an old filter this pipeline never ended and grew without bound, so the filter runs with
// a limit on its memory (ASan needs its large address space, and brings a limit of its own) and
// a time limit far beyond what a working filter needs.
static QByteArray runPipeline(const QString &script)
{
    const QString limit = sanitized
                              ? QStringLiteral("export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                                               "hard_rss_limit_mb=1024; ")
                              : QStringLiteral("ulimit -v 1048576; ");
    const Run run = runShell(limit + script);
    // Puts standard output before standard error whatever the order in which they were written, so
    // the expected text has one fixed form. The memory limit is 1 GiB in both variants; ulimit
    // counts in KiB.
    return run.out + run.err;
}

void TestCli::endlessInputPipelineEnds()
{
#ifdef Q_OS_WIN
    QSKIP("runs a POSIX shell script, which a Windows program cannot start");
#endif
    // head leaves after one line; the filter must have written it before the input ended, and
    // then ends at the closed pipe (SIGPIPE, status 141), not at the time limit (status 124).
    const QByteArray result = runPipeline(QStringLiteral(
        "yes 1+2 | (timeout 60 \"$VANTREL_TRANSLATE\"; echo \"filter $?\" >&2) | head -1"));
    QCOMPARE(result, QByteArray(" 1 2 +\nfilter 141\n"));
}

// Where the filter ignores SIGPIPE, as a child of some programs does, the closed pipe is an
// output that cannot be written.
void TestCli::closedPipeIsTrouble()
{
#ifdef Q_OS_WIN
    QSKIP("runs a POSIX shell script, which a Windows program cannot start");
#endif
    // A signal that the shell ignores through trap stays ignored in the programs it starts. The
    // write then fails with "Broken pipe" instead of ending the filter, which reports it and
    // returns 2 and not 141.
    const QByteArray result =
        runPipeline(QStringLiteral("yes 1+2 | (trap '' PIPE; timeout 60 \"$VANTREL_TRANSLATE\"; "
                                   "echo \"filter $?\" >&2) | head -1"));
    QCOMPARE(result, QByteArray(" 1 2 +\nvantrel-translate: cannot write the output: Broken pipe\n"
                                "filter 2\n"));
}

// A long stream of lines takes memory for the longest line only, so its peak stays far below the
// size of the input.
void TestCli::longLineStreamStaysSmall()
{
    if (sanitized)
        QSKIP("AddressSanitizer's shadow memory and quarantine make the peak meaningless");
    const qsizetype inputSize = 40 * 1024 * 1024;
    const QString inputPath = path("long-stream.txt");
    {
        // The block around the file closes it, and so writes out what is still buffered, before
        // the filter opens it.
        QFile input(inputPath);
        QVERIFY(input.open(QIODevice::WriteOnly));
        // A block of about 100 kB, nearly all of it the one long line, repeated until the file
        // holds at least 40 MiB. The long line keeps the test from passing merely because each
        // line is tiny.
        const QByteArray lines = "x1+x2*(x3-x4)/x5^2+sqrt(x6)-if(a<b)then(min(a,b))else(-c)\n"
                                 "1+2\n"
                                 "2(3)\n" +
                                 QByteArray("1+").repeated(50000) + "1\n";
        while (input.size() < inputSize)
            QVERIFY(input.write(lines) == lines.size());
    }
    const Peak peak = peakOf(filterPath(), {}, inputPath);
    // A negative value stands for a measurement that is not available, and is no reason to fail.
    if (peak.kibibytes < 0)
        QSKIP("this system cannot tell the peak memory of a child");
    QCOMPARE(peak.exitCode, 1); // "2(3)" is refused
    qInfo("peak resident memory for %lld MiB of lines: %lld KiB", qlonglong(inputSize >> 20),
          qlonglong(peak.kibibytes));
    // The bound is the size of the input in KiB, 40960. A filter that kept the stream, or its
    // answers, in memory would exceed it, while one that holds a line at a time stays well under.
    QVERIFY2(peak.kibibytes < inputSize / 1024,
             qPrintable(QStringLiteral("peak %1 KiB").arg(peak.kibibytes)));
}

// Supplies main() with a QCoreApplication, so the test runs without a display. The .moc file below
// is included because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
