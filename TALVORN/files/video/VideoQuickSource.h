#pragma once

// The opened media file and the decoding pieces that both a still and a conversion are made from.
#include "TALVORN/files/video/VideoQuickMedia.h"
#include "platform/libraries/FFmpegLibrary.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <expected>

namespace talvorn::videoquick {

inline constexpr auto& ff = platform::ffmpeg;

using Failure = VideoQuickFailure;
std::unexpected<Failure> fail(Failure::Kind kind, QString detail = {});

// One opened media file with its best picture and sound streams. Cover art is not a picture.
struct Source {
    AVFormatContext* context = nullptr;
    // The default track of each kind (else the first that decodes), and how many tracks are not kept.
    int video = -1;
    int audio = -1;
    int otherSound = 0;
    int otherPictures = 0;
    int subtitles = 0;
    ArchiveCancellation cancellation;

    ~Source()
    {
        if (context)
            ff().avformat_close_input(&context);
    }

    AVStream* videoStream() const { return video >= 0 ? context->streams[video] : nullptr; }
    AVStream* audioStream() const { return audio >= 0 ? context->streams[audio] : nullptr; }
};

// As many threads as the machine has, as the command line asks for: the libraries' default is one.
int openWithThreads(AVCodecContext* context, const AVCodec* codec, AVDictionary** options = nullptr);

// Opens a plain file with container demuxers only, through the file protocol only and without following
// a QuickTime file's references to other files: what we read is the file the user gave, nothing else.
std::expected<void, Failure> openSource(Source& source, const QString& path, const ArchiveCancellation& cancellation);
double durationOf(const Source& source);
// The picture's turn as the player shows it, in quarter turns clockwise.
int quarterTurns(const AVStream* stream);
QString turnFilters(int turns);
QSizeF displayedSize(const AVStream* stream);
double frameRateOf(const AVStream* stream);

struct Decoder {
    AVCodecContext* codec = nullptr;
    ~Decoder() { ff().avcodec_free_context(&codec); }

    bool open(const AVStream* stream);
};

struct Graph {
    AVFilterGraph* graph = nullptr;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    ~Graph() { ff().avfilter_graph_free(&graph); }

    // "source → chain → sink", the chain written as the command line's filter text.
    bool build(const char* sourceName, const QByteArray& sourceArguments, const char* sinkName, const QString& chain);
};

QByteArray videoSourceArguments(const AVCodecContext* decoder, AVRational timeBase);
QByteArray audioSourceArguments(const AVCodecContext* decoder, AVRational timeBase);

struct Frames {
    AVPacket* packet = nullptr;
    AVFrame* decoded = nullptr;
    AVFrame* filtered = nullptr;
    AVPacket* encoded = nullptr;
    Frames()
        : packet(ff().av_packet_alloc())
        , decoded(ff().av_frame_alloc())
        , filtered(ff().av_frame_alloc())
        , encoded(ff().av_packet_alloc())
    {
    }
    ~Frames()
    {
        ff().av_packet_free(&packet);
        ff().av_frame_free(&decoded);
        ff().av_frame_free(&filtered);
        ff().av_packet_free(&encoded);
    }
    bool ready() const { return packet && decoded && filtered && encoded; }
};

} // namespace talvorn::videoquick
