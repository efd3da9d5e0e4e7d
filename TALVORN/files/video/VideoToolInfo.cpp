#include "TALVORN/files/video/VideoToolInfo.h"

#include "TALVORN/files/video/VideoBoxReader.h"
#include "TALVORN/files/video/VideoLocalInput.h"
#include "platform/libraries/FFmpegLibrary.h"

#include <QFileInfo>

#include <cmath>

namespace talvorn {

namespace {

constexpr auto& ff = platform::ffmpeg;

constexpr double timeSlack = 0.1;

bool finite(double value) { return std::isfinite(value); }

std::unexpected<VideoToolError> unsupported() { return std::unexpected(VideoToolError::unsupported()); }

double seconds(int64_t value, AVRational base) { return double(value) * base.num / base.den; }

struct Opened {
    AVFormatContext* context = nullptr;
    ~Opened()
    {
        if (context)
            ff().avformat_close_input(&context);
    }
};

bool near(double value, double target) { return std::abs(value - target) <= 0.0001; }

} // namespace

std::expected<void, VideoToolError> VideoToolInfo::validate() const
{
    const bool measured = finite(width) && finite(height) && finite(duration) && finite(frameRate) && frameRate >= 0 &&
                          frameRate <= 120 && duration > 0 && duration <= 600 && width * height <= 8847360.0 && width > 0 &&
                          height > 0 && width <= 4096 && height <= 4096 && finite(videoStart) && videoStart >= 0 &&
                          finite(videoDuration) && videoDuration > 0 && videoStart + videoDuration <= duration + timeSlack;
    if (!measured)
        return std::unexpected(VideoToolError::limit());
    if (audioChannels < 0 || audioChannels > 2)
        return unsupported();
    if (audioChannels == 0)
        return audioSampleRate || audioStart || audioDuration ? unsupported() : std::expected<void, VideoToolError>{};
    if (!audioSampleRate || !audioStart || !audioDuration)
        return unsupported();
    const bool sound = finite(*audioSampleRate) && *audioSampleRate >= 8000 && *audioSampleRate <= 192000 &&
                       finite(*audioStart) && *audioStart >= 0 && finite(*audioDuration) && *audioDuration > 0 &&
                       *audioStart + *audioDuration <= duration + timeSlack;
    return sound ? std::expected<void, VideoToolError>{} : unsupported();
}

namespace VideoToolInspect {

std::expected<VideoToolInfo, VideoToolError> inspect(const QString& path)
{
    if (!platform::ffmpegLibrary())
        return std::unexpected(VideoToolError::unavailable());
    const QFileInfo file(path);
    if (!file.isFile())
        return unsupported();
    if (file.size() > videoToolFileLimit)
        return std::unexpected(VideoToolError::limit());
    // What the demuxer keeps to itself: data elsewhere, protection, several descriptions, a disabled
    // track, chapters, a cropped picture.
    const std::optional<VideoBoxFacts> boxes = VideoBoxReader::readFile(path);
    if (!boxes || !boxes->hasMovie || boxes->outsideReference || boxes->encrypted || boxes->mostSampleEntries != 1 ||
        boxes->disabledTrack || boxes->chapters || boxes->cleanAperture)
        return unsupported();

    Opened opened;
    opened.context = ff().avformat_alloc_context();
    if (!opened.context)
        return unsupported();
    if (!openLocalInput(opened.context, path, "mov,mp4,m4a,3gp,3g2,mj2"))
        return unsupported();
    if (ff().avformat_find_stream_info(opened.context, nullptr) < 0 || opened.context->nb_chapters > 0)
        return unsupported();

    const AVStream* video = nullptr;
    const AVStream* audio = nullptr;
    for (unsigned i = 0; i < opened.context->nb_streams; ++i) {
        const AVStream* stream = opened.context->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && !video)
            video = stream;
        else if (type == AVMEDIA_TYPE_AUDIO && !audio)
            audio = stream;
        else
            // A second picture or sound track, a text, timecode or data track.
            return unsupported();
    }
    if (!video || (video->disposition & AV_DISPOSITION_ATTACHED_PIC))
        return unsupported();
    const AVCodecParameters* picture = video->codecpar;
    if (picture->codec_tag != MKTAG('a', 'v', 'c', '1') && picture->codec_tag != MKTAG('h', 'v', 'c', '1'))
        return unsupported();
    if (picture->color_trc == AVCOL_TRC_SMPTE2084 || picture->color_trc == AVCOL_TRC_ARIB_STD_B67)
        return unsupported();
    if (ff().av_stream_get_side_data(video, AV_PKT_DATA_STEREO3D, nullptr) ||
        ff().av_stream_get_side_data(video, AV_PKT_DATA_ENCRYPTION_INIT_INFO, nullptr))
        return unsupported();
    const AVRational aspect = picture->sample_aspect_ratio;
    if (aspect.num != 0 && aspect.num != aspect.den)
        return unsupported();

    // Only the identity, the right-angle turns and their mirror images.
    double a = 1, b = 0, c = 0, d = 1;
    size_t size = 0;
    if (const uint8_t* matrix = ff().av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, &size);
        matrix && size >= 9 * sizeof(int32_t)) {
        const auto* m = reinterpret_cast<const int32_t*>(matrix);
        a = m[0] / 65536.0;
        b = m[1] / 65536.0;
        c = m[3] / 65536.0;
        d = m[4] / 65536.0;
    }
    for (const double value : {a, b, c, d}) {
        if (!finite(value) || !near(value, std::round(value)) || std::abs(value) > 1)
            return unsupported();
    }
    if (!near(a * a + b * b, 1) || !near(c * c + d * d, 1) || !near(std::abs(a * d - b * c), 1))
        return unsupported();

    VideoToolInfo info;
    const bool turned = near(std::abs(b), 1);
    info.width = turned ? picture->height : picture->width;
    info.height = turned ? picture->width : picture->height;
    info.duration = opened.context->duration > 0 ? double(opened.context->duration) / AV_TIME_BASE : 0;
    const AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
    info.frameRate = rate.num > 0 && rate.den > 0 ? double(rate.num) / rate.den : 0;
    const auto range = [](const AVStream* stream, double& start, double& length) {
        start = stream->start_time == AV_NOPTS_VALUE ? 0 : seconds(stream->start_time, stream->time_base);
        length = stream->duration == AV_NOPTS_VALUE ? 0 : seconds(stream->duration, stream->time_base);
    };
    range(video, info.videoStart, info.videoDuration);
    if (audio) {
        info.audioChannels = audio->codecpar->ch_layout.nb_channels;
        info.audioSampleRate = double(audio->codecpar->sample_rate);
        double start = 0;
        double length = 0;
        range(audio, start, length);
        info.audioStart = start;
        info.audioDuration = length;
    }
    if (auto valid = info.validate(); !valid)
        return std::unexpected(valid.error());
    return info;
}

} // namespace VideoToolInspect

} // namespace talvorn
