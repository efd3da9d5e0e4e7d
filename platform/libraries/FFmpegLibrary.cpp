#include "platform/libraries/FFmpegLibrary.h"

#include "platform/libraries/SystemLibrary.h"

#include <QCoreApplication>
#include <atomic>
#include <mutex>

namespace talvorn::platform {

namespace {

std::atomic<const FFmpegFunctions*> published = nullptr;

constexpr size_t kLargestFFmpegBlock = size_t(256) << 20;

} // namespace

std::expected<const FFmpegFunctions*, PlatformError> ffmpegLibrary() {
    // Asked for once per packet by some callers: once loaded, the table is reached without the lock.
    if (const FFmpegFunctions* functions = published.load(std::memory_order_acquire))
        return functions;

    static std::mutex loading;
    static FFmpegFunctions table;
    const std::lock_guard lock(loading);
    if (const FFmpegFunctions* functions = published.load(std::memory_order_relaxed))
        return functions;
    // The versioned names of the interface this was built against.
    auto library = SystemLibrary::open(
        {"libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR),
         "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR), "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR),
         "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR), "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)},
        QCoreApplication::translate("FFmpegLibrary", "reading and writing sound and video"));
    if (!library)
        return std::unexpected(library.error());
    FFmpegFunctions functions;
#define TALVORN_FFMPEG_RESOLVE(name) library->resolve(functions.name, #name);
    TALVORN_FFMPEG_FUNCTIONS(TALVORN_FFMPEG_RESOLVE)
#undef TALVORN_FFMPEG_RESOLVE
    if (auto complete = library->finish(); !complete)
        return std::unexpected(complete.error());
    // Every failure reaches the user as a sentence of ours; FFmpeg's own lines are for its errors only.
    functions.av_log_set_level(AV_LOG_ERROR);
    // A damaged file can declare tables of billions of entries in a few bytes, and FFmpeg reserves them
    // before reading: capped, such a file is refused with "Cannot allocate memory" instead of taking
    // gigabytes. The largest block a real file needs, an 8K frame in full colour, is about half of it.
    functions.av_max_alloc(kLargestFFmpegBlock);
    table = functions;
    published.store(&table, std::memory_order_release);
    return &table;
}

std::expected<void, QString> ffmpegReady() {
    if (auto loaded = ffmpegLibrary(); !loaded)
        return std::unexpected(loaded.error().message);
    return {};
}

const FFmpegFunctions& ffmpeg() { return *published.load(std::memory_order_acquire); }

QString ffmpegSentence(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(code, text, sizeof text);
    QString line = QString::fromUtf8(text);
    if (!line.isEmpty())
        line[0] = line[0].toUpper();
    return line.endsWith(QLatin1Char('.')) ? line : line + QLatin1Char('.');
}

} // namespace talvorn::platform
