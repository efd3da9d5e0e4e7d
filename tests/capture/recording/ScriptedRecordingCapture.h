/*
 * Plays the screen recording engine for tests: callbacks run at once, inside the call that takes
 * them, with answers read from public fields the test sets beforehand. Requests to start, cancel,
 * stop or hide windows are counted or stored for the test to check. A start that succeeds leaves a
 * file at the output path and turns active on, and a successful stop turns it off again. The
 * unexpected stop callback is only stored, so a test plays such a stop by calling it.
 */
#pragma once

#include "TALVORN/capture/recording/ScreenRecordingCapturing.h"
#include "tests/capture/recording/RecordingMediaFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace talvorn::testing {

// An engine whose start writes a small MP4 into the draft (or nothing), and whose answers are scripted.
class ScriptedRecordingCapture final : public ScreenRecordingCapturing {
public:
    bool isSupported() const override { return supported; }
    bool hasAccess() const override { return access; }
    bool microphoneAllowed() const override { return microphone; }
    bool hasActiveCapture() const override { return active; }
    ScreenRecordingMetrics metrics() const override { return reported; }
    void setOnUnexpectedStop(std::function<void(const QString&)> callback) override { onUnexpectedStop = std::move(callback); }
    bool requestAccess() override { return access; }
    void requestMicrophoneAccess(std::function<void(bool)> done) override { done(microphone); }
    void targets(std::function<void(std::expected<QList<ScreenshotCaptureTarget>, ScreenRecordingFailure>)> done) override
    {
        done(listed);
    }
    void preview(const ScreenshotCaptureTarget&, std::function<void(std::expected<ScreenshotImage, ScreenRecordingFailure>)> done) override
    {
        ScreenshotImage image;
        image.width = 1440;
        image.height = 900;
        image.png = previewPng;
        done(image);
    }
    void start(const ScreenshotCaptureTarget&, const ScreenRecordingOptions&, const QString& output, Done done) override
    {
        ++starts;
        // The call is already counted here, so a refused start still raises starts, but it writes
        // no file and leaves active as it was.
        if (startFailure)
            return done(std::unexpected(*startFailure));
        if (!writes.isEmpty()) {
            QFile file(output);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(writes);
        } else {
            const auto written = writeRecordingFixture(output, {});
            EXPECT_TRUE(written) << (written ? "" : written.error().toStdString());
        }
        // Set before done runs, so a callback that asks hasActiveCapture already gets true.
        active = true;
        done({});
    }
    void cancelStart() override { ++cancelledStarts; }
    void setHiddenWindows(const QList<quint32>& windows) override { hiddenUpdates.append(windows); }
    void stop(Done done) override
    {
        ++stops;
        // A refused stop leaves active true: the capture still counts as running until a later
        // stop finds stopFailure empty.
        if (stopFailure)
            return done(std::unexpected(*stopFailure));
        active = false;
        done({});
    }

    bool supported = true;
    bool access = true;
    bool microphone = false;
    bool active = false;
    ScreenRecordingMetrics reported;
    QList<ScreenshotCaptureTarget> listed;
    std::optional<ScreenRecordingFailure> startFailure;
    std::optional<ScreenRecordingFailure> stopFailure;
    QByteArray writes; // empty: a good MP4
    QByteArray previewPng; // the still preview's data, none by default
    std::function<void(const QString&)> onUnexpectedStop;
    QList<QList<quint32>> hiddenUpdates;
    int starts = 0;
    int stops = 0;
    int cancelledStarts = 0;
};

} // namespace talvorn::testing
