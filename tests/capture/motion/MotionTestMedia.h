#pragma once

#include <QImage>
#include <QString>

namespace talvorn::testing {

// A recording made by our own encoder: the red channel climbs with time (frame i of n has red
// 255·i/(n−1)), a blue ramp across and a white square give the picture structure, and the sound is a
// sine at 440 Hz for the first half of the recording and 880 Hz after it.
// `soundDelay`: the sound track starts that many seconds after the picture.
void makeTestRecording(const QString& path, double seconds, int width, int height, int framesPerSecond = 30,
                       bool sound = true, double soundDelay = 0);

struct MediaFacts {
    int width = 0;
    int height = 0;
    qint64 videoFrames = 0;
    double videoSeconds = 0;
    int soundTracks = 0;
    double soundSeconds = 0;
};
MediaFacts mediaFacts(const QString& path);

// The picture decoded at `seconds` (upright, as stored).
QImage frameOf(const QString& path, double seconds);
// Mean absolute difference per channel, 0 to 255.
double meanDifference(const QImage& a, const QImage& b);
// The dominant frequency (by zero crossings) of the sound from `from` to `to` seconds.
double toneFrequency(const QString& path, double from, double to);
// The root mean square of the sound from `from` to `to` seconds.
double loudness(const QString& path, double from, double to);

} // namespace talvorn::testing
