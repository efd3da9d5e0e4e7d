#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace talvorn {

// The settings of the window extras: the layout palette on a window's title bar and tucking windows
// at a screen edge. Stored as one JSON object under "talvorn.windowExtras.v1".
struct WindowExtrasPreferences {
    // What opens the layout palette. Stored by name.
    enum class PaletteTrigger { rightClick, option, rest };

    static constexpr const char* storageKey = "talvorn.windowExtras.v1";
    static constexpr int currentTriggerVersion = 2;
    static constexpr double smallestPeek = 4;
    static constexpr double largestPeek = 40;

    bool greenButtonPalette = false;
    PaletteTrigger paletteTrigger = PaletteTrigger::rightClick;
    int triggerVersion = currentTriggerVersion;
    bool revealAtEdge = true;
    // Points of a tucked window left on the screen.
    double peek = 10;

    // All five keys, "triggerVersion" always 2.
    QJsonObject toJson() const;
    QByteArray toJsonData() const;
    // Each key on its own: a missing or mistyped one takes its default and the rest are still read.
    // Fails as a whole only when the data is not a JSON object. Records written before the trigger
    // setting had its version treat "rest" as a right click.
    static std::optional<WindowExtrasPreferences> decode(const QByteArray& data);

    static QString rawValue(PaletteTrigger trigger);
    static std::optional<PaletteTrigger> triggerFromRaw(const QString& rawValue);

    friend bool operator==(const WindowExtrasPreferences&, const WindowExtrasPreferences&) = default;
};

} // namespace talvorn
