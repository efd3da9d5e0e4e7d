// A small job through the output writer, killed by the crash tests at a chosen system call:
//   talvorn_output_crash_writer <destination> folder|file|zip|fail <crash kind>|none <n> <notes folder>
// "folder" writes a small tree and commits, "file" one file, "zip" the tree as one ZIP file, "fail"
// the tree and then discards as a failing job does. Prints COMMITTED or DISCARDED <true|false> or the error's sentence, then how many
// calls of each kind the run made.
#include "TALVORN/files/archives/ZIPBuildState.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/ArchiveOutputWriter.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "tests/output/CrashJob.h"
#include "tests/output/FaultyFileOps.h"

#include <cstdio>
#include <cstdlib>

using namespace talvorn;

namespace {

int finish(testing::FaultyFileOps& ops, const QByteArray& line, int code)
{
    std::printf("%s\n", line.constData());
    for (const char* kind : {"write", "fsync", "syncfs", "mkdirat", "openat", "unlinkat", "renameat2"})
        std::printf("COUNT %s %d\n", kind, ops.kindCount(QString::fromLatin1(kind)));
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return 64;
    const ArchiveWorkingNames notes(QString::fromLocal8Bit(argv[5]));
    const QString destinationPath = QString::fromLocal8Bit(argv[1]);
    const QString mode = QString::fromLatin1(argv[2]);
    FileOpsLinux real;
    testing::FaultyFileOps ops(real);
    if (QByteArray(argv[3]) != "none")
        ops.crashAt(QString::fromLatin1(argv[3]), std::atoi(argv[4]));

    const auto destination = ArchiveDestination::capture(real, destinationPath);
    if (!destination)
        return finish(ops, destination.error().message.toUtf8(), 2);
    const bool zip = mode == QLatin1String("zip");
    const bool folder = mode != QLatin1String("file") && !zip;
    const QString name = zip ? testing::crashJobZipName : folder ? testing::crashJobFolderName : testing::crashJobFileName;
    auto writer = ArchiveOutputWriter::open(ops, *destination, name, folder, std::nullopt, zip,
                                            ArchiveOutputWriter::defaultFileLimit, {}, &notes);
    if (!writer)
        return finish(ops, writer.error().message.toUtf8(), 2);
    std::expected<void, ArchiveError> result;
    if (folder) {
        result = (*writer)->makeDirectory();
        for (const auto& [path, bytes] : testing::crashJobTree()) {
            if (!result)
                break;
            result = (*writer)->writeFile(path, [&bytes](ArchiveFileSink& sink) { return sink.write(bytes); });
        }
    } else if (zip) {
        result = (*writer)->writeFile(name, [](ArchiveFileSink& sink) -> std::expected<void, ArchiveError> {
            ZIPBuildState state;
            for (const auto& [path, bytes] : testing::crashJobTree()) {
                if (auto added = state.appendEntry(path, false, bytes, QDateTime::fromSecsSinceEpoch(1700000000),
                                                   ArchiveCompression::deflate, sink);
                    !added)
                    return added;
            }
            if (auto finished = state.finish(sink); !finished)
                return std::unexpected(finished.error());
            return {};
        });
    } else {
        result = (*writer)->writeFile(name, [](ArchiveFileSink& sink) { return sink.write(testing::crashJobFile()); });
    }
    if (result && mode == QLatin1String("fail"))
        result = std::unexpected(ArchiveError::writeFailed());
    if (result)
        result = (*writer)->commit();
    if (!result) {
        const bool clean = (*writer)->discard();
        return finish(ops, "DISCARDED " + QByteArray(clean ? "true " : "false ") + result.error().message.toUtf8(), 3);
    }
    return finish(ops, "COMMITTED", 0);
}
