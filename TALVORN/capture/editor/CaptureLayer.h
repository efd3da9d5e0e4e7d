#pragma once

#include "TALVORN/capture/screenshots/ScreenshotEdit.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <expected>

namespace talvorn {

// One edit of a capture in the editor's list: drawn unless hidden; a hidden one stays in the document,
// its undo history and its project.
struct CaptureLayer {
    QUuid id;
    QString title;
    ScreenshotEdit operation;
    bool visible = true;

    // {"id": "8-4-4-4-12", "title": …, "operation": {…}, "visible": true}
    std::expected<QJsonObject, QString> toJsonObject() const;
    // Every member required and of its type.
    static std::expected<CaptureLayer, QString> fromJsonObject(const QJsonObject& object);

    friend bool operator==(const CaptureLayer&, const CaptureLayer&) = default;
};

} // namespace talvorn
