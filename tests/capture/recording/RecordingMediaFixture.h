#pragma once

#include <QString>

#include <expected>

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

} // namespace talvorn::testing
