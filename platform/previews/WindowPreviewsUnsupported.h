#pragma once

#include "platform/previews/WindowPreviews.h"

#include <QMetaObject>

namespace talvorn::platform {

// No capture where other windows cannot be reached: every request answers nothing.
class WindowPreviewsUnsupported final : public WindowPreviews {
public:
    bool canCapture() const override { return false; }
    std::unique_ptr<Keeping> keepPictures() override { return std::make_unique<Keeping>(); }
    void capture(quint32, QSize, QObject* context, std::function<void(std::optional<QImage>)> done) override {
        QMetaObject::invokeMethod(context, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
    }
};

} // namespace talvorn::platform
