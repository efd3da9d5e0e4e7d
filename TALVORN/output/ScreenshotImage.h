#pragma once

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

namespace talvorn {

// The one picture a screenshot session holds: always a complete single-frame 8-bit PNG that the engine
// made. Every edit makes a new picture with a new id; `originalBytes` and `quarantine` travel on.
struct ScreenshotImage {
    static constexpr int nameLimit = 256;

    QUuid id;
    QString name; // at most 256 user-perceived characters
    QByteArray png;
    qint64 width = 0;
    qint64 height = 0;
    // The encoded source's size (opened file, given data) or, for a capture, the PNG's own.
    qint64 originalBytes = 0;
    // The source file's origin mark, put on an exported file.
    std::optional<QByteArray> quarantine;
};

} // namespace talvorn
