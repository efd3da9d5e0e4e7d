#pragma once

#include <QString>
#include <QStringList>

namespace talvorn::testing {

// Runs the `ffmpeg` command (Debian's, from scripts/install-deps) with `arguments` after its quiet
// options; false with its error text added to the test's failure when it fails or is missing.
bool runFFmpeg(const QStringList& arguments);

// A short clip made from the libraries' test pictures and a tone: `size` as "320x240", `seconds` long
// at `rate` frames a second, H.264 and AAC unless `extra` says otherwise (its arguments go before the
// output name).
QString makeClip(const QString& folder, const QString& name, const QString& size = QStringLiteral("320x240"),
                 double seconds = 1.0, int rate = 12, const QStringList& extra = {}, bool sound = true);

// A copy of `path` named `name` beside it, marked to be shown turned a quarter (as a phone records
// an upright video); the pictures themselves are not touched.
QString turnedCopy(const QString& path, const QString& name);

// What `ffprobe` says of a file's first stream of `kind` ("v" or "a"): the entries asked for, as
// "key=value" lines.
QStringList probe(const QString& path, const QString& kind, const QString& entries);

// The number of frames `ffprobe` decodes in the file's first picture stream.
int countFrames(const QString& path);

QByteArray readAll(const QString& path);
// Every name in the folder, hidden ones included.
QStringList namesIn(const QString& folder);

} // namespace talvorn::testing
