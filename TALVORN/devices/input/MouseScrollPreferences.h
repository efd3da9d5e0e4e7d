#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace talvorn {

// The key held to make the vertical wheel scroll sideways.
enum class SidewaysKey { none, option, control, command };

// Mouse scrolling's settings, as stored under "talvorn.mouse.v1".
struct MouseScrollPreferences {
    static inline const QString defaultsKey = QStringLiteral("talvorn.mouse.v1");
    // Stored data past this size is not read.
    static constexpr qsizetype maxStoredBytes = 4096;

    int version = 1;
    bool enabled = false;
    bool reverseVertical = true;
    bool reverseHorizontal = true;
    bool smooth = false;
    SidewaysKey sideways = SidewaysKey::none;

    // All six keys in a fixed order.
    QByteArray toJson() const;
    // Every key on its own: a missing or mistyped value keeps its default. Absent for data that is no
    // JSON object at all, too large, or of another version.
    static std::optional<MouseScrollPreferences> fromJson(const QByteArray& data);

    friend bool operator==(const MouseScrollPreferences&, const MouseScrollPreferences&) = default;
};

} // namespace talvorn
