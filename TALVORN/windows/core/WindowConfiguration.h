#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/vocabulary/WindowRecordError.h"
#include "TALVORN/vocabulary/WindowManagementPreferences.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <expected>

namespace talvorn {

// The window settings as one exchangeable record: the behaviour and the arrangement shortcuts,
// keyed by the arrangement's raw value ("leftHalf"). Imports apply only a valid one.
struct WindowConfiguration {
    static constexpr int currentVersion = 1;

    int version = currentVersion;
    WindowManagementPreferences behavior;
    QMap<QString, KeyboardShortcut> shortcuts;

    // Version 1, valid behaviour, at most 80 shortcuts, each keyed by a known arrangement (exact
    // letter case) and usable as a window shortcut. Two arrangements may share keys.
    bool isValid() const;

    QJsonObject toJson() const;
    QByteArray toJsonData() const;
    // "version", "behavior" and "shortcuts" are all required; unknown keys are ignored.
    static std::expected<WindowConfiguration, WindowRecordError> fromJson(const QJsonValue& value);
    static std::expected<WindowConfiguration, WindowRecordError> fromJsonData(const QByteArray& data);

    friend bool operator==(const WindowConfiguration&, const WindowConfiguration&) = default;
};

} // namespace talvorn
