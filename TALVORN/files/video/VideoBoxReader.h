#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace talvorn {

// What an MP4 or QuickTime file says in its boxes that the demuxer keeps to itself: data kept in other
// files, protected sample entries and the number of sample descriptions. Reads only the movie box.
struct VideoBoxFacts {
    bool hasMovie = false;
    // A data reference entry without the "in this file" flag: the samples live somewhere else.
    bool outsideReference = false;
    // An `encv`/`enca` sample entry or a protection scheme box.
    bool encrypted = false;
    // The most sample descriptions any one track has.
    int mostSampleEntries = 0;
    int tracks = 0;
    // A track header without its "enabled" flag.
    bool disabledTrack = false;
    // Nero chapters or a chapter track reference.
    bool chapters = false;
    // A clean-aperture box in a sample entry: the shown picture is a crop the demuxer does not report.
    bool cleanAperture = false;
};

namespace VideoBoxReader {

// The movie box may be at most this large; a larger one is not read.
inline constexpr qint64 movieLimit = 64 * 1024 * 1024;

// Walks the movie box held in `movie` (its whole box, header included).
VideoBoxFacts readMovie(const QByteArray& movie);

// Finds the top-level movie box of a file and walks it; none when the file cannot be read or its top
// level is not boxes.
std::optional<VideoBoxFacts> readFile(const QString& path);

} // namespace VideoBoxReader

} // namespace talvorn
