// The filter on a Windows console: what it writes there reads as the same text as what it writes
// into a pipe, non-ASCII letters included, and what is typed into the console reaches it as the
// same text as the same letters piped in as UTF-8. The test program makes a console of its own
// and reads the characters back from the console's screen buffer.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

#include <vector>

namespace {

const QString filterPath = QStringLiteral(VANTREL_TRANSLATE_PATH);

// How long one run of the filter may take before it counts as hung: about a second under Wine
// on a quiet machine, many times that while other builds share its cores.
constexpr int hangTimeout = 300000;

QString commandLine(const QStringList &arguments)
{
    QString line = '"' + QDir::toNativeSeparators(filterPath) + '"';
    for (const QString &argument : arguments)
        line += QStringLiteral(" \"") + argument + '"';
    return line;
}

// The filter's output when standard output and standard error are one pipe, as UTF-8 text.
QString pipedRun(const QStringList &arguments, const QByteArray &input, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(filterPath, arguments);
    if (!process.waitForStarted(hangTimeout))
        return QStringLiteral("could not start the filter");
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(hangTimeout))
        return QStringLiteral("the filter did not finish");
    return QString::fromUtf8(process.readAll());
}

// Starts the filter with the given handles (or the console's, where none are given) and waits
// for it. Returns its exit code, or -1.
int runWithHandles(const QStringList &arguments, const QString &folder, HANDLE in = nullptr,
                   HANDLE out = nullptr, HANDLE err = nullptr)
{
    std::wstring line = commandLine(arguments).toStdWString();
    const std::wstring directory = QDir::toNativeSeparators(folder).toStdWString();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (in) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
    }
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, in != nullptr, 0, nullptr,
                        directory.c_str(), &startup, &process))
        return -1;
    CloseHandle(process.hThread);
    DWORD code = DWORD(-1);
    if (WaitForSingleObject(process.hProcess, hangTimeout) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 9);
    CloseHandle(process.hProcess);
    return int(code);
}

} // namespace

class TestConsole : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outputOnConsole_data();
    void outputOnConsole();
    void inputFromConsole_data();
    void inputFromConsole();
    void cleanupTestCase();

private:
    void clearScreen();
    QString screenText();

    QTemporaryDir m_files;
    HANDLE m_screen = INVALID_HANDLE_VALUE;
    HANDLE m_keyboard = INVALID_HANDLE_VALUE;
};

void TestConsole::initTestCase()
{
    QVERIFY(m_files.isValid());
    QFile file(m_files.filePath(QString::fromUtf8("daten ü.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("x^2\n(\xc3\xa4\n\xce\xb1+1\n") > 0);
    file.close();

    // On a console the filter colours its messages, in a pipe it does not; the text is what
    // is compared here, so both runs are asked for none.
    QVERIFY(qputenv("NO_COLOR", "1"));

    // A console of this program's own, which the filter started without handles shares.
    FreeConsole();
    QVERIFY2(AllocConsole(), qPrintable(QString::number(GetLastError())));
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    m_screen =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    m_keyboard =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherited, OPEN_EXISTING, 0, nullptr);
    QVERIFY(m_screen != INVALID_HANDLE_VALUE);
    QVERIFY(m_keyboard != INVALID_HANDLE_VALUE);

    // Messages end with their names and pass the usual 80 columns: on a narrow screen they would
    // wrap where the pipe's text does not.
    CONSOLE_SCREEN_BUFFER_INFO info;
    QVERIFY(GetConsoleScreenBufferInfo(m_screen, &info));
    QVERIFY(SetConsoleScreenBufferSize(m_screen, COORD{250, info.dwSize.Y}));
}

void TestConsole::clearScreen()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    QVERIFY(GetConsoleScreenBufferInfo(m_screen, &info));
    DWORD written = 0;
    const COORD origin = {0, 0};
    QVERIFY(FillConsoleOutputCharacterW(m_screen, L' ', DWORD(info.dwSize.X) * info.dwSize.Y,
                                        origin, &written));
    QVERIFY(SetConsoleCursorPosition(m_screen, origin));
}

// The screen's lines up to the cursor, without the spaces that fill each line to its end.
QString TestConsole::screenText()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(m_screen, &info))
        return QStringLiteral("no screen buffer");
    QString text;
    std::vector<wchar_t> row(size_t(info.dwSize.X));
    for (SHORT y = 0; y < info.dwCursorPosition.Y; ++y) {
        DWORD read = 0;
        ReadConsoleOutputCharacterW(m_screen, row.data(), DWORD(row.size()), COORD{0, y}, &read);
        QString line = QString::fromWCharArray(row.data(), int(read));
        while (line.endsWith(' '))
            line.chop(1);
        text += line + '\n';
    }
    return text;
}

void TestConsole::outputOnConsole_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("answer") << QStringList{"1+2*3"};
    QTest::newRow("non-ASCII argument, refused") << QStringList{QString::fromUtf8("α+1")};
    QTest::newRow("non-ASCII file name, missing") << QStringList{"-f", QString::fromUtf8("αβ.txt")};
    QTest::newRow("answers and messages from a file")
        << QStringList{"-f", QString::fromUtf8("daten ü.txt")};
    QTest::newRow("usage error") << QStringList{QString::fromUtf8("--ä")};
}

// The console shows the characters the pipe carries as UTF-8 bytes, in the same order.
void TestConsole::outputOnConsole()
{
    QFETCH(QStringList, arguments);
    const QString expected = pipedRun(arguments, {}, m_files.path());
    QVERIFY(!expected.isEmpty());
    QString piped;
    for (QString line : expected.split('\n')) {
        while (line.endsWith(' '))
            line.chop(1);
        piped += line + '\n';
    }
    piped.chop(1); // the text ends with a line end, which left an empty last part

    clearScreen();
    QVERIFY(runWithHandles(arguments, m_files.path()) >= 0);
    QCOMPARE(screenText(), piped);
}

void TestConsole::inputFromConsole_data()
{
    QTest::addColumn<QString>("typed");

    QTest::newRow("answer") << QStringLiteral("1+2*3\n");
    QTest::newRow("lines with non-ASCII letters") << QString::fromUtf8("x+1\nα+β\n(ü\nsqrt(2)\n");
}

// Keys typed into the console, then Ctrl+Z on a line of its own, reach the filter as the same
// text as the UTF-8 bytes of the same letters on a pipe.
void TestConsole::inputFromConsole()
{
    QFETCH(QString, typed);
    const QString expected = pipedRun({}, typed.toUtf8(), m_files.path());

    QVERIFY(FlushConsoleInputBuffer(m_keyboard));
    std::vector<INPUT_RECORD> keys;
    const auto press = [&keys](wchar_t character, WORD key, DWORD control) {
        for (const BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD record = {};
            record.EventType = KEY_EVENT;
            record.Event.KeyEvent.bKeyDown = down;
            record.Event.KeyEvent.wRepeatCount = 1;
            record.Event.KeyEvent.wVirtualKeyCode = key;
            record.Event.KeyEvent.uChar.UnicodeChar = character;
            record.Event.KeyEvent.dwControlKeyState = control;
            keys.push_back(record);
        }
    };
    for (const QChar c : typed) {
        if (c == '\n')
            press(L'\r', VK_RETURN, 0);
        else
            press(wchar_t(c.unicode()), 0, 0);
    }
    press(wchar_t(0x1a), 'Z', LEFT_CTRL_PRESSED);
    press(L'\r', VK_RETURN, 0);
    DWORD written = 0;
    QVERIFY(WriteConsoleInputW(m_keyboard, keys.data(), DWORD(keys.size()), &written));
    QCOMPARE(written, DWORD(keys.size()));

    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    QVERIFY(CreatePipe(&reader, &writer, &inherited, 0));
    SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    clearScreen();
    const int status = runWithHandles({}, m_files.path(), m_keyboard, writer, writer);
    CloseHandle(writer);
    QByteArray output;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(reader, buffer, sizeof buffer, &count, nullptr) && count > 0)
        output.append(buffer, int(count));
    CloseHandle(reader);
    QVERIFY(status >= 0);
    QCOMPARE(QString::fromUtf8(output), expected);
}

// The console's host ends when no program is attached to it any more, and with it the copies
// of this program's standard handles it holds, which would keep a reader of them waiting.
void TestConsole::cleanupTestCase()
{
    CloseHandle(m_screen);
    CloseHandle(m_keyboard);
    FreeConsole();
}

QTEST_GUILESS_MAIN(TestConsole)
#include "tst_console.moc"
