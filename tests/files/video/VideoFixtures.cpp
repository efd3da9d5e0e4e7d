/*
 * Builds small video and sound files for the tests with the real command-line tools and reads
 * facts back from the results. Every call to a tool goes through one process helper, which turns a
 * missing, slow or failing tool into a failure of the running test. Callers learn of it only by a
 * false, empty or negative result, so they still have to check before using a path or a value. The
 * remaining helpers read a file's bytes or a folder's names for before-and-after comparisons.
 */
#include "tests/files/video/VideoFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace talvorn::testing {

namespace {

// ADD_FAILURE marks the test as failed but does not leave it, so the return value is what lets a
// caller stop early.
bool runTool(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess tool;
    tool.setProgram(program);
    tool.setArguments(arguments);
    // With the null device as input, a tool that asks a question reads end of file instead of
    // waiting for an answer.
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start();
    if (!tool.waitForStarted(10000)) {
        ADD_FAILURE() << program.toStdString() << " is not installed: scripts/install-deps installs it.";
        return false;
    }
    // Clips are tiny; a minute is a generous bound on the busiest machine.
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        // Waits for the killed process to end, since destroying a QProcess that still runs warns
        // and blocks.
        tool.waitForFinished(5000);
        ADD_FAILURE() << program.toStdString() << " did not finish within a minute.";
        return false;
    }
    // Handed over before the exit check, so the caller's buffer is filled even when the result is
    // false.
    const QByteArray out = tool.readAllStandardOutput();
    if (output)
        *output = out;
    // The exit code means something only after a normal exit, so a crash is tested for first.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << tool.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

} // namespace

bool runFFmpeg(const QStringList& arguments)
{
    return runTool(QStringLiteral("ffmpeg"),
                   QStringList{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                               QStringLiteral("error"), QStringLiteral("-y")} +
                       arguments,
                   nullptr);
}

QString makeClip(const QString& folder, const QString& name, const QString& size, double seconds, int rate,
                 const QStringList& extra, bool sound)
{
    const QString path = QDir(folder).filePath(name);
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                          QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(rate).arg(seconds)};
    // The tone becomes the second input, so both inputs stand before the codec options, which
    // belong to the output.
    if (sound)
        arguments += {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds)};
    arguments += {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
    if (sound)
        arguments += {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")};
    // Added after the codec choices because the last matching option wins: "-c:v libvpx" here
    // replaces libx264.
    arguments += extra;
    arguments.append(path);
    return runFFmpeg(arguments) ? path : QString();
}

QString turnedCopy(const QString& path, const QString& name)
{
    const QString copy = QFileInfo(path).dir().filePath(name);
    // Only a stream copy keeps the mark in this version of the command.
    return runFFmpeg({QStringLiteral("-i"), path, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
                      QStringLiteral("rotate=90"), copy})
               ? copy
               : QString();
}

QStringList probe(const QString& path, const QString& kind, const QString& entries)
{
    QByteArray out;
    if (!runTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), kind + QStringLiteral(":0"),
                  QStringLiteral("-show_entries"), entries, QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"),
                  path},
                 &out))
        return {};
    // The output ends in a newline; skipping empty parts keeps an empty last entry out of the
    // list.
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int countFrames(const QString& path)
{
    QByteArray out;
    if (!runTool(QStringLiteral("ffprobe"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"), QStringLiteral("-select_streams"),
                  QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("stream=nb_read_frames"),
                  QStringLiteral("-of"), QStringLiteral("csv=p=0"), path},
                 &out))
        return -1;
    // Text that is not a number gives 0, while -1 means that the tool itself failed.
    return QString::fromUtf8(out).trimmed().toInt();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that can't be opened and an empty file give the same empty result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesIn(const QString& folder)
{
    // Sorted by name with case counted, so capitals come before small letters in expected lists.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace talvorn::testing
