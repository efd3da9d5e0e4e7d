// The quick video converter on the path a user waits on, for scripts/bench-video to time from outside
// beside the ffmpeg command with the same settings:
//   talvorn_video_bench convert <mp4|hevc|mov|audio|gif> <original|uhd|fullHD|hd|small> <source> <folder> [rate]
//   talvorn_video_bench estimate <format> <size> <source>
// Prints the new file or the estimate in bytes; exits 2 with the error's sentence when the work fails.
#include "TALVORN/files/video/VideoQuickConverter.h"
#include "TALVORN/files/video/VideoQuickMedia.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace talvorn;

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 5)
        return fail(QStringLiteral("usage: talvorn_video_bench convert|estimate <format> <size> <source> [folder] [rate]"));
    const std::optional<VideoQuickFormat> format = VideoQuickMedia::formatFromRawValue(arguments.at(2));
    const std::optional<VideoQuickSize> size = VideoQuickMedia::sizeFromRawValue(arguments.at(3));
    if (!format || !size)
        return fail(QStringLiteral("unknown format or size"));
    const QString source = arguments.at(4);
    if (arguments.at(1) == QStringLiteral("estimate")) {
        const std::optional<VideoQuickFacts> facts = VideoQuickMedia::readFacts(source);
        if (!facts)
            return fail(QStringLiteral("the source can't be read"));
        const std::optional<qint64> estimate = VideoQuickMedia::estimateBytes(*facts, *format, *size, false, 12);
        std::printf("%lld\n", static_cast<long long>(estimate.value_or(0)));
        return 0;
    }
    if (arguments.at(1) != QStringLiteral("convert") || arguments.size() < 6)
        return fail(QStringLiteral("usage: talvorn_video_bench convert <format> <size> <source> <folder> [rate]"));
    const int rate = arguments.size() > 6 ? arguments.at(6).toInt() : 12;
    const auto made = VideoQuickConverter::convertInto(source, arguments.at(5), VideoQuickConverter::outputBaseName(source, *format, *size),
                                                       *format, *size, false, rate, {});
    if (!made)
        return fail(made.error().message());
    std::printf("%s\n", qPrintable(*made));
    return 0;
}
