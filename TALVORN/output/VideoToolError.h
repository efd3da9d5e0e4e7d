#pragma once

#include <QString>

namespace talvorn {

// The error of the video tools, each case with its own full sentence in `message`.
struct VideoToolError {
    enum class Kind { item, verification, unreadableSample, limit, unsupported, unavailable, changed, encode, targetNotMet, busy };

    Kind kind = Kind::encode;
    // `item`: the file name and the cause; `verification`: the cause; `unreadableSample`: the track's
    // kind, the sample's index and whether it was the video track.
    QString name;
    QString reason;
    qint64 index = 0;
    bool video = false;
    QString message;

    static VideoToolError item(const QString& name, const QString& reason);
    static VideoToolError verification(const QString& reason);
    static VideoToolError unreadableSample(const QString& track, qint64 index, bool video);
    static VideoToolError limit() { return make(Kind::limit); }
    static VideoToolError unsupported() { return make(Kind::unsupported); }
    static VideoToolError unavailable() { return make(Kind::unavailable); }
    static VideoToolError changed() { return make(Kind::changed); }
    static VideoToolError encode() { return make(Kind::encode); }
    static VideoToolError targetNotMet() { return make(Kind::targetNotMet); }
    static VideoToolError busy() { return make(Kind::busy); }

    friend bool operator==(const VideoToolError& a, const VideoToolError& b)
    {
        return a.kind == b.kind && a.name == b.name && a.reason == b.reason && a.index == b.index && a.video == b.video;
    }

private:
    static VideoToolError make(Kind kind);
};

} // namespace talvorn
