#pragma once

#include <QImage>
#include <QString>

#include <expected>
#include <optional>

namespace talvorn::testing {

// A small MP4 made on the spot with FFmpeg: a picture track whose frames carry their index as a grey
// level, and silent AAC sound tracks, fragmented as the recorder writes them unless told otherwise.
struct RecordingFixture {
    bool video = true;
    int width = 64;
    int height = 48;
    int framesPerSecond = 10;
    double seconds = 2;
    // A picture track of two frames only, at 0 and at this many seconds, for very long files.
    double spanSeconds = 0;
    int soundTracks = 0;
    bool fragmented = true;
};

std::expected<void, QString> writeRecordingFixture(const QString& path, const RecordingFixture& fixture);

// A file as the recorder writes it (H.264, a key frame every two seconds): `seconds` at 10 pictures a
// second, picture n a grey level of 4 × n, with `soundTracks` sound tracks: silent, or silent until
// `toneFrom` seconds and a 440 Hz tone at half of full scale from there to the end.
std::expected<void, QString> writeRecorderFile(const QString& path, double seconds, int soundTracks = 1,
                                               std::optional<double> toneFrom = std::nullopt);
// The index of the picture above, read back from its middle.
int recorderFileIndex(const QImage& picture);

// The first sound track of an MP4, decoded whole with FFmpeg: its codec, how long its sound runs and
// how loud it is (root mean square of every sample, 0…1), so a test tells a recorded tone from silence.
struct SoundTrackReading {
    QString codec;
    double seconds = 0;
    double loudness = 0;
};
std::expected<SoundTrackReading, QString> readSoundTrack(const QString& path);
// How long the first picture track of an MP4 runs, as its container says.
std::expected<double, QString> pictureTrackSeconds(const QString& path);

} // namespace talvorn::testing
