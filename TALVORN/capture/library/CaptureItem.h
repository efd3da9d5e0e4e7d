#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace talvorn {

// One file of the captures folder. Identified by its path; equal only when every field is.
struct CaptureItem {
    enum class Kind { image, video };

    QString path;
    Kind kind = Kind::image;
    QDateTime date;
    qint64 bytes = 0;
    std::optional<QDateTime> modified;

    // The kind a file's extension gives it, any letter case; nothing for a file that is no capture.
    static std::optional<Kind> kindForFile(const QString& fileName);

    friend bool operator==(const CaptureItem&, const CaptureItem&) = default;
};

} // namespace talvorn
