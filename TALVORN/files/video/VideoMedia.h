#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QMediaPlayer;
class QUrl;
class QWidget;

namespace talvorn {

// A prepared video is previewed with Qt Multimedia, which with its widgets, its sound output and the
// backends it starts is loaded only when a preview first opens: it lives in a module of its own
// (VideoMediaQt.cpp), opened then (platform/libraries/ProgramModule.h). These interfaces are all the
// program knows of it.

// What a player tells its owner, on the main thread. None is called once the player is gone.
struct VideoMediaEvents {
    std::function<void(bool playing)> playingChanged;
    // The player reported an error, or found the file one it cannot play.
    std::function<void()> failed;
    std::function<void(qint64 milliseconds)> durationChanged;
    std::function<void(qint64 milliseconds)> positionChanged;
};

// One player over one file. Main thread only.
class VideoMediaPlayer {
public:
    virtual ~VideoMediaPlayer() = default;
    // False where no sound output was there when the player was made: it plays without sound.
    virtual bool hasSound() const = 0;
    // Pauses a playing video; otherwise plays, from the start again once the end was reached.
    virtual void togglePlayback() = 0;
    virtual void setMuted(bool muted) = 0;
    // Stops and lets go of the file.
    virtual void stop() = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual void setPosition(qint64 milliseconds) = 0;
    // A new widget the picture is shown in, at its own aspect, for the caller to place and own; the
    // player shows into it until `detachVideo`.
    virtual QWidget* makeVideoWidget() = 0;
    virtual void detachVideo() = 0;
    // The player itself, for tests that look at what it was told.
    virtual QMediaPlayer* mediaPlayer() const = 0;
};

class VideoMedia {
public:
    // A player with `file` as its source.
    virtual std::unique_ptr<VideoMediaPlayer> player(const QUrl& file, VideoMediaEvents events) const = 0;

protected:
    ~VideoMedia() = default;
};

inline constexpr char videoMediaModule[] = "talvorn_opt_qtmultimedia.so";
inline constexpr char videoMediaFactory[] = "talvorn_video_media";

} // namespace talvorn
