#include "TALVORN/files/video/VideoToolRecords.h"

#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/ExactJson.h"
#include "TALVORN/output/StoredChoice.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace talvorn {

QString rawValue(VideoToolFormat format)
{
    return format == VideoToolFormat::mov ? QStringLiteral("QuickTime MOV") : QStringLiteral("MP4");
}

QString rawValue(VideoToolPreset preset)
{
    switch (preset) {
    case VideoToolPreset::highest: return QStringLiteral("Highest quality");
    case VideoToolPreset::hd1080: return QStringLiteral("1080p");
    case VideoToolPreset::hd720: return QStringLiteral("720p");
    case VideoToolPreset::sd480: return QStringLiteral("480p");
    }
    return {};
}

QString rawValue(VideoToolTargetScope scope)
{
    return scope == VideoToolTargetScope::batch ? QStringLiteral("Entire batch") : QStringLiteral("Each video");
}

std::optional<VideoToolFormat> videoToolFormatFromRaw(const QString& raw)
{
    return choiceStoredAs({VideoToolFormat::mp4, VideoToolFormat::mov}, rawValue, raw);
}

std::optional<VideoToolPreset> videoToolPresetFromRaw(const QString& raw)
{
    return choiceStoredAs(permittedPresets(VideoToolPreset::sd480), rawValue, raw);
}

QString fileExtension(VideoToolFormat format)
{
    return format == VideoToolFormat::mov ? QStringLiteral("mov") : QStringLiteral("mp4");
}

QList<VideoToolPreset> permittedPresets(VideoToolPreset smallest)
{
    QList<VideoToolPreset> ladder;
    for (const VideoToolPreset preset :
         {VideoToolPreset::highest, VideoToolPreset::hd1080, VideoToolPreset::hd720, VideoToolPreset::sd480}) {
        ladder.append(preset);
        if (preset == smallest)
            break;
    }
    return ladder;
}

std::optional<QSize> presetBox(VideoToolPreset preset)
{
    switch (preset) {
    case VideoToolPreset::hd1080: return QSize(1920, 1080);
    case VideoToolPreset::hd720: return QSize(1280, 720);
    case VideoToolPreset::sd480: return QSize(640, 480);
    case VideoToolPreset::highest: break;
    }
    return std::nullopt;
}

std::optional<double> presetLongestEdge(VideoToolPreset preset)
{
    switch (preset) {
    case VideoToolPreset::hd1080: return 1922;
    case VideoToolPreset::hd720: return 1282;
    case VideoToolPreset::sd480: return 642;
    case VideoToolPreset::highest: break;
    }
    return std::nullopt;
}

std::optional<QString> VideoToolOptions::validationMessage() const
{
    if (targetDecimalBytes && targetEnabled) {
        if (*targetDecimalBytes >= 1000 && *targetDecimalBytes <= 128'000'000)
            return std::nullopt;
        return QStringLiteral("Enter a maximum size from 1 to 128,000 KB.");
    }
    if (targetMegabytes >= 1 && targetMegabytes <= maximumMegabytes)
        return std::nullopt;
    return QStringLiteral("Choose a target from 1 to %1 MB.").arg(maximumMegabytes);
}

std::optional<qint64> VideoToolOptions::targetBytes() const
{
    if (!targetEnabled)
        return std::nullopt;
    if (targetDecimalBytes) {
        if (*targetDecimalBytes >= 1000 && *targetDecimalBytes <= 128'000'000)
            return *targetDecimalBytes;
        return std::nullopt;
    }
    if (targetMegabytes >= 1 && targetMegabytes <= maximumMegabytes)
        return targetMegabytes * 1'000'000;
    return std::nullopt;
}

qint64 VideoToolPreview::outputBytes() const
{
    qint64 total = 0;
    for (const VideoToolResult& result : results)
        total += result.data.size();
    return total;
}

bool VideoToolPreview::fitsLimits() const
{
    if (options.validationMessage() || results.isEmpty() || results.size() > 8)
        return false;
    for (const VideoToolResult& result : results) {
        if (result.data.isEmpty() || result.data.size() > videoToolFileLimit)
            return false;
    }
    const qint64 total = outputBytes();
    if (total > batchLimit)
        return false;
    const std::optional<qint64> target = options.targetBytes();
    if (!target)
        return true;
    if (options.targetScope == VideoToolTargetScope::batch)
        return total <= *target;
    return std::all_of(results.cbegin(), results.cend(),
                       [&](const VideoToolResult& result) { return result.data.size() <= *target; });
}

namespace {

// The shortest text that reads back as the same double, whole numbers with ".0".
QString shortest(double value)
{
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(written.ptr - buffer));
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

std::expected<void, VideoToolError> verifyConversion(const VideoToolInfo& output, const VideoToolInfo& source,
                                                     VideoToolPreset preset)
{
    if (auto valid = output.validate(); !valid)
        return valid;
    const double tolerance = source.frameRate > 0 ? std::clamp(2.0 / source.frameRate, 0.1, 0.2) : 0.1;
    const auto near = [tolerance](double a, double b) { return std::abs(a - b) <= tolerance; };
    if (!near(output.duration, source.duration) || !near(output.videoStart, source.videoStart) ||
        !near(output.videoDuration, source.videoDuration) || output.audioChannels != source.audioChannels) {
        return std::unexpected(VideoToolError::verification(
            QStringLiteral("timing or audio channels changed (duration %1 \u2192 %2, video start %3 \u2192 %4, video "
                           "duration %5 \u2192 %6, channels %7 \u2192 %8)")
                .arg(shortest(source.duration), shortest(output.duration), shortest(source.videoStart),
                     shortest(output.videoStart), shortest(source.videoDuration), shortest(output.videoDuration))
                .arg(source.audioChannels)
                .arg(output.audioChannels)));
    }
    if (source.audioChannels > 0) {
        if (!output.audioStart || !source.audioStart || !output.audioDuration || !source.audioDuration ||
            !near(*output.audioStart, *source.audioStart) || !near(*output.audioDuration, *source.audioDuration))
            return std::unexpected(VideoToolError::verification(QStringLiteral("audio timing changed")));
    }
    const double sourceAspect = source.width / source.height;
    const double outputAspect = output.width / output.height;
    if (output.width > source.width + 2 || output.height > source.height + 2 ||
        std::abs(sourceAspect - outputAspect) / sourceAspect > 0.015) {
        return std::unexpected(VideoToolError::verification(
            QStringLiteral("frame dimensions changed from %1 \u00d7 %2 to %3 \u00d7 %4 outside the permitted scaling")
                .arg(shortest(source.width), shortest(source.height), shortest(output.width), shortest(output.height))));
    }
    const double longer = output.height >= output.width ? output.height : output.width;
    if (const std::optional<double> limit = presetLongestEdge(preset); limit && longer > *limit)
        return std::unexpected(VideoToolError::verification(QStringLiteral("the output exceeds the selected resolution")));
    return {};
}

std::expected<QString, std::variant<VideoToolError, ArchiveError>> preparedVideoName(const QString& path, qint64 number,
                                                                                     VideoToolFormat format)
{
    if (number < 1 || number > 8)
        return std::unexpected(VideoToolError::limit());
    QString base = QFileInfo(path).completeBaseName();
    if (QFileInfo(path).suffix().isEmpty())
        base = QFileInfo(path).fileName();
    // Whole characters only: a surrogate pair is never split.
    while (base.toUtf8().size() > 180) {
        base.chop(base.size() >= 2 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
    }
    if (base.isEmpty())
        base = QStringLiteral("Video");
    const QString name = QStringLiteral("%1 - %2.%3").arg(number, 2, 10, QLatin1Char('0')).arg(base, fileExtension(format));
    const auto components = sanitizedArchiveEntryPath(name, false);
    if (!components)
        return std::unexpected(components.error());
    if (components->size() != 1)
        return std::unexpected(ArchiveError::unsafePath(name));
    return name;
}

QByteArray VideoPreparationPreferences::encoded() const
{
    return QByteArrayLiteral("{\"version\":") + QByteArray::number(version) + QByteArrayLiteral(",\"enabled\":") +
           (enabled ? "true" : "false") + QByteArrayLiteral(",\"keepAwake\":") + (keepAwake ? "true" : "false") + "}";
}

std::optional<VideoPreparationPreferences> VideoPreparationPreferences::decode(const QByteArray& data)
{
    if (data.size() > storedLimit)
        return std::nullopt;
    const std::optional<ExactJson> json = ExactJson::parse(data);
    if (!json || json->type != ExactJson::Type::object)
        return std::nullopt;
    const auto field = [&](const char* name) -> const ExactJson* {
        const auto found = json->object.find(QString::fromLatin1(name));
        return found == json->object.end() ? nullptr : &found->second;
    };
    const ExactJson* version = field("version");
    const ExactJson* enabled = field("enabled");
    const ExactJson* keepAwake = field("keepAwake");
    if (!version || version->type != ExactJson::Type::number || version->signedInteger() != 1 || !enabled ||
        enabled->type != ExactJson::Type::boolean || !keepAwake || keepAwake->type != ExactJson::Type::boolean)
        return std::nullopt;
    return VideoPreparationPreferences{1, enabled->boolean, keepAwake->boolean};
}

} // namespace talvorn
