#pragma once

#include "TALVORN/capture/screenshots/ScreenshotEngine.h"

#include <QColor>
#include <QImage>
#include <QPainter>

namespace talvorn::testing {

// A small picture made through the engine, so every test edits what the editor would open: two bands
// of colour with a dark square, `width` × `height` pixels.
inline ScreenshotImage editorPicture(int width = 160, int height = 120, const QString& name = QStringLiteral("Shot.png")) {
    QImage bitmap(width, height, QImage::Format_ARGB32);
    bitmap.fill(QColor(240, 240, 250));
    QPainter painter(&bitmap);
    painter.fillRect(0, height / 2, width, height - height / 2, QColor(90, 160, 220));
    painter.fillRect(width / 4, height / 4, width / 4, height / 4, QColor(30, 30, 40));
    painter.end();
    return *ScreenshotEngine::captureImageNow(bitmap, name);
}

} // namespace talvorn::testing
