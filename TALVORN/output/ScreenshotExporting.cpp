/*
 * Checks a proposed PNG file name and hands it back exactly as given, or refuses it with
 * `outputName`.
 */
#include "TALVORN/output/ScreenshotExporting.h"

#include "TALVORN/output/ArchiveEntryPaths.h"

namespace talvorn {

std::expected<QString, ScreenshotError> validatedPNGFileName(const QString& name) {
    const auto components = sanitizedArchiveEntryPath(name, false);
    // By the size test ".png" (4) fails and "a.PNG" (5) passes.
    if (!components || components->size() != 1 || !name.toLower().endsWith(QLatin1String(".png")) || name.size() <= 4)
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::outputName));
    return name;
}

} // namespace talvorn
