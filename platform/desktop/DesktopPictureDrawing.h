#pragma once

#include "platform/desktop/DesktopPictures.h"

#include <QImage>

class QPainter;

namespace talvorn::platform {

// The picture file at `path`, upright as its orientation tag says; null when it can't be read, or when
// its header claims more pixels than a desktop picture could need (a forged size must not make us
// allocate gigabytes).
QImage readDesktopPicture(const QString& path);

// Draws `image` into `frame` as `options` place it: covering and cut (proportional with clipping),
// whole with the fill colour around (proportional without), stretched, or at its own size, centred,
// with the fill colour around. Nothing is drawn outside `frame`.
void drawDesktopPicture(QPainter& painter, const QRect& frame, const QImage& image,
                        const DesktopPictureOptions& options);

} // namespace talvorn::platform
