#pragma once

#include "TALVORN/devices/media/NowPlayingReading.h"
#include "TALVORN/devices/media/NowPlayingStreaming.h"

#include <QList>

namespace talvorn::testing {

// A reader whose calls wait until the test answers them, in the order they were made.
class FakeNowPlayingReader final : public NowPlayingReading {
public:
    QList<std::function<void(NowPlayingState)>> reads;
    QList<std::pair<MediaCommand, std::function<void(MediaCommandResult)>>> sends;
    QList<std::function<void(std::optional<QByteArray>)>> artworks;
    QList<std::pair<double, std::function<void(bool)>>> seeks;
    QList<std::function<void(bool)>> raises;

    void read(std::function<void(NowPlayingState)> done) override { reads.append(std::move(done)); }
    void send(MediaCommand command, std::function<void(MediaCommandResult)> done) override {
        sends.append({command, std::move(done)});
    }
    void artwork(std::function<void(std::optional<QByteArray>)> done) override { artworks.append(std::move(done)); }
    void seek(double seconds, std::function<void(bool)> done) override { seeks.append({seconds, std::move(done)}); }
    void raise(std::function<void(bool)> done) override { raises.append(std::move(done)); }
    void follow(const QString& player) override { followed = player; }
    QString followed;

    // Needs a waiting read, as takeFirst() may not be called on an empty list. The callback is out
    // of the list before it runs, so a new read made from inside it queues up normally.
    void answerRead(const NowPlayingState& state) { reads.takeFirst()(state); }
    void answerSend(MediaCommandResult result) { sends.takeFirst().second(result); }
};

class FakeNowPlayingStream final : public NowPlayingStreaming {
public:
    bool isLive() const override { return live; }
    void start() override {
        // Counts changes from stopped to running, so a repeated start() does not add to `starts`.
        if (!running)
            ++starts;
        running = true;
    }
    void stop() override {
        running = false;
        // Stopping ends liveness too, but start() does not bring it back: the test sets `live`
        // when the stream should count as delivering.
        live = false;
    }

    bool live = false;
    bool running = false;
    int starts = 0;
};

} // namespace talvorn::testing
