/*
 * Checks the limits of a set of recording options, works out the even output size for a source,
 * turns the quality into text and back, and vets a typed file name. None of it keeps state, and a
 * refusal comes back as the return value, so a caller has to look at the result before using it.
 */
#include "TALVORN/capture/recording/ScreenRecordingOptions.h"

#include "TALVORN/output/ArchiveEntryPaths.h"

#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

constexpr double smallestSide = 2;
constexpr double largestSide = 24000;
constexpr qsizetype longestNameBytes = 180;

struct Box {
    double width;
    double height;
};

Box boxOf(ScreenRecordingOptions::Quality quality)
{
    return quality == ScreenRecordingOptions::Quality::high ? Box{5120, 5120} : Box{1920, 1080};
}

int evenSide(double side, double scale)
{
    // Truncated toward zero, then made even; the encoders' 4:2:0 pictures need even sides.
    auto whole = static_cast<long long>(std::trunc(side * scale));
    whole -= whole % 2;
    // A very flat source can truncate to 0: 24,000 × 2 in the standard box scales by 0.08, the
    // height becomes 0.16, and this lifts it to 2.
    return static_cast<int>(std::max<long long>(whole, 2));
}

} // namespace

bool ScreenRecordingOptions::isValid() const
{
    return (framesPerSecond == 15 || framesPerSecond == 30 || framesPerSecond == 60) && maximumMinutes >= 1
        && maximumMinutes <= 60 && hiddenWindowIDs.size() <= maximumHiddenWindows
        && keptWindowIDs.size() <= maximumKeptWindows;
}

std::expected<std::pair<int, int>, ScreenRecordingError>
ScreenRecordingOptions::outputSize(Quality quality, double width, double height)
{
    const auto inRange = [](double side) { return std::isfinite(side) && side >= smallestSide && side <= largestSide; };
    // Tested before the divisions below, so a zero side or a NaN never turns into a scale.
    if (!inRange(width) || !inRange(height))
        return std::unexpected(ScreenRecordingError::invalidOptions());
    const Box box = boxOf(quality);
    // The tighter ratio wins, which keeps the proportions: 3,840 × 2,160 in the standard box gives
    // 0.5, so 1,920 × 1,080.
    const double scale = std::min({box.width / width, box.height / height, 1.0});
    return std::pair{evenSide(width, scale), evenSide(height, scale)};
}

QString qualityRawValue(ScreenRecordingOptions::Quality quality)
{
    return quality == ScreenRecordingOptions::Quality::high ? QStringLiteral("high") : QStringLiteral("standard");
}

std::optional<ScreenRecordingOptions::Quality> qualityFromRawValue(const QString& raw)
{
    if (raw == QLatin1String("high"))
        return ScreenRecordingOptions::Quality::high;
    if (raw == QLatin1String("standard"))
        return ScreenRecordingOptions::Quality::standard;
    return std::nullopt;
}

std::expected<QString, ArchiveError> validatedRecordingFileName(const QString& typed)
{
    QString name = typed.trimmed();
    if (name.isEmpty() || name.toUtf8().size() > longestNameBytes)
        return std::unexpected(ArchiveError::unsafePath(name));
    if (!name.toLower().endsWith(QLatin1String(".mp4")))
        name += QLatin1String(".mp4");
    auto components = sanitizedArchiveEntryPath(name, false);
    if (!components)
        return std::unexpected(components.error());
    // Whatever the sanitizer changed or split shows up here as a difference from `name`.
    if (components->size() != 1 || components->first() != name)
        return std::unexpected(ArchiveError::unsafePath(name));
    return name;
}

} // namespace talvorn
