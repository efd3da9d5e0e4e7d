/*
 * Converts three look enums to their stored text and back through one table each, so a pair is
 * written once and serves both directions.
 */
#include "TALVORN/capture/editor/CaptureLookKinds.h"

#include <array>
#include <utility>

namespace talvorn {
namespace {

template <typename E, size_t N>
std::optional<E> fromRaw(const std::array<std::pair<E, const char*>, N>& table, const QString& raw) {
    // The comparison is case-sensitive and trims nothing: `Color` gives `solid`, while `color`
    // passes every entry and gives nothing.
    for (const auto& [value, text] : table)
        if (raw == QLatin1String(text))
            return value;
    return std::nullopt;
}

template <typename E, size_t N>
QString toRaw(const std::array<std::pair<E, const char*>, N>& table, E value) {
    for (const auto& [candidate, text] : table)
        if (candidate == value)
            return QString::fromLatin1(text);
    // Reached only for a value with no row in the table, such as an enumerator added without one;
    // the caller gets a null string.
    return {};
}

// The text need not resemble the enumerator: `palette` is stored as `Presets`. Changing a text
// makes looks stored with the old one unmatched here.
constexpr std::array<std::pair<CaptureBackgroundFill, const char*>, 4> fills{{
    {CaptureBackgroundFill::palette, "Presets"},
    {CaptureBackgroundFill::solid, "Color"},
    {CaptureBackgroundFill::gradient, "Gradient"},
    {CaptureBackgroundFill::image, "Image"},
}};
constexpr std::array<std::pair<CaptureBrowserFrame, const char*>, 4> frames{{
    {CaptureBrowserFrame::none, "None"},
    {CaptureBrowserFrame::light, "Light"},
    {CaptureBrowserFrame::dark, "Dark"},
    {CaptureBrowserFrame::minimal, "Minimal"},
}};
constexpr std::array<std::pair<CaptureSceneShadow, const char*>, 3> scenes{{
    {CaptureSceneShadow::none, "None"},
    {CaptureSceneShadow::blinds, "Window light"},
    {CaptureSceneShadow::leaves, "Leaves"},
}};

} // namespace

QString rawValue(CaptureBackgroundFill fill) { return toRaw(fills, fill); }
QString rawValue(CaptureBrowserFrame frame) { return toRaw(frames, frame); }
QString rawValue(CaptureSceneShadow shadow) { return toRaw(scenes, shadow); }
std::optional<CaptureBackgroundFill> captureBackgroundFillFrom(const QString& raw) { return fromRaw(fills, raw); }
std::optional<CaptureBrowserFrame> captureBrowserFrameFrom(const QString& raw) { return fromRaw(frames, raw); }
std::optional<CaptureSceneShadow> captureSceneShadowFrom(const QString& raw) { return fromRaw(scenes, raw); }

} // namespace talvorn
