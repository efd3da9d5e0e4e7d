#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace talvorn {

// The media feature's saved settings, stored under "talvorn.media.v1" as JSON data.
struct MediaPreferences {
    qint64 version = 1;
    // Whether what plays now is read and shown; off, only the buttons and media keys work.
    bool showsNowPlaying = false;

    bool operator==(const MediaPreferences&) const = default;

    static constexpr const char* key = "talvorn.media.v1";
    // Larger stored data is not read.
    static constexpr qsizetype maximumBytes = 1024;

    QByteArray toJson() const;
    // Both keys are required; nothing for anything else, including data too large.
    static std::optional<MediaPreferences> fromJson(const QByteArray& data);
};

} // namespace talvorn
