/*
 * Starts child processes for the tests, waits for them and hands back what they printed and how
 * they exited. Filter and shell runs differ only in how the process is set up; both then pass
 * through one shared path that feeds input, waits and collects. Memory measurement goes through
 * the helper program instead and parses its one-line report.
 */
#include "testsupport.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace vantrel::testsupport {

namespace {

// AddressSanitizer notes once per process that it does not fully follow stack switching, which
// the translator does for deep input (and tells the sanitizer about): the note is not the
// program's.
QByteArray withoutSanitizerNotes(const QByteArray &err)
{
    if (!sanitized)
        return err;
    QByteArray kept;
    for (const QByteArray &line : err.split('\n')) {
        if (!line.contains("WARNING: ASan doesn't fully support makecontext/swapcontext"))
            kept += line + '\n';
    }
    // Splitting gives one piece more than there are newlines, so the loop adds one newline too
    // many: "a\nb" becomes "a\nb\n" before this cut.
    kept.chop(1);
    return kept;
}

Run finish(QProcess &process, const QByteArray &input, bool writeInput)
{
    Run run;
    if (!process.waitForStarted()) {
        run.err = "could not start " + process.program().toLocal8Bit();
        return run;
    }
    // Closing the channel gives the child end of input, without which one that reads to the end
    // would wait until the timeout.
    if (writeInput) {
        process.write(input);
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(hangTimeout) || process.exitStatus() != QProcess::NormalExit) {
        run.err = "the program did not finish normally";
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = withoutSanitizerNotes(process.readAllStandardError());
    run.exitCode = process.exitCode();
    return run;
}

} // namespace

QString filterPath()
{
    return QStringLiteral(VANTREL_TRANSLATE_PATH);
}

Run runFilter(const QStringList &arguments, const QByteArray &input, const QString &folder,
              const QString &inputFile)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    if (!inputFile.isEmpty())
        process.setStandardInputFile(inputFile);
    process.start(filterPath(), arguments);
    return finish(process, input, inputFile.isEmpty());
}

Run runShell(const QString &script, const QByteArray &input, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VANTREL_TRANSLATE"), filterPath());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    return finish(process, input, true);
}

Peak peakOf(const QString &program, const QStringList &arguments, const QString &inputFile)
{
    QProcess helper;
    helper.start(QStringLiteral(VANTREL_PEAK_PATH), QStringList{inputFile, program} + arguments);
    Peak peak;
    // A helper that cannot start also ends here, with both fields still -1. A measured program's
    // own nonzero status does not: the helper prints it and exits 0.
    if (!helper.waitForFinished(hangTimeout) || helper.exitStatus() != QProcess::NormalExit ||
        helper.exitCode() != 0)
        return peak;
    // "3 20480\n" becomes exit code 3 and 20480 KiB.
    const QList<QByteArray> report = helper.readAllStandardOutput().trimmed().split(' ');
    if (report.size() == 2) {
        peak.exitCode = report[0].toInt();
        peak.kibibytes = report[1].toLongLong();
    }
    return peak;
}

} // namespace vantrel::testsupport
