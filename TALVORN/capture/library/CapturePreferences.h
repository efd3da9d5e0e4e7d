#pragma once

#include "TALVORN/capture/library/CaptureKinds.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace talvorn {

namespace platform {
class Defaults;
}

// The capture settings, one record under "talvorn.capture.preferences.v1".
struct CapturePreferences {
    static inline const QString key = QStringLiteral("talvorn.capture.preferences.v1");
    // Where a stored record that could not be loaded is kept before a save replaces it.
    static inline const QString recoveryKey = key + QStringLiteral(".recovery");
    static constexpr qsizetype maximumStoredBytes = 8192;

    std::optional<QString> folderPath;
    int timer = 0;
    bool showsCursor = false;
    bool copiesScreenshots = false;
    bool opensEditor = false;
    int cardSeconds = 8;
    CaptureVideoQuality videoQuality = CaptureVideoQuality::high;
    int framesPerSecond = 60;
    bool systemAudio = false;
    bool microphone = false;
    bool showsClicks = true;
    bool hidesDesktopIcons = false;
    bool showsKeystrokes = false;
    int maximumMinutes = 30;
    bool cameraBubble = false;
    bool showsHowTo = true;
    CaptureMode lastMode = CaptureMode::screenshot;
    bool showsTalvorn = true;
    std::optional<QString> bubbleCameraID;

    bool isValid() const;
    QByteArray toJson() const;
    // Lenient: a missing or null key takes its default; a wrong kind fails the whole record, except in
    // hidesDesktopIcons, showsKeystrokes and lastMode, which then take their defaults. No range test.
    static std::optional<CapturePreferences> fromJson(const QByteArray& data);

    // The stored record when it is at most 8,192 bytes, decodes and is valid; the defaults otherwise.
    // Never writes.
    static CapturePreferences load(const platform::Defaults& defaults);
    // Stores a valid record; an invalid one is dropped. A stored value that does not load is first
    // kept under recoveryKey, so the save never destroys the only copy of it.
    static void save(const CapturePreferences& preferences, platform::Defaults& defaults);

    friend bool operator==(const CapturePreferences&, const CapturePreferences&) = default;
};

} // namespace talvorn
