// One archive job through the archives engine, as the Archives page runs it, for scripts/bench-archives
// to time from outside against bsdtar on the same trees and archives:
//   talvorn_archive_bench create <parent> <name> <source>...   a new ZIP <parent>/<name>.zip (deflate)
//   talvorn_archive_bench list <zip>                           the ZIP read and its listing checked
//   talvorn_archive_bench extract <zip> <parent> <name>        the ZIP read and extracted into <parent>/<name>
//   talvorn_archive_bench list-other <archive>                 a tar.gz, tar.xz or 7z read and listed, as when dropped
//   talvorn_archive_bench extract-other <archive> <parent> <name>   the same listed and extracted
// Prints the output's path and file count; exits 2 with the error's sentence when the job fails.
#include "TALVORN/files/archives/ArchiveEngine.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/output/FileOpsLinux.h"
#include "platform/paths/Paths.h"

#include <QDir>

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace talvorn;

namespace {

template <typename T> std::optional<T> await(QFuture<std::expected<T, ArchiveFailure>> future)
{
    future.waitForFinished();
    const std::expected<T, ArchiveFailure> outcome = future.result();
    if (!outcome) {
        std::fprintf(stderr, "%s\n", qPrintable(outcome.error().message));
        return std::nullopt;
    }
    return *outcome;
}

int report(const std::optional<ArchiveOutput>& output)
{
    if (!output)
        return 2;
    std::printf("%s %lld\n", qPrintable(output->url.toLocalFile()), static_cast<long long>(output->fileCount));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const QString command = arguments.value(0);
    // The notes of unfinished outputs go where the application keeps them, so a run killed here is
    // cleared by the application's next start as a killed job of its own would be.
    ArchiveEngine engine(std::make_shared<FileOpsLinux>(),
                         std::make_shared<ArchiveWorkingNames>(QDir(platform::Paths::fromEnvironment().applicationSupport)
                                                                   .filePath(QLatin1String(ArchiveWorkingNames::notesFolderName))));

    if (command == QLatin1String("create") && arguments.size() >= 4) {
        const auto plan = await(engine.capturePlan(arguments.mid(3)));
        const auto destination = plan ? await(engine.captureDestination(arguments[1])) : std::nullopt;
        if (!destination)
            return 2;
        return report(await(engine.createZIP(*plan, *destination, arguments[2], ArchiveCompression::deflate, {})));
    }
    if (command == QLatin1String("list") && arguments.size() == 2) {
        const auto contents = await(engine.readZIP(arguments[1]));
        if (!contents)
            return 2;
        std::printf("%lld entries\n", static_cast<long long>(contents->entries.size()));
        return 0;
    }
    if (command == QLatin1String("extract") && arguments.size() == 4) {
        const auto contents = await(engine.readZIP(arguments[1]));
        const auto destination = contents ? await(engine.captureDestination(arguments[2])) : std::nullopt;
        if (!destination)
            return 2;
        return report(await(engine.extractZIP(*contents, *destination, arguments[3], {})));
    }
    if (command == QLatin1String("list-other") && arguments.size() == 2) {
        const auto listing = await(engine.readOther(arguments[1], std::nullopt));
        if (!listing)
            return 2;
        std::printf("%lld entries\n", static_cast<long long>(listing->entries.size()));
        return 0;
    }
    if (command == QLatin1String("extract-other") && arguments.size() == 4) {
        const auto listing = await(engine.readOther(arguments[1], std::nullopt));
        const auto destination = listing ? await(engine.captureDestination(arguments[2])) : std::nullopt;
        if (!destination)
            return 2;
        return report(await(engine.extractOther(*listing, std::nullopt, *destination, arguments[3], false, {})));
    }
    std::fprintf(stderr, "usage: talvorn_archive_bench create <parent> <name> <source>... | list <zip> | "
                         "extract <zip> <parent> <name> | list-other <archive> | extract-other <archive> <parent> <name>\n");
    return 64;
}
