#pragma once

#include "TALVORN/output/ArchiveCreatePlan.h"
#include "TALVORN/files/video/VideoToolInfo.h"
#include "TALVORN/output/VideoToolError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace talvorn {

// The classic tool's containers and presets, in the order the pickers list them; the raw value is the
// text shown.
enum class VideoToolFormat { mp4, mov };
enum class VideoToolPreset { highest, hd1080, hd720, sd480 };
enum class VideoToolTargetScope { each, batch };

QString rawValue(VideoToolFormat format);
QString rawValue(VideoToolPreset preset);
QString rawValue(VideoToolTargetScope scope);
std::optional<VideoToolFormat> videoToolFormatFromRaw(const QString& raw);
std::optional<VideoToolPreset> videoToolPresetFromRaw(const QString& raw);
// "mp4" or "mov".
QString fileExtension(VideoToolFormat format);
// The presets from the highest down to and including `smallest`: the ladder a size target walks.
QList<VideoToolPreset> permittedPresets(VideoToolPreset smallest);
// The landscape box of a preset (turned for portrait pictures), none for the highest quality.
std::optional<QSize> presetBox(VideoToolPreset preset);
// The longest edge an output of the preset may have; none for the highest quality.
std::optional<double> presetLongestEdge(VideoToolPreset preset);

struct VideoToolOptions {
    static constexpr qint64 maximumMegabytes = 128;

    VideoToolFormat format = VideoToolFormat::mp4;
    VideoToolPreset preset = VideoToolPreset::hd1080;
    bool targetEnabled = false;
    VideoToolTargetScope targetScope = VideoToolTargetScope::each;
    qint64 targetMegabytes = 10;
    std::optional<qint64> targetDecimalBytes;

    friend bool operator==(const VideoToolOptions&, const VideoToolOptions&) = default;

    std::optional<QString> validationMessage() const;
    std::optional<qint64> targetBytes() const;
};

// One loaded source: the chosen file as captured, its digest when it was read, its measures and a still.
struct VideoToolInput {
    ArchiveSourceRoot root;
    ArchiveSourceEntry entry;
    QByteArray digest;
    VideoToolInfo info;
    QByteArray thumbnail; // PNG

    QUuid id() const { return root.id; }
};

// One prepared video, whole in memory: exactly the bytes an export writes.
struct VideoToolResult {
    VideoToolInput input;
    QString name;
    QByteArray data;
    VideoToolInfo info;
    QByteArray thumbnail; // PNG
    VideoToolPreset preset = VideoToolPreset::highest;
    std::optional<QByteArray> quarantine;

    QUuid id() const { return input.id(); }
};

struct VideoToolPreview {
    static constexpr qint64 batchLimit = 134217728;

    QUuid id;
    VideoToolOptions options;
    QList<VideoToolResult> results;
    QDateTime createdAt;

    qint64 outputBytes() const;
    // Whether the batch may be exported: valid options, 1 to 8 results of 1 byte to 128 MiB, at most
    // 128 MiB together, and the target met.
    bool fitsLimits() const;
};

// Whether a converted clip is still its source under the preset: timing within two frames, the same
// sound, no enlargement, the aspect kept and the preset's resolution. Fails with the rule's detail.
std::expected<void, VideoToolError> verifyConversion(const VideoToolInfo& output, const VideoToolInfo& source,
                                                     VideoToolPreset preset);

// "NN - base.ext" for the number-th prepared video of `path`; `limit` outside 1 to 8, `unsafePath` for a
// name that is not one safe path component (as an `ArchiveError`, carried in the failure).
std::expected<QString, std::variant<VideoToolError, ArchiveError>> preparedVideoName(const QString& path, qint64 number,
                                                                                     VideoToolFormat format);

// Whether preparations are reported to the task monitor, stored as JSON under `key`.
struct VideoPreparationPreferences {
    static constexpr const char* key = "talvorn.videos.tasks.v1";
    static constexpr qsizetype storedLimit = 4096;

    qint64 version = 1;
    bool enabled = false;
    bool keepAwake = false;

    friend bool operator==(const VideoPreparationPreferences&, const VideoPreparationPreferences&) = default;

    QByteArray encoded() const;
    // None for data over the limit, not JSON, of another version or missing a key.
    static std::optional<VideoPreparationPreferences> decode(const QByteArray& data);
};

} // namespace talvorn
