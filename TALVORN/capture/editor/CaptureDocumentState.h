#pragma once

#include "TALVORN/capture/editor/CaptureLayer.h"
#include "TALVORN/capture/editor/ScreenshotFrame.h"

#include <QJsonObject>
#include <QList>
#include <expected>

namespace talvorn {

// The edits and the frame of a capture at one moment: one undo step, the saved state and what a
// project file keeps. Layers are drawn first to last.
struct CaptureDocumentState {
    static constexpr qsizetype layerLimit = 300;

    QList<CaptureLayer> layers;
    ScreenshotFrame frame = ScreenshotFrame::plain();

    std::expected<QJsonObject, QString> toJsonObject() const;
    // Both members required; at most `layerLimit` layers; the frame must be valid.
    static std::expected<CaptureDocumentState, QString> fromJsonObject(const QJsonObject& object);

    friend bool operator==(const CaptureDocumentState&, const CaptureDocumentState&) = default;
};

} // namespace talvorn
