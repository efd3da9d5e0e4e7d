#pragma once

#include "TALVORN/capture/motion/MotionCompositor.h"

#include <QString>
#include <atomic>
#include <expected>
#include <functional>
#include <stop_token>

namespace talvorn {

// Where a new file of the captures folder lands: `base` made safe, then " 2", " 3"… up to 9999, the
// first name nobody holds. The name is only a candidate: the file is moved there without replacing.
QStringList motionOutputCandidates(const QString& folder, const QString& base, const QString& extension);

// Renders `composition` into a new MP4 in `folder`, named after the recording with " — Edited": the
// pictures by composeMotionFrame (libx264 at CRF 18, the "highest quality" of the export), the sound of
// the kept part through atempo (AAC) unless muted. Written under a hidden name and moved to a free name
// once complete; a failure or a stop removes only that hidden file, never a file someone else made.
// `progress` gets 0…1 from the writing thread. Any thread.
std::expected<QString, ScreenshotError> exportMotion(const MotionComposition& composition, const QString& folder,
                                                     std::stop_token stop, std::atomic<double>* progress = nullptr);

// Moves a finished hidden file in `folder` to the first free name among `candidates`; answers the path.
std::expected<QString, ScreenshotError> moveToFreeName(const QString& folder, const QString& partialName,
                                                       const QStringList& candidates);

// The message of a stopped export or clip.
ScreenshotError motionCancelled();

} // namespace talvorn
