#pragma once

#include "TALVORN/output/VideoToolError.h"

#include <QString>

#include <expected>
#include <optional>

namespace talvorn {

// The measured properties of one video of the classic tool, source or prepared output alike.
struct VideoToolInfo {
    double width = 0;
    double height = 0;
    double duration = 0;
    double frameRate = 0;
    qint64 audioChannels = 0;
    std::optional<double> audioSampleRate;
    double videoStart = 0;
    double videoDuration = 0;
    std::optional<double> audioStart;
    std::optional<double> audioDuration;

    friend bool operator==(const VideoToolInfo&, const VideoToolInfo&) = default;

    // The acceptance rule: sizes, rate and times within the tool's limits (`limit`), then the sound's
    // shape (`unsupported`).
    std::expected<void, VideoToolError> validate() const;
};

// The per-source and per-output limit: 128 MiB.
inline constexpr qint64 videoToolFileLimit = 134217728;

namespace VideoToolInspect {

// Whether a file is one the classic tool takes — one self-contained, enabled, SDR H.264 (avc1) or HEVC
// (hvc1) picture track with square pixels and a right-angle turn at most, at most one mono or stereo
// sound track, nothing else, no chapters, no protection — and its measures. Opened with the QuickTime
// demuxer only, through the file protocol only, without following data references. Blocking.
std::expected<VideoToolInfo, VideoToolError> inspect(const QString& path);

} // namespace VideoToolInspect

} // namespace talvorn
