#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/ScreenshotError.h"
#include "TALVORN/output/ScreenshotImage.h"

#include <QFuture>
#include <expected>
#include <optional>

namespace talvorn {

// A failed export, with the path of an unfinished file the writer could not remove.
struct ScreenshotExportFailure {
    ScreenshotError error;
    std::optional<QString> cleanupPath;
};

using ScreenshotDestinationOutcome = std::expected<ArchiveDestination, ScreenshotError>;
using ScreenshotExportOutcome = std::expected<ArchiveOutput, ScreenshotExportFailure>;

// Writing screenshot pictures out, for every tool whose pictures are screenshot pictures: the screenshot
// engine implements it, and a tool outside capture (the camera's snapshots) is handed the engine by the
// shell. Every operation runs on the implementer's own thread and answers a future that finishes there.
class ScreenshotExporting {
public:
    virtual ~ScreenshotExporting() = default;
    virtual QFuture<ScreenshotDestinationOutcome> captureDestination(QString folder) = 0;
    // A new PNG of the picture named `name` in the folder; never over an existing item.
    virtual QFuture<ScreenshotExportOutcome> exportPNG(ScreenshotImage image, ArchiveDestination destination,
                                                       QString name, ArchiveCancellation cancelled) = 0;
};

// The name unchanged when it is one safe file name ending in ".png" (any case) with more before it;
// `outputName` otherwise.
std::expected<QString, ScreenshotError> validatedPNGFileName(const QString& name);

} // namespace talvorn
